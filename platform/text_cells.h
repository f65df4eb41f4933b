// The text-cell record of a graphics screen: what the program drew in each text
// cell (one ASCII byte, or one double-byte GBK code over two cells, with its
// colours).
// The runtime's text drawing fills it; a fill that covers all 16 glyph rows of a
// cell blanks it. The terminal front-end and the screen-text dumps read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

class Vga;

struct TextCell {
    enum class Kind : uint8_t { blank, ascii, gb_lead, gb_trail };
    Kind kind = Kind::blank;
    uint8_t ch = 0;  // ASCII byte, or the character's first byte (lead) / second (trail)
    uint8_t fg = 7;
    uint8_t bg = 0;
};

class TextCells {
public:
    void resize(int rows, int cols);  // clears every cell
    int rows() const { return rows_; }
    int cols() const { return cols_; }

    void set_ascii(int row, int col, uint8_t ch, uint8_t fg, uint8_t bg);
    void set_gb(int row, int col, uint8_t lead, uint8_t trail, uint8_t fg, uint8_t bg);
    void blank(int row, int col, uint8_t bg);
    // Blanks count cells of a row from col on (those that lie on the record).
    void blank_run(int row, int col, int count, uint8_t bg);
    const TextCell& at(int row, int col) const;
    uint64_t generation() const { return generation_; }

    // The pixel row where text row r starts (the runtime's row rule: rows are not
    // all of one height), so scripts and front-ends can find a cell's pixels.
    // Default: 16 pixel rows a text row.
    void set_row_top(int row, int y_px);
    int row_top(int row) const;
    int cell_height() const { return 16; }

    // Where the runtime shows its text cursor (the terminal front-end places the
    // host cursor there; the SDL front-end puts the host IME window there).
    void set_cursor(int row, int col, bool visible);
    int cursor_row() const { return cursor_row_; }
    int cursor_col() const { return cursor_col_; }
    bool cursor_visible() const { return cursor_visible_; }

private:
    int rows_ = 0, cols_ = 0;
    std::vector<int> row_top_;
    int cursor_row_ = 0, cursor_col_ = 0;
    bool cursor_visible_ = false;
    std::vector<TextCell> cells_;
    uint64_t generation_ = 0;
};

// Screen text: one line per text row, UTF-8, a Chinese character once for its two
// cells, the ASCII font's control-range glyphs as their CP437 shapes, trailing
// blanks removed. From the cell record (graphics modes) or text memory (text modes).
std::vector<std::string> screen_text(const TextCells& cells);
std::vector<std::string> screen_text(const Vga& vga);  // 80x25 text memory

// CP437 byte (the ROM font's shape) as UTF-8, and a double-byte GBK code as UTF-8.
std::string cp437_to_utf8(uint8_t ch);
std::string gb_char_to_utf8(uint8_t lead, uint8_t trail);

}  // namespace pc
