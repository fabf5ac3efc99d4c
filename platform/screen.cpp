#include "platform/screen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/font8x14.h"
#include "platform/lifecycle.h"
#include "platform/platform.h"
#include "platform/runtime_errors.h"

namespace platform {
namespace {

constexpr std::uint64_t kEveryByte = 0x0101010101010101u;

// For each glyph row, a word whose byte k is 0xFF where the row's bit 7 - k,
// its pixel k from the left, is set.
class GlyphRowMasks {
public:
    GlyphRowMasks() {
        for (int bits = 0; bits < 256; ++bits) {
            std::uint8_t pixels[kGlyphWidth];
            for (int x = 0; x < kGlyphWidth; ++x) pixels[x] = (bits & (0x80 >> x)) ? 0xFF : 0;
            std::memcpy(&masks_[bits], pixels, sizeof pixels);
        }
    }
    std::uint64_t operator[](std::uint8_t bits) const { return masks_[bits]; }

private:
    std::array<std::uint64_t, 256> masks_{};
};

// Half away from zero, as std::round gives it, without a library call. A
// value too far out for an int lies far off the page, where -1 lies too.
int RoundHalfAwayFromZero(float value) {
    constexpr float kFarOffThePage = 1 << 30;
    if (!(std::fabs(value) < kFarOffThePage)) return -1;
    const auto whole = static_cast<int>(value);
    const float fraction = value - static_cast<float>(whole);
    // Comparisons as numbers, not branches: the halves come in no pattern.
    return whole + static_cast<int>(fraction >= 0.5f) - static_cast<int>(fraction <= -0.5f);
}

}  // namespace

void Screen::Reset() {
    std::lock_guard<std::mutex> lock(visibleLock_);
    for (auto& page : pages_) page.fill(0);
    palette_ = kDefaultPalette;
    row_ = 1;
    column_ = 1;
    textColor_ = 15;
    ++visibleVersion_;
}

void Screen::Plot(int x, int y, int color) {
    if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return;
    pages_[kDrawingPage][static_cast<std::size_t>(y) * kScreenWidth + x] = static_cast<std::uint8_t>(color);
}

// A DDA: one pixel per step along the longer axis (y on a tie), both end
// points included. The other coordinate starts at the first end point and
// gains the single-precision slope at every step, as a running sum, and
// each value is rounded half away from zero.
void Screen::DrawLine(int x1, int y1, int x2, int y2, int color) {
    if (std::max(x1, x2) < 0 || std::min(x1, x2) >= kScreenWidth || std::max(y1, y2) < 0 ||
        std::min(y1, y2) >= kScreenHeight) {
        return;
    }
    const long long dx = static_cast<long long>(x2) - x1;
    const long long dy = static_cast<long long>(y2) - y1;
    const long long steps = std::max(std::llabs(dx), std::llabs(dy));
    if (steps == 0) {
        Plot(x1, y1, color);
        return;
    }
    const bool alongY = std::llabs(dy) >= std::llabs(dx);
    const long long majorStart = alongY ? y1 : x1;
    const int majorDirection = (alongY ? dy : dx) > 0 ? 1 : -1;
    const float slope = static_cast<float>(alongY ? dx : dy) / static_cast<float>(steps);
    float minor = static_cast<float>(alongY ? x1 : y1);
    for (long long step = 0; step <= steps; ++step) {
        const auto major = static_cast<int>(majorStart + step * majorDirection);
        const int rounded = RoundHalfAwayFromZero(minor);
        Plot(alongY ? rounded : major, alongY ? major : rounded, color);
        minor += slope;
    }
}

void Screen::FillBox(int x1, int y1, int x2, int y2, int color) {
    const int left = std::max(std::min(x1, x2), 0);
    const int right = std::min(std::max(x1, x2), kScreenWidth - 1);
    const int top = std::max(std::min(y1, y2), 0);
    const int bottom = std::min(std::max(y1, y2), kScreenHeight - 1);
    if (left > right || top > bottom) return;
    std::uint8_t* const topLeft = &pages_[kDrawingPage][static_cast<std::size_t>(top) * kScreenWidth + left];
    const auto width = static_cast<std::size_t>(right - left + 1);
    const auto rows = static_cast<std::size_t>(bottom - top + 1);
    // Rows as wide as the page lie end to end: one run.
    if (width == kScreenWidth) {
        std::memset(topLeft, color, width * rows);
        return;
    }
    for (std::size_t row = 0; row < rows; ++row) std::memset(topLeft + row * kScreenWidth, color, width);
}

void Screen::CopyPage(int source, int destination) {
    if (source == destination) return;
    std::unique_lock<std::mutex> lock(visibleLock_, std::defer_lock);
    if (destination == kVisiblePage) lock.lock();
    pages_[destination] = pages_[source];
    if (destination == kVisiblePage) ++visibleVersion_;
}

void Screen::Locate(int row, int column) {
    row_ = row;
    column_ = column;
}

// Each glyph row becomes its eight pixels at once: the row's bits select
// the bytes of a word filled with the text colour.
void Screen::PrintCharacter(unsigned char character) {
    static const GlyphRowMasks masks;
    const std::uint8_t* glyph = Glyph(character);
    const std::uint64_t colorBytes = kEveryByte * static_cast<std::uint8_t>(textColor_);
    std::uint8_t* pixel = &pages_[kDrawingPage][static_cast<std::size_t>(row_ - 1) * kGlyphHeight * kScreenWidth +
                                                static_cast<std::size_t>(column_ - 1) * kGlyphWidth];
    for (int y = 0; y < kGlyphHeight; ++y, pixel += kScreenWidth) {
        const std::uint64_t row = masks[glyph[y]] & colorBytes;
        std::memcpy(pixel, &row, kGlyphWidth);
    }
}

// The screen never scrolls: once the cursor is on the last row it stays
// there and later text overwrites that row.
void Screen::Print(const std::string& text) {
    const auto nextRow = [this] {
        row_ = std::min(row_ + 1, kTextRows);
        column_ = 1;
    };
    if (column_ > 1 && column_ - 1 + static_cast<long long>(text.size()) > kTextColumns) nextRow();
    for (const char character : text) {
        if (column_ > kTextColumns) nextRow();
        PrintCharacter(static_cast<unsigned char>(character));
        ++column_;
    }
    nextRow();
}

Screen& TheScreen() {
    static Screen screen;
    return screen;
}

namespace {

bool IsColor(int color) { return color >= 0 && color < kColors; }
bool IsPage(int page) { return page == Screen::kVisiblePage || page == Screen::kDrawingPage; }

}  // namespace
}  // namespace platform

using platform::TheScreen;
using platform::kIllegalFunctionCall;
using platform::RaiseRuntimeError;

void SetScreenMode(int mode, int drawingPage, int visiblePage) {
    platform::Checkpoint();
    if (mode != 9 || drawingPage != platform::Screen::kDrawingPage || visiblePage != platform::Screen::kVisiblePage) {
        RaiseRuntimeError(kIllegalFunctionCall);
    }
    TheScreen().Reset();
}

void DrawLine(float x1, float y1, float x2, float y2, int color, LineKind kind) {
    platform::Checkpoint();
    if (!platform::IsColor(color)) RaiseRuntimeError(kIllegalFunctionCall);
    const int left = RoundToInteger(x1), top = RoundToInteger(y1);
    const int right = RoundToInteger(x2), bottom = RoundToInteger(y2);
    if (kind == LineKind::FilledBox) {
        TheScreen().FillBox(left, top, right, bottom, color);
    } else {
        TheScreen().DrawLine(left, top, right, bottom, color);
    }
}

void CopyPage(int sourcePage, int destinationPage) {
    platform::Checkpoint();
    if (!platform::IsPage(sourcePage) || !platform::IsPage(destinationPage)) RaiseRuntimeError(kIllegalFunctionCall);
    TheScreen().CopyPage(sourcePage, destinationPage);
}

void LocateCursor(int row, int column) {
    platform::Checkpoint();
    if (row < 1 || row > platform::kTextRows || column < 1 || column > platform::kTextColumns) {
        RaiseRuntimeError(kIllegalFunctionCall);
    }
    TheScreen().Locate(row, column);
}

void SetColor(int color) {
    platform::Checkpoint();
    if (!platform::IsColor(color)) RaiseRuntimeError(kIllegalFunctionCall);
    TheScreen().SetTextColor(color);
}

void PrintText(const std::string& text) {
    platform::Checkpoint();
    TheScreen().Print(text);
}

// Nearest integer, ties to even, whatever the thread's rounding mode.
int RoundToInteger(double value) {
    constexpr double kLowest = std::numeric_limits<int>::min();
    constexpr double kHighest = std::numeric_limits<int>::max();
    if (!(value >= kLowest - 0.5 && value <= kHighest + 0.5)) RaiseRuntimeError(kIllegalFunctionCall);
    // Conversion truncates toward zero in every rounding mode; in this range
    // it and the fraction below are exact.
    const auto truncated = static_cast<long long>(value);
    long long rounded = static_cast<double>(truncated) > value ? truncated - 1 : truncated;
    const double fraction = value - static_cast<double>(rounded);
    if (fraction > 0.5 || (fraction == 0.5 && (rounded & 1) != 0)) ++rounded;
    if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max()) {
        RaiseRuntimeError(kIllegalFunctionCall);
    }
    return static_cast<int>(rounded);
}
