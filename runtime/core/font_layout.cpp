/*
 * Converts two-byte character codes to glyph positions in the 16-dot and 24-dot fonts and back,
 * counting 94 glyphs a row from A1A1h.
 */
#include "runtime/core/font_layout.h"

namespace font {

namespace {
constexpr int row_glyphs = 94;
}

std::int32_t glyph16_index(std::uint8_t first, std::uint8_t second) {
  int h = first | 0x80;
  int l = second | 0x80;
  if (h >= 0xAA && h <= 0xAE) {
    h = font16_stand_in >> 8;
    l = font16_stand_in & 0xFF;
  } else if (h >= 0xAF) {
    h -= 5;
  }
  // Bytes 80h to A0h make a term negative; glyph_index screens such second bytes beforehand and
  // turns a negative result into -1. B0A1h becomes row ABh, so 10 * 94 + 0 = 940.
  return (h - 0xA1) * row_glyphs + (l - 0xA1);
}

std::uint16_t glyph16_code(std::uint32_t index) {
  if (index >= font16_glyphs) return 0;
  unsigned row = index / row_glyphs;
  unsigned h = 0xA1 + row;
  // Reverses the five-row shift: index 940 is row 10, ABh, which becomes B0h.
  if (h >= 0xAA) h += 5;
  return static_cast<std::uint16_t>(h << 8 | (0xA1 + index % row_glyphs));
}

std::int32_t glyph24_number(std::uint8_t first, std::uint8_t second) {
  int h = first | 0x80;
  int l = second | 0x80;
  int row = h < 0xAF ? h - 0xA1 : h - 0xA1 - 5;
  return row * row_glyphs + (l - 0xA1);
}

std::uint16_t glyph24_code(std::uint32_t number) {
  if (number >= font24_glyphs) return 0;
  unsigned row = number / row_glyphs;
  unsigned h = 0xA1 + row;
  if (h > 0xAA) h += 5;
  return static_cast<std::uint16_t>(h << 8 | (0xA1 + number % row_glyphs));
}

}  // namespace font
