// Runs the whole demo headless, without a key, and writes what a screenshot
// of the real program must equal: the intro's six pictures and the four
// credit screens as PPM files, and pages.txt, the CRC-32 of every picture's
// RGB pixels with its name (intro-N, frame-N, credits-N), so that a
// screenshot can be told apart exactly as one of them.
//
// Usage: kydemo_expected_pages OUTPUT_FOLDER
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "demo/demo_state.h"
#include "headless.h"

namespace {

constexpr std::size_t kIntroPictures = 6;
constexpr std::size_t kAnimationFrames = 1509;
constexpr std::size_t kCreditScreens = 4;

using Rgb = std::vector<unsigned char>;

Rgb ToRgb(const platform::Page& page) {
    Rgb rgb(page.size() * 3);
    auto byte = rgb.begin();
    for (const std::uint8_t index : page) {
        const std::uint32_t color = platform::kDefaultPalette[index & 0x0F];
        *byte++ = static_cast<unsigned char>(color >> 16);
        *byte++ = static_cast<unsigned char>(color >> 8);
        *byte++ = static_cast<unsigned char>(color);
    }
    return rgb;
}

// The CRC-32 of zlib and PNG, which the tests compute from a screenshot's
// RGB bytes with zlib.crc32.
std::uint32_t Crc32(const Rgb& bytes) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
            entries[n] = c;
        }
        return entries;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char byte : bytes) crc = table[(crc ^ byte) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

void WritePpm(const std::filesystem::path& path, const Rgb& rgb) {
    std::ofstream file(path, std::ios::binary);
    file << "P6\n" << platform::kScreenWidth << ' ' << platform::kScreenHeight << "\n255\n";
    file.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
}

// A clock that lets `observe` look at the screen whenever the demo reads
// the time or sleeps. Each animation frame does one or the other after
// showing its picture, except frame 1510, whose picture is frame 1509's
// (all speeds are 0 from frame 1506 on) and is replaced at once by the
// first credit screen.
class WatchedClock final : public platform::Clock {
public:
    WatchedClock(platform::Clock& inner, std::function<void()> observe) : inner_(inner), observe_(std::move(observe)) {}
    double NowMs() override {
        observe_();
        return inner_.NowMs();
    }
    void SleepMs(std::int64_t ms) override {
        observe_();
        inner_.SleepMs(ms);
    }

private:
    platform::Clock& inner_;
    std::function<void()> observe_;
};

struct Pictures {
    std::vector<platform::Page> intro, credits;
    std::vector<std::uint32_t> frameCrcs;
};

Pictures RecordWholeRun() {
    Headless headless;
    Pictures pictures;
    std::uint64_t shownVersion = 0;
    WatchedClock clock(headless.clock, [&] {
        platform::Page page;
        if (!TakeChangedVisiblePage(shownVersion, page)) return;
        if (state.frameCount == 0) {
            pictures.intro.push_back(page);
        } else if (state.frameCount < 1510) {
            pictures.frameCrcs.push_back(Crc32(ToRgb(page)));
        } else {
            pictures.credits.push_back(page);
        }
    });
    platform::UseClock(clock);
    headless.Run(RunDemo);
    return pictures;
}

void WriteIndexLine(std::ofstream& index, std::uint32_t crc, const std::string& name) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", crc);
    index << hex << ' ' << name << '\n';
}

void WritePictures(std::ofstream& index, const std::filesystem::path& folder, const std::vector<platform::Page>& pages,
                   const std::string& name) {
    for (std::size_t k = 0; k < pages.size(); ++k) {
        const std::string picture = name + "-" + std::to_string(k + 1);
        const Rgb rgb = ToRgb(pages[k]);
        WriteIndexLine(index, Crc32(rgb), picture);
        WritePpm(folder / (picture + ".ppm"), rgb);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const Pictures pictures = RecordWholeRun();
    if (pictures.intro.size() != kIntroPictures || pictures.frameCrcs.size() != kAnimationFrames ||
        pictures.credits.size() != kCreditScreens) {
        std::fprintf(stderr, "%s: the run showed %zu intro pictures, %zu frames and %zu credit screens\n", argv[0],
                     pictures.intro.size(), pictures.frameCrcs.size(), pictures.credits.size());
        return 1;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    std::ofstream index(folder / "pages.txt");
    WritePictures(index, folder, pictures.intro, "intro");
    for (std::size_t k = 0; k < pictures.frameCrcs.size(); ++k) {
        WriteIndexLine(index, pictures.frameCrcs[k], "frame-" + std::to_string(k + 1));
    }
    WritePictures(index, folder, pictures.credits, "credits");
    return index ? 0 : 1;
}
