// The text-cell record and screen text: Chinese, ASCII and the CP437 pictures.
#include "platform/text_cells.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/vga.h"
#include "tests/support/utf8.h"

namespace pc {
namespace {

using hxtest::utf8;

void put_gb(TextCells& cells, int row, int col, const std::string& gb) {
    for (size_t i = 0; i + 1 < gb.size(); i += 2) {
        cells.set_gb(row, col, static_cast<uint8_t>(gb[i]), static_cast<uint8_t>(gb[i + 1]), 15, 1);
        col += 2;
    }
}

TEST(ScreenText, ChineseOnceForTwoCellsWithAsciiAndControlShapes) {
    TextCells cells;
    cells.resize(3, 20);
    put_gb(cells, 0, 0, "姓名");
    cells.set_ascii(0, 4, ':', 7, 0);
    cells.set_ascii(0, 6, 'A', 7, 0);
    cells.set_ascii(1, 0, 0x1B, 7, 0);  // the arrows the space marker shows
    cells.set_ascii(1, 1, 0x1A, 7, 0);
    cells.set_ascii(1, 2, 0x10, 7, 0);
    cells.set_ascii(1, 3, 0x11, 7, 0);
    cells.set_ascii(1, 4, 0xC4, 7, 0);
    cells.set_ascii(1, 5, 0x7F, 7, 0);
    cells.set_ascii(1, 6, 0x01, 7, 0);
    cells.set_ascii(1, 9, ' ', 7, 0);  // trailing blanks go
    const auto lines = screen_text(cells);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], utf8(U"\u59D3\u540D: A"));                             // 姓名: A
    EXPECT_EQ(lines[1], utf8(U"\u2190\u2192\u25BA\u25C4\u2500\u2302\u263A"));  // ←→►◄─⌂☺
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(cells.at(0, 1).kind, TextCell::Kind::gb_trail);
    EXPECT_EQ(cells.at(0, 0).fg, 15);
    EXPECT_EQ(cells.at(0, 0).bg, 1);
}

TEST(ScreenText, OverdrawnHalvesAndBlankingShowAsBlanks) {
    TextCells cells;
    cells.resize(1, 10);
    put_gb(cells, 0, 0, "中文字");
    cells.set_ascii(0, 3, 'x', 7, 0);                     // over the right half of 文
    cells.blank(0, 4, 0);                                 // the left half of 字
    EXPECT_EQ(screen_text(cells)[0], utf8(U"\u4E2D x"));  // 中 x
    // A lead in the last column has no trail beside it.
    cells.set_gb(0, 9, 0xD6, 0xD0, 7, 0);
    EXPECT_EQ(screen_text(cells)[0], utf8(U"\u4E2D x"));  // 中 x
    // Out-of-range cells are ignored and read as blanks.
    cells.set_ascii(5, 5, 'z', 7, 0);
    cells.set_ascii(0, -1, 'z', 7, 0);
    EXPECT_EQ(cells.at(5, 5).kind, TextCell::Kind::blank);
}

TEST(TextCells, RowTopsCursorAndGeneration) {
    TextCells cells;
    cells.resize(25, 80);
    EXPECT_EQ(cells.row_top(3), 48);
    cells.set_row_top(24, 24 * 19 + 5);
    EXPECT_EQ(cells.row_top(24), 461);
    const uint64_t before = cells.generation();
    cells.set_cursor(24, 10, true);
    EXPECT_GT(cells.generation(), before);
    EXPECT_EQ(cells.cursor_row(), 24);
    EXPECT_TRUE(cells.cursor_visible());
    cells.set_ascii(2, 2, 'q', 7, 0);
    cells.resize(25, 80);
    EXPECT_EQ(cells.at(2, 2).kind, TextCell::Kind::blank);
}

TEST(ScreenText, TextModeFromTextMemory) {
    Vga vga;
    vga.set_mode_state(VideoMode::text80x25);
    uint8_t* text = vga.text_memory();
    for (int i = 0; i < 80 * 25; ++i) {
        text[i * 2] = ' ';
        text[i * 2 + 1] = 0x07;
    }
    const uint8_t row0[] = {0xC9, 0xCD, 0xBB, ' ', 'O', 'K', 0x00, 0x03, 0xFB};
    for (size_t i = 0; i < sizeof row0; ++i) text[i * 2] = row0[i];
    text[(24 * 80 + 79) * 2] = 'z';
    const auto lines = screen_text(vga);
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0], utf8(U"\u2554\u2550\u2557 OK \u2665\u221A"));  // ╔═╗ OK ♥√
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[24], std::string(79, ' ') + "z");
}

TEST(ScreenText, CodeConversions) {
    EXPECT_EQ(cp437_to_utf8('a'), "a");
    EXPECT_EQ(cp437_to_utf8(0x00), " ");
    EXPECT_EQ(cp437_to_utf8(0x18), utf8(U"\u2191"));          // ↑
    EXPECT_EQ(cp437_to_utf8(0xE1), utf8(U"\u00DF"));          // ß
    EXPECT_EQ(gb_char_to_utf8(0xB0, 0xA1), utf8(U"\u554A"));  // 啊
    EXPECT_EQ(gb_char_to_utf8(0xA1, 0xA1), utf8(U"\u3000"));  // 　
    EXPECT_EQ(gb_char_to_utf8(0xAA, 0xA1), utf8(U"\uFFFD"));  // an empty row of the table
    EXPECT_EQ(gb_char_to_utf8(0xE9, 0x46), utf8(U"\u9555"));  // 镕, a GBK code
    EXPECT_EQ(gb_char_to_utf8(0x81, 0x5C), utf8(U"\u4E57"));  // 乗, its trail byte a backslash
}

}  // namespace
}  // namespace pc
