// The picture of the emulated PC as terminal text: a grid of terminal columns
// built from the text-cell record (graphics modes) or from text memory (text
// modes), and a painter that turns the last painted grid into the wanted one
// with as little output as it can (only the cells that changed).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

class TextCells;

enum class ColorDepth : uint8_t { ansi16, xterm256, truecolor };

// From the host's COLORTERM and TERM: truecolor / 24bit, else 256 colours when
// TERM says so, else the 16 ANSI colours. Null means unset.
ColorDepth color_depth_from_env(const char* colorterm, const char* term);

// The 16 colours as 0x00RRGGBB.
using Palette16 = std::array<uint32_t, 16>;
// The standard 16-colour set of the PC's colour modes.
const Palette16& standard_palette();

// One terminal column.
struct TermGlyph {
    std::string text = " ";  // UTF-8; empty for the right half of a wide character
    uint8_t fg = 7;
    uint8_t bg = 0;
    bool operator==(const TermGlyph&) const = default;
};

struct TermGrid {
    int rows = 0;
    int cols = 0;
    std::vector<TermGlyph> glyphs;  // rows x cols
    int cursor_row = 0;
    int cursor_col = 0;
    bool cursor_visible = false;

    void resize(int r, int c);
    TermGlyph& at(int r, int c) { return glyphs[static_cast<size_t>(r * cols + c)]; }
    const TermGlyph& at(int r, int c) const { return glyphs[static_cast<size_t>(r * cols + c)]; }
};

// Terminal columns a code point takes where it stands for a full-width GB2312
// character: 2 for the East Asian wide ranges, 1 for the rest (Greek, Cyrillic,
// box drawing and other symbols most terminals draw narrow).
int wide_columns(uint32_t codepoint);

// The grid of a graphics screen's text cells. A Chinese character covers its two
// columns; one that terminals draw narrow is followed by a space so the columns
// after it stay in place.
TermGrid grid_from_cells(const TextCells& cells);

// The grid of 80x25 text memory (character, attribute pairs). blink: attribute
// bit 7 blinks (background 0-7) instead of brightening the background. mono:
// the monochrome adapter's attributes (normal, bright, reverse).
TermGrid grid_from_text_memory(const uint8_t* memory, bool blink, bool mono);

// Turns what is on the terminal into the wanted grid.
class TermPainter {
public:
    // The output that brings the terminal from the last painted grid to grid:
    // the cells that changed, the colours they need, the cursor. Everything when
    // nothing was painted yet, after invalidate(), or when the grid's size changed.
    std::string paint(const TermGrid& grid, const Palette16& palette, ColorDepth depth);
    // The terminal was cleared or scribbled on: paint everything next time.
    void invalidate() { valid_ = false; }

private:
    TermGrid last_;
    Palette16 last_palette_{};
    bool valid_ = false;
};

// SGR parameters that set a foreground (or background) colour at the depth.
std::string sgr_color(uint32_t rgb, bool background, ColorDepth depth);

}  // namespace pc
