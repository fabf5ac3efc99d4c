// The paged 16-colour screen: two 640x350 pages of palette indices, the
// palette, lines, filled boxes and text in 8x14 cells.
// Depends on: font8x14; lifecycle and runtime_errors (the screen
// operations of platform.h check and report their arguments).
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

namespace platform {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 350;
constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;
constexpr int kColors = 16;

using Page = std::array<std::uint8_t, kScreenWidth * kScreenHeight>;
using Palette = std::array<std::uint32_t, kColors>;  // 0xRRGGBB

// The default EGA palette.
constexpr Palette kDefaultPalette = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                     0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                     0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Drawing happens on the program thread; the housekeeping thread reads the
// visible page and the palette through ReadVisible, so every write to
// those is made under the same lock.
class Screen {
public:
    static constexpr int kVisiblePage = 0;
    static constexpr int kDrawingPage = 1;

    void Reset();
    void DrawLine(int x1, int y1, int x2, int y2, int color);
    void FillBox(int x1, int y1, int x2, int y2, int color);
    void CopyPage(int source, int destination);
    void Locate(int row, int column);
    void SetTextColor(int color) { textColor_ = color; }
    void Print(const std::string& text);

    const Page& page(int index) const { return pages_[index]; }
    int cursorRow() const { return row_; }
    int cursorColumn() const { return column_; }

    // Calls read(page, palette) with the visible page and the palette, under
    // the lock, if they changed since version `lastVersion`; returns the
    // version they have now.
    template <typename Read>
    std::uint64_t ReadVisible(std::uint64_t lastVersion, Read read) const {
        std::lock_guard<std::mutex> lock(visibleLock_);
        if (visibleVersion_ != lastVersion) read(pages_[kVisiblePage], palette_);
        return visibleVersion_;
    }

private:
    void Plot(int x, int y, int color);
    void PrintCharacter(unsigned char character);

    std::array<Page, 2> pages_{};
    Palette palette_ = kDefaultPalette;
    int row_ = 1;
    int column_ = 1;
    int textColor_ = 15;

    mutable std::mutex visibleLock_;
    std::uint64_t visibleVersion_ = 1;
};

Screen& TheScreen();

}  // namespace platform
