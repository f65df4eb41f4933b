// Where a glyph lies in the font files. The 16-dot screen fonts (CCLIB.16,
// CCLIBF.16) and the 24-dot print fonts (cclib.24, cclibf.24) both leave out
// the empty GB2312 rows, but not the same ones, so each has its own rule.
#pragma once

#include <cstdint>

namespace font {

// 16-dot Chinese font: 32 bytes a glyph, 16 rows of 2 bytes, top row first.
inline constexpr std::uint32_t glyph16_bytes = 32;
// The file holds rows A1h-A9h and then AFh-F7h: 82 rows of 94 glyphs.
inline constexpr std::uint32_t font16_glyphs = 82 * 94;
// Codes of rows AAh-AEh are drawn with the hollow square A1F5h.
inline constexpr std::uint16_t font16_stand_in = 0xA1F5;

// Glyph index of a GB code in the 16-dot font (the top bit of both bytes is
// set first, so stored codes work too). Negative for first bytes 80h-A0h,
// which have no glyph; callers check the index against the file.
std::int32_t glyph16_index(std::uint8_t first, std::uint8_t second);
// First GB code (top bits set) whose glyph sits at this index of the file;
// 0 when the index is outside the file.
std::uint16_t glyph16_code(std::uint32_t index);

// 24-dot Chinese font: 72 bytes a glyph, 24 columns of 3 bytes, left column
// first; in each column the first byte holds the top 8 dots, bit 7 topmost.
inline constexpr std::uint32_t glyph24_bytes = 72;
// The file holds rows A1h-AAh and then B0h-F7h: 82 rows of 94 glyphs.
inline constexpr std::uint32_t font24_glyphs = 82 * 94;
// 24-dot ASCII font: 256 glyphs of 12 columns of 3 bytes.
inline constexpr std::uint32_t ascii24_glyph_bytes = 36;
inline constexpr std::uint32_t ascii24_glyphs = 256;

// Glyph number of a GB code in the 24-dot font; a code of row AFh reads the
// glyph of row AAh. Negative for first bytes below A1h (after setting bit 7).
std::int32_t glyph24_number(std::uint8_t first, std::uint8_t second);
// The GB code whose glyph is stored at this number; 0 outside the file.
std::uint16_t glyph24_code(std::uint32_t number);

// ascii.16: a 64-byte header, then 256 glyphs of 16 rows of one byte.
inline constexpr std::uint32_t ascii16_header_bytes = 64;
inline constexpr std::uint32_t ascii16_glyph_bytes = 16;
inline constexpr std::uint32_t ascii16_file_bytes = ascii16_header_bytes + 256 * ascii16_glyph_bytes;

}  // namespace font
