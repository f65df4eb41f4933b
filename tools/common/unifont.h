// GNU Unifont's .hex form: "XXXX:" and 32 (8x16) or 64 (16x16) hex digits.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace tools {

struct HexGlyph {
    bool wide = false;                    // 16 pixels wide, else 8
    std::array<std::uint8_t, 32> rows{};  // wide: 2 bytes a row; narrow: 1 byte a row (first 16)
};

using HexFont = std::unordered_map<char32_t, HexGlyph>;

HexFont read_unifont_hex(const std::string& path);

// The glyph as 16 rows of 2 bytes; an 8-pixel glyph is centred.
std::array<std::uint8_t, 32> glyph16_of(const HexGlyph& g);

}  // namespace tools
