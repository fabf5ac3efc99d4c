#include "platform/screen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/font8x14.h"
#include "platform/lifecycle.h"
#include "platform/platform.h"

namespace platform {

void Screen::Reset() {
    std::lock_guard<std::mutex> lock(visibleLock_);
    for (auto& page : pages_) page.fill(0);
    palette_ = kDefaultPalette;
    row_ = 1;
    column_ = 1;
    textColour_ = 15;
    ++visibleVersion_;
}

void Screen::Plot(int x, int y, int colour) {
    if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return;
    pages_[kDrawingPage][static_cast<std::size_t>(y) * kScreenWidth + x] = static_cast<std::uint8_t>(colour);
}

// A DDA: one pixel per step along the longer axis (y on a tie), both end
// points included. The other coordinate starts at the first end point and
// gains the single-precision slope at every step, as a running sum, and
// each value is rounded half away from zero.
void Screen::DrawLine(int x1, int y1, int x2, int y2, int colour) {
    if (std::max(x1, x2) < 0 || std::min(x1, x2) >= kScreenWidth || std::max(y1, y2) < 0 ||
        std::min(y1, y2) >= kScreenHeight) {
        return;
    }
    const long long dx = static_cast<long long>(x2) - x1;
    const long long dy = static_cast<long long>(y2) - y1;
    const long long steps = std::max(std::llabs(dx), std::llabs(dy));
    if (steps == 0) {
        Plot(x1, y1, colour);
        return;
    }
    const bool alongY = std::llabs(dy) >= std::llabs(dx);
    const long long majorStart = alongY ? y1 : x1;
    const int majorDirection = (alongY ? dy : dx) > 0 ? 1 : -1;
    const float slope = static_cast<float>(alongY ? dx : dy) / static_cast<float>(steps);
    float minor = static_cast<float>(alongY ? x1 : y1);
    for (long long step = 0; step <= steps; ++step) {
        const auto major = static_cast<int>(majorStart + step * majorDirection);
        const auto rounded = static_cast<int>(std::round(minor));
        if (alongY) {
            Plot(rounded, major, colour);
        } else {
            Plot(major, rounded, colour);
        }
        minor += slope;
    }
}

void Screen::FillBox(int x1, int y1, int x2, int y2, int colour) {
    const int left = std::max(std::min(x1, x2), 0);
    const int right = std::min(std::max(x1, x2), kScreenWidth - 1);
    const int top = std::max(std::min(y1, y2), 0);
    const int bottom = std::min(std::max(y1, y2), kScreenHeight - 1);
    if (left > right) return;
    auto& page = pages_[kDrawingPage];
    for (int y = top; y <= bottom; ++y) {
        const auto row = page.begin() + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
        std::fill(row + left, row + right + 1, static_cast<std::uint8_t>(colour));
    }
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

void Screen::PrintCharacter(unsigned char character) {
    const std::uint8_t* glyph = Glyph(character);
    auto& page = pages_[kDrawingPage];
    const int left = (column_ - 1) * kGlyphWidth;
    const int top = (row_ - 1) * kGlyphHeight;
    for (int y = 0; y < kGlyphHeight; ++y) {
        auto pixel = page.begin() + static_cast<std::ptrdiff_t>(top + y) * kScreenWidth + left;
        for (int x = 0; x < kGlyphWidth; ++x, ++pixel) {
            *pixel = (glyph[y] & (0x80 >> x)) ? static_cast<std::uint8_t>(textColour_) : 0;
        }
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

std::uint64_t Screen::Snapshot(std::uint64_t lastVersion, Page& page, Palette& palette) const {
    std::lock_guard<std::mutex> lock(visibleLock_);
    if (visibleVersion_ != lastVersion) {
        page = pages_[kVisiblePage];
        palette = palette_;
    }
    return visibleVersion_;
}

Screen& TheScreen() {
    static Screen screen;
    return screen;
}

namespace {

bool IsColour(int colour) { return colour >= 0 && colour < kColours; }
bool IsPage(int page) { return page == Screen::kVisiblePage || page == Screen::kDrawingPage; }

}  // namespace
}  // namespace platform

using platform::TheScreen;

void SetScreenMode(int mode, int drawingPage, int visiblePage) {
    platform::Checkpoint();
    if (mode != 9 || drawingPage != platform::Screen::kDrawingPage || visiblePage != platform::Screen::kVisiblePage) {
        RaiseRuntimeError(5);
    }
    TheScreen().Reset();
}

void DrawLine(float x1, float y1, float x2, float y2, int colour, LineKind kind) {
    platform::Checkpoint();
    if (!platform::IsColour(colour)) RaiseRuntimeError(5);
    const int left = RoundToInteger(x1), top = RoundToInteger(y1);
    const int right = RoundToInteger(x2), bottom = RoundToInteger(y2);
    if (kind == LineKind::FilledBox) {
        TheScreen().FillBox(left, top, right, bottom, colour);
    } else {
        TheScreen().DrawLine(left, top, right, bottom, colour);
    }
}

void CopyPage(int sourcePage, int destinationPage) {
    platform::Checkpoint();
    if (!platform::IsPage(sourcePage) || !platform::IsPage(destinationPage)) RaiseRuntimeError(5);
    TheScreen().CopyPage(sourcePage, destinationPage);
}

void LocateCursor(int row, int column) {
    platform::Checkpoint();
    if (row < 1 || row > platform::kTextRows || column < 1 || column > platform::kTextColumns) {
        RaiseRuntimeError(5);
    }
    TheScreen().Locate(row, column);
}

void SetColor(int colour) {
    platform::Checkpoint();
    if (!platform::IsColour(colour)) RaiseRuntimeError(5);
    TheScreen().SetTextColour(colour);
}

void PrintText(const std::string& text) {
    platform::Checkpoint();
    TheScreen().Print(text);
}

// Nearest integer, ties to even, whatever the thread's rounding mode.
int RoundToInteger(double value) {
    constexpr double kLowest = std::numeric_limits<int>::min();
    constexpr double kHighest = std::numeric_limits<int>::max();
    if (!(value >= kLowest - 0.5 && value <= kHighest + 0.5)) RaiseRuntimeError(5);
    const double below = std::floor(value);
    const double fraction = value - below;
    double rounded = below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2) != 0)) rounded = below + 1;
    if (rounded < kLowest || rounded > kHighest) RaiseRuntimeError(5);
    return static_cast<int>(rounded);
}
