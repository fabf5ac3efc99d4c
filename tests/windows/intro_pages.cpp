// Writes the pictures that the intro shows, in order, as the window shows
// them at 640x350: FOLDER/1.rgb, 2.rgb, ... in 8-bit RGB without a header.
// The blank page before the first title step is left out.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "headless.h"
#include "platform/platform.h"
#include "platform/presenter.h"

namespace {

constexpr std::int64_t kIntroEndMs = 8000;

std::vector<platform::Page> IntroPages() {
    Headless headless;
    headless.RecordShownPages();
    // Found at the first key check after the intro, it ends the run there.
    headless.PressKeyAt(kIntroEndMs - 1);
    headless.Run(RunDemo);
    std::vector<platform::Page> pages;
    for (const Shown& shown : headless.ShownPages()) {
        if (shown.elapsedMs >= kIntroEndMs || CountPixels(shown.page, 0) == shown.page.size()) continue;
        if (pages.empty() || pages.back() != shown.page) pages.push_back(shown.page);
    }
    return pages;
}

bool WriteRgb(const platform::Page& page, const std::string& fileName) {
    static platform::FrameBuffer frame;  // too big for the stack
    platform::ConvertPage(page, platform::kDefaultPalette, frame);
    std::string rgb;
    for (const std::uint32_t pixel : frame) {
        rgb += static_cast<char>(pixel >> 16 & 0xFF);
        rgb += static_cast<char>(pixel >> 8 & 0xFF);
        rgb += static_cast<char>(pixel & 0xFF);
    }
    std::ofstream file(fileName, std::ios::binary);
    return static_cast<bool>(file.write(rgb.data(), static_cast<std::streamsize>(rgb.size())));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::vector<platform::Page> pages = IntroPages();
    for (std::size_t index = 0; index < pages.size(); ++index) {
        if (!WriteRgb(pages[index], std::string(argv[1]) + "/" + std::to_string(index + 1) + ".rgb")) return 1;
    }
    return pages.empty() ? 1 : 0;
}
