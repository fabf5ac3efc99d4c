// The 8x14 text font: a glyph for each printable ASCII character, made by
// scripts/make_font.py.
// Depends on: nothing.
#pragma once

#include <cstdint>

namespace platform {

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 14;

// The 14 rows of a character's glyph, top row first; bit 7 of a row is its
// leftmost pixel. A character without a glyph gives a blank cell.
const std::uint8_t* Glyph(unsigned char character);

}  // namespace platform
