// The ROM character tables, generated at build time from the VGA console fonts:
// 256 CP437 glyphs each, one byte a row, most significant bit leftmost.
#pragma once

#include <cstdint>

namespace pc {

extern const uint8_t rom_font_8x14_data[256 * 14];
extern const uint8_t rom_font_8x16_data[256 * 16];

}  // namespace pc
