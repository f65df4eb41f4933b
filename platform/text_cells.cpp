// The text-cell record of the graphics screen, and screen text.
#include "platform/text_cells.h"

#include <algorithm>

#include "platform/encoding.h"
#include "platform/romfont/cp437.h"
#include "platform/vga.h"

namespace pc {

namespace {

constexpr int text_cols = 80;
constexpr int text_rows = 25;

// The branches stop at three bytes, which holds for code points up to FFFFh; the characters of
// CP437 all lie below that. The full block, 2588h, splits into 2h, 16h and 08h and comes out as
// E2h 96h 88h.
std::string utf8_of(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// A line of nothing but spaces ends up empty: find_last_not_of then gives npos, which must not
// reach the end + 1 sum.
void trim_trailing_blanks(std::string& line) {
    const size_t end = line.find_last_not_of(' ');
    line.erase(end == std::string::npos ? 0 : end + 1);
}

}  // namespace

// A negative size counts as 0, giving an empty record. The row tops go back to even spacing here,
// so set_row_top() calls have to come after a resize; the cursor keeps its place.
void TextCells::resize(int rows, int cols) {
    rows_ = rows > 0 ? rows : 0;
    cols_ = cols > 0 ? cols : 0;
    cells_.assign(static_cast<size_t>(rows_) * static_cast<size_t>(cols_), TextCell{});
    row_top_.resize(static_cast<size_t>(rows_));
    for (int r = 0; r < rows_; ++r) row_top_[static_cast<size_t>(r)] = r * cell_height();
    ++generation_;
}

// A cell off the record is ignored and leaves the generation alone. A write on the record raises
// it even when the cell already held the same content.
void TextCells::set_ascii(int row, int col, uint8_t ch, uint8_t fg, uint8_t bg) {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return;
    cells_[static_cast<size_t>(row * cols_ + col)] = {TextCell::Kind::ascii, ch, fg, bg};
    ++generation_;
}

// Overwriting one half of an earlier character does not touch its other half. Such leftovers stay
// in the record, and screen_text() turns them into spaces.
void TextCells::set_gb(int row, int col, uint8_t lead, uint8_t trail, uint8_t fg, uint8_t bg) {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return;
    const size_t at = static_cast<size_t>(row * cols_ + col);
    cells_[at] = {TextCell::Kind::gb_lead, lead, fg, bg};
    // A character drawn at the last column shows only its left half on screen;
    // the record keeps the lead without a trail, which screen text shows blank.
    if (col + 1 < cols_) cells_[at + 1] = {TextCell::Kind::gb_trail, trail, fg, bg};
    ++generation_;
}

void TextCells::blank(int row, int col, uint8_t bg) {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return;
    cells_[static_cast<size_t>(row * cols_ + col)] = {TextCell::Kind::blank, 0, 7, bg};
    ++generation_;
}

// The run is clipped at both ends: col -2 with count 5 blanks columns 0 to 2.
void TextCells::blank_run(int row, int col, int count, uint8_t bg) {
    if (row < 0 || row >= rows_) return;
    const int first = std::max(col, 0);
    const int end = std::min(col + count, cols_);
    // Without this test a run that lies wholly off the row, or a count of zero or less, would hand
    // std::fill a reversed range.
    if (first >= end) return;
    const auto at = cells_.begin() + row * cols_;
    std::fill(at + first, at + end, TextCell{TextCell::Kind::blank, 0, 7, bg});
    ++generation_;
}

// Off the record the result is one shared blank cell, so callers may look at a neighbour without a
// range check. A reference to a real cell does not outlive the next resize().
const TextCell& TextCells::at(int row, int col) const {
    static const TextCell outside{};
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return outside;
    return cells_[static_cast<size_t>(row * cols_ + col)];
}

void TextCells::set_row_top(int row, int y_px) {
    if (row < 0 || row >= rows_) return;
    row_top_[static_cast<size_t>(row)] = y_px;
    ++generation_;
}

// Rows off the record continue the default spacing, so row 25 of a 25-row record starts at pixel
// row 400.
int TextCells::row_top(int row) const {
    if (row >= 0 && row < rows_) return row_top_[static_cast<size_t>(row)];
    return row * cell_height();
}

void TextCells::set_cursor(int row, int col, bool visible) {
    cursor_row_ = row;
    cursor_col_ = col;
    cursor_visible_ = visible;
    ++generation_;
}

std::string cp437_to_utf8(uint8_t ch) {
    // Position 00h is a blank glyph.
    return ch == 0 ? std::string(" ") : utf8_of(cp437_unicode[ch]);
}

// The length is given because the two bytes have no terminating zero.
std::string gb_char_to_utf8(uint8_t lead, uint8_t trail) {
    const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    return gb_to_utf8(std::string(bytes, 2));
}

// Works cell by cell from the left and consumes a lead and its trail as a pair. The cells 'A',
// lead, trail, blank become "A" and one Chinese character, the last space being trimmed.
std::vector<std::string> screen_text(const TextCells& cells) {
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(cells.rows()));
    for (int r = 0; r < cells.rows(); ++r) {
        std::string line;
        for (int c = 0; c < cells.cols(); ++c) {
            const TextCell& cell = cells.at(r, c);
            switch (cell.kind) {
            case TextCell::Kind::ascii: line += cp437_to_utf8(cell.ch); break;
            case TextCell::Kind::gb_lead: {
                const TextCell& next = cells.at(r, c + 1);
                if (c + 1 < cells.cols() && next.kind == TextCell::Kind::gb_trail) {
                    line += gb_char_to_utf8(cell.ch, next.ch);
                    // Steps over the trail just used; otherwise the next turn would take it for an
                    // orphan and add a space.
                    ++c;
                } else {
                    line += ' ';  // half a character: its other half was overdrawn
                }
                break;
            }
            case TextCell::Kind::gb_trail:  // orphaned right half
            case TextCell::Kind::blank: line += ' '; break;
            }
        }
        trim_trailing_blanks(line);
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::string> screen_text(const Vga& vga) {
    std::vector<std::string> lines;
    lines.reserve(text_rows);
    const uint8_t* text = vga.text_memory();
    for (int r = 0; r < text_rows; ++r) {
        std::string line;
        // Each cell is a character byte and an attribute byte, hence the factor 2: row 1, column 2
        // is at byte 164. The attribute is skipped.
        for (int c = 0; c < text_cols; ++c) line += cp437_to_utf8(text[(r * text_cols + c) * 2]);
        trim_trailing_blanks(line);
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace pc
