/*
 * Reads a bitmap font from hex text into a map from code point to glyph, and widens narrow glyphs
 * to the 16-pixel form. Glyph width follows from the number of digits alone, and a later line for
 * the same code point replaces the earlier one.
 */
#include "tools/common/unifont.h"

#include "tools/common/source.h"

namespace tools {

namespace {
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

HexFont read_unifont_hex(const std::string& path) {
    SourceFile src = read_source(path);
    LineReader lines(src);
    HexFont font;
    std::string_view line;
    while (lines.next(line)) {
        if (line.empty()) continue;
        auto colon = line.find(':');
        unsigned long cp = 0;
        // The "0x" put in front makes parse_number read the digits as hexadecimal; at least four
        // of them are required.
        if (colon == std::string_view::npos || colon < 4 ||
            !parse_number(std::string("0x") + std::string(line.substr(0, colon)), cp) ||
            cp > 0x10FFFF) {
            lines.fail("expected \"XXXX:\" and the glyph's hex digits");
        }
        std::string_view hex = line.substr(colon + 1);
        // These two lengths also keep the loop below in bounds: the digits pair up evenly and fill
        // 16 or 32 bytes of rows.
        if (hex.size() != 32 && hex.size() != 64) lines.fail("a glyph has 32 or 64 hex digits");
        HexGlyph g;
        g.wide = hex.size() == 64;
        for (std::size_t i = 0; i < hex.size(); i += 2) {
            int hi = hex_digit(hex[i]);
            int lo = hex_digit(hex[i + 1]);
            if (hi < 0 || lo < 0) lines.fail("not a hex digit in the glyph");
            g.rows[i / 2] = static_cast<std::uint8_t>(hi << 4 | lo);
        }
        font[static_cast<char32_t>(cp)] = g;
    }
    return font;
}

std::array<std::uint8_t, 32> glyph16_of(const HexGlyph& g) {
    if (g.wide) return g.rows;
    std::array<std::uint8_t, 32> out{};
    for (std::size_t r = 0; r < 16; ++r) {
        // A row of FFh becomes 0FF0h, stored as 0Fh, F0h: four empty pixels on each side.
        unsigned v = static_cast<unsigned>(g.rows[r]) << 4;  // 8 pixels in the middle of 16
        out[2 * r] = static_cast<std::uint8_t>(v >> 8);
        out[2 * r + 1] = static_cast<std::uint8_t>(v & 0xFF);
    }
    return out;
}

}  // namespace tools
