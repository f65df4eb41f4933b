/*
 * Turns character codes into glyph places in the font files and back, by arithmetic on the code
 * bytes alone. The 16-dot and 24-dot pairs count rows of 94 glyphs and close the gap in the lead
 * bytes, each at its own spot; the GBK pair counts through three ranges laid end to end. The two
 * functions of a pair must change together, since one undoes the offsets of the other.
 */
#include "runtime/core/font_layout.h"

#include "platform/gbk.h"

namespace font {

namespace {
constexpr int row_glyphs = 94;

// The GBK characters inside the GB2312 square that GB2312 leaves empty, as
// runs of codes; the extension fonts hold them after the rest.
struct SquareRun {
    std::uint16_t first, last;
};
constexpr SquareRun square_runs[] = {{0xA2A1, 0xA2AA}, {0xA6E0, 0xA6F5}, {0xA8BB, 0xA8C0}};

// 0-189 over 40h-7Eh, 80h-FEh.
constexpr unsigned trail_place(unsigned b) { return b < 0x80 ? b - 0x40 : b - 0x41; }
// Undoes trail_place: place 3Eh gives 7Eh and 3Fh gives 80h, so 7Fh never comes out.
constexpr unsigned trail_of_place(unsigned place) {
    return place < 0x3F ? place + 0x40 : place + 0x41;
}

// 32 x 190 + 94 x 96 = 15104, the place of A2A1h.
constexpr std::uint32_t square_start =
    gbk_ext_low_leads * gbk_trails + gbk_ext_high_leads * gbk_low_trails;
}  // namespace

std::int32_t glyph16_index(std::uint8_t first, std::uint8_t second) {
    int h = first | 0x80;
    int l = second | 0x80;
    if (h >= 0xAA && h <= 0xAE) {
        // Both bytes are replaced, so every code of these rows lands on index 84.
        h = font16_stand_in >> 8;
        l = font16_stand_in & 0xFF;
    } else if (h >= 0xAF) {
        h -= 5;
    }
    return (h - 0xA1) * row_glyphs + (l - 0xA1);
}

std::uint16_t glyph16_code(std::uint32_t index) {
    if (index >= font16_glyphs) return 0;
    unsigned row = index / row_glyphs;
    unsigned h = 0xA1 + row;
    if (h >= 0xAA) h += 5;
    return static_cast<std::uint16_t>(h << 8 | (0xA1 + index % row_glyphs));
}

std::int32_t glyph24_number(std::uint8_t first, std::uint8_t second) {
    int h = first | 0x80;
    int l = second | 0x80;
    // AAh and AFh both come to row 9, B0h to row 10.
    int row = h < 0xAF ? h - 0xA1 : h - 0xA1 - 5;
    return row * row_glyphs + (l - 0xA1);
}

std::uint16_t glyph24_code(std::uint32_t number) {
    if (number >= font24_glyphs) return 0;
    unsigned row = number / row_glyphs;
    unsigned h = 0xA1 + row;
    // Strictly above AAh, unlike glyph16_code: row 9 is AAh here and AFh there.
    if (h > 0xAA) h += 5;
    return static_cast<std::uint16_t>(h << 8 | (0xA1 + number % row_glyphs));
}

std::int32_t gbk_ext_place(std::uint8_t lead, std::uint8_t trail) {
    // Has to come first: the lead subtraction below is unsigned and would wrap for a lead under
    // 81h.
    if (!gbk::is_double(lead, trail)) return -1;
    if (lead <= 0xA0)
        return static_cast<std::int32_t>((lead - 0x81u) * gbk_trails + trail_place(trail));
    if (trail <= 0xA0) {
        return static_cast<std::int32_t>(gbk_ext_low_leads * gbk_trails +
                                         (lead - 0xA1u) * gbk_low_trails + trail_place(trail));
    }
    const auto code = static_cast<std::uint16_t>(lead << 8 | trail);
    std::uint32_t at = square_start;
    for (const SquareRun& r : square_runs) {
        if (code >= r.first && code <= r.last)
            return static_cast<std::int32_t>(at + (code - r.first));
        // Steps over the whole run, so A6E0h lies at 15104 + 10 = 15114.
        at += static_cast<std::uint32_t>(r.last - r.first + 1);
    }
    return -1;
}

std::uint16_t gbk_ext_code(std::uint32_t number) {
    if (number < gbk_ext_low_leads * gbk_trails) {
        return static_cast<std::uint16_t>((0x81 + number / gbk_trails) << 8 |
                                          trail_of_place(number % gbk_trails));
    }
    if (number < square_start) {
        const std::uint32_t n = number - gbk_ext_low_leads * gbk_trails;
        return static_cast<std::uint16_t>((0xA1 + n / gbk_low_trails) << 8 |
                                          trail_of_place(n % gbk_low_trails));
    }
    std::uint32_t at = square_start;
    for (const SquareRun& r : square_runs) {
        const std::uint32_t size = static_cast<std::uint32_t>(r.last - r.first + 1);
        if (number < at + size) return static_cast<std::uint16_t>(r.first + (number - at));
        at += size;
    }
    return 0;
}

}  // namespace font
