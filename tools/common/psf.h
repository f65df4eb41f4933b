// PC Screen Font version 1 (the Linux console fonts), with its Unicode table.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tools {

struct PsfFont {
    unsigned height = 0;                           // bytes per glyph (8 pixels wide)
    std::vector<std::uint8_t> glyphs;              // glyph count x height
    std::unordered_map<char32_t, unsigned> index;  // Unicode -> glyph number
};

PsfFont read_psf1(const std::string& path);

// The Unicode character shown by each CP437 code, control range included
// (the glyphs the PC's ROM font has there).
char32_t cp437_unicode(unsigned code);

}  // namespace tools
