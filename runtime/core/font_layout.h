// Where a glyph lies in the font files. The 16-dot screen fonts (CCLIB.16,
// CCLIBF.16) and the 24-dot print fonts (cclib.24, cclibf.24) both leave out
// the empty GB2312 rows, but not the same ones, so each has its own rule. The
// GBK characters beyond GB2312 have files of their own beside them (GBKEXT.16,
// GBKEXTF.16, gbkext.24, gbkextf.24), all four in one order of places.
#pragma once

#include <cstdint>

namespace font {

// 16-dot Chinese font: 32 bytes a glyph, 16 rows of 2 bytes, top row first.
inline constexpr std::uint32_t glyph16_bytes = 32;
// The file holds rows A1h-A9h and then AFh-F7h: 82 rows of 94 glyphs.
inline constexpr std::uint32_t font16_glyphs = 82 * 94;
// The hollow square, the glyph that stands in for what has no glyph of its own.
inline constexpr std::uint16_t hollow_square = 0xA1F5;
// Codes of rows AAh-AEh are drawn with the hollow square A1F5h.
inline constexpr std::uint16_t font16_stand_in = hollow_square;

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

// GBK extension fonts: the glyphs of every GBK code that the GB2312 fonts do
// not hold, in the glyph form of their size (32 or 72 bytes), without a
// header. Places in order:
//   lead bytes 81h-A0h, every trail byte (40h-7Eh, 80h-FEh): 32 x 190;
//   lead bytes A1h-FEh, the trail bytes below A1h (40h-7Eh, 80h-A0h): 94 x 96;
//   the few GBK characters inside the GB2312 square that GB2312 leaves empty:
//   A2A1h-A2AAh (small Roman numerals), A6E0h-A6F5h (vertical punctuation),
//   A8BBh-A8C0h (PinYin letters).
// A place without a character, or whose character no source can draw, holds
// the hollow square, as the GB2312 fonts show rows AAh-AEh.
inline constexpr std::uint32_t gbk_ext_low_leads = 0xA0 - 0x81 + 1;   // 81h-A0h
inline constexpr std::uint32_t gbk_trails = 190;                      // 40h-7Eh, 80h-FEh
inline constexpr std::uint32_t gbk_ext_high_leads = 0xFE - 0xA1 + 1;  // A1h-FEh
inline constexpr std::uint32_t gbk_low_trails = 96;                   // 40h-7Eh, 80h-A0h
inline constexpr std::uint32_t gbk_ext_square_glyphs = 10 + 22 + 6;
inline constexpr std::uint32_t gbk_ext_glyphs =
    gbk_ext_low_leads * gbk_trails + gbk_ext_high_leads * gbk_low_trails + gbk_ext_square_glyphs;

// The place of a GBK code in the extension fonts; negative for a code the
// GB2312 fonts hold (both bytes A1h-FEh, but for the few above) and for two
// bytes that are no GBK code. The bytes are taken as they are: a trail byte
// 40h-7Eh is a GBK trail, not a GB2312 byte with bit 7 cleared.
std::int32_t gbk_ext_place(std::uint8_t lead, std::uint8_t trail);
inline std::int32_t gbk_ext_number(std::uint8_t lead, std::uint8_t trail) {
    // GB2312's character rows (B0h on) hold none of the extension's places: most
    // text is answered without a call.
    if (lead >= 0xB0 && trail >= 0xA1) return -1;
    return gbk_ext_place(lead, trail);
}
// The GBK code at a place of the extension fonts; 0 outside them.
std::uint16_t gbk_ext_code(std::uint32_t number);

// ascii.16: a 64-byte header, then 256 glyphs of 16 rows of one byte.
inline constexpr std::uint32_t ascii16_header_bytes = 64;
inline constexpr std::uint32_t ascii16_glyph_bytes = 16;
inline constexpr std::uint32_t ascii16_file_bytes =
    ascii16_header_bytes + 256 * ascii16_glyph_bytes;

}  // namespace font
