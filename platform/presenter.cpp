/*
 * The visible page's 4-bit colour indices become 32-bit pixels through its palette. The
 * housekeeping thread's Pass snapshots on every second call, and a snapshot publishes the filling
 * buffer only when the screen reports a page version it has not seen. FrameBuffers passes buffers
 * among three roles, filling, newest and showing, through one atomic index whose fresh bit marks a
 * newest buffer not yet taken. PublishFilling and TakeNewest therefore never hand out the same
 * buffer twice. On x86-64, conversion uses AVX2 byte shuffles when the CPU has them, and one table
 * lookup per pixel otherwise.
 */
#include "platform/presenter.h"

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define KYDEMO_X86_SHUFFLES
#include <immintrin.h>
#endif

namespace platform {
namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

// Masking with 0x0F lets any page byte index the 16-entry table; alpha 0xFF fills the top byte.
void ConvertPixelByPixel(const Page& page, const Palette& palette, FrameBuffer& frame) {
    std::array<std::uint32_t, kColors> colors;
    for (int index = 0; index < kColors; ++index) colors[index] = kOpaque | palette[index];
    for (std::size_t pixel = 0; pixel < page.size(); ++pixel) frame[pixel] = colors[page[pixel] & 0x0F];
}

#ifdef KYDEMO_X86_SHUFFLES
// A byte shuffle looks up 32 pixels at once in a 16-entry table. There is
// one table per colour byte (blue, green, red); interleaving the three
// results with opaque alpha gives the 32 pixels' words.
__attribute__((target("avx2"))) void ConvertWithShuffles(const Page& page, const Palette& palette,
                                                        FrameBuffer& frame) {
    // Channel 0 is the palette entry's low byte (blue), 1 green and 2 red; bits above the third
    // byte are dropped.
    alignas(16) std::uint8_t channels[3][kColors];
    for (int index = 0; index < kColors; ++index) {
        for (int channel = 0; channel < 3; ++channel) {
            channels[channel][index] = static_cast<std::uint8_t>(palette[index] >> (8 * channel));
        }
    }
    __m256i tables[3];
    for (int channel = 0; channel < 3; ++channel) {
        // The shuffle looks up within each 128-bit lane, so the 16-byte table is copied into both
        // lanes.
        tables[channel] =
            _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(channels[channel])));
    }
    const __m256i blue = tables[0], green = tables[1], red = tables[2];
    const __m256i lowNibbles = _mm256_set1_epi8(0x0F), alpha = _mm256_set1_epi8(-1);
    static_assert(kScreenWidth * kScreenHeight % 32 == 0, "whole groups of 32 pixels");
    for (std::size_t pixel = 0; pixel < page.size(); pixel += 32) {
        // The mask also clears bit 7 of each index, which would otherwise make the shuffle give
        // zero.
        const __m256i indices =
            _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(&page[pixel])), lowNibbles);
        const __m256i b = _mm256_shuffle_epi8(blue, indices), g = _mm256_shuffle_epi8(green, indices);
        const __m256i r = _mm256_shuffle_epi8(red, indices);
        // Each 128-bit lane interleaves on its own: lane 0 holds pixels 0-15,
        // lane 1 pixels 16-31.
        const __m256i bgLow = _mm256_unpacklo_epi8(b, g), bgHigh = _mm256_unpackhi_epi8(b, g);
        // Pairing red with 0xFF bytes gives each pixel the bytes B, G, R, A in memory order, the
        // same word the scalar path stores on little-endian x86.
        const __m256i raLow = _mm256_unpacklo_epi8(r, alpha), raHigh = _mm256_unpackhi_epi8(r, alpha);
        const __m256i words0 = _mm256_unpacklo_epi16(bgLow, raLow);    // pixels 0-3 and 16-19
        const __m256i words1 = _mm256_unpackhi_epi16(bgLow, raLow);    // 4-7 and 20-23
        const __m256i words2 = _mm256_unpacklo_epi16(bgHigh, raHigh);  // 8-11 and 24-27
        const __m256i words3 = _mm256_unpackhi_epi16(bgHigh, raHigh);  // 12-15 and 28-31
        auto* out = reinterpret_cast<__m256i*>(&frame[pixel]);
        // Selector 0x20 joins the two low lanes and 0x31 the two high lanes, so the four stores
        // come out in pixel order: 0-7, 8-15, 16-23, 24-31.
        _mm256_storeu_si256(out, _mm256_permute2x128_si256(words0, words1, 0x20));
        _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(words2, words3, 0x20));
        _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(words0, words1, 0x31));
        _mm256_storeu_si256(out + 3, _mm256_permute2x128_si256(words2, words3, 0x31));
    }
}
#endif

}  // namespace

void ConvertPage(const Page& page, const Palette& palette, FrameBuffer& frame) {
#ifdef KYDEMO_X86_SHUFFLES
    // Checked on the first call and kept for the process.
    static const bool hasShuffles = __builtin_cpu_supports("avx2");
    if (hasShuffles) {
        ConvertWithShuffles(page, palette, frame);
        return;
    }
#endif
    ConvertPixelByPixel(page, palette, frame);
}

// Puts the filled buffer in as newest with the fresh bit set, and takes back the previous newest
// as the next one to fill. A frame not yet taken is then overwritten by a later snapshot.
void FrameBuffers::PublishFilling() { filling_ = newest_.exchange(filling_ | kFresh) & ~kFresh; }

const FrameBuffer* FrameBuffers::TakeNewest() {
    // Without the fresh bit nothing was published since the last take, and the caller keeps its
    // frame. Otherwise the showing buffer becomes newest, not fresh, ready to be filled again.
    if (!(newest_.load() & kFresh)) return nullptr;
    showing_ = newest_.exchange(showing_) & ~kFresh;
    return &buffers_[showing_];
}

void Presenter::Pass() {
    // Flipping the flag means a snapshot every second pass, about every 32 ms at 16 ms passes.
    // snapshotPasses_ counts passes whose snapshot found the page unchanged too.
    snapshotThisPass_ = !snapshotThisPass_;
    if (!snapshotThisPass_) return;
    Snapshot();
    snapshotPasses_.fetch_add(1);
}

void Presenter::Snapshot() {
    FrameBuffer& frame = frames_.Filling();
    const std::uint64_t version = TheScreen().ReadVisible(
        pageVersion_, [&frame](const Page& page, const Palette& palette) { ConvertPage(page, palette, frame); });
    // An unchanged version leaves the filling buffer unpublished, so the window keeps the frame it
    // has.
    if (version == pageVersion_) return;
    pageVersion_ = version;
    frames_.PublishFilling();
}

Presenter& ThePresenter() {
    static Presenter presenter;
    return presenter;
}

}  // namespace platform
