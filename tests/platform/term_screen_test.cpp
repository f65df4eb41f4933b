#include "platform/term_screen.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/text_cells.h"

namespace pc {
namespace {

std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }
// UTF-8 texts kept out of the assertions, whose own text becomes a GB2312 literal.
const std::string zhong = utf8(u8"中");
const std::string alpha = utf8(u8"α");
const std::string rong = utf8(u8"镕");
const std::string arrow = utf8(u8"►");
const std::string line = utf8(u8"─");

TEST(TermGridFromCells, AsciiChineseAndCursor) {
    TextCells cells;
    cells.resize(3, 10);
    cells.set_ascii(0, 0, 'A', 14, 1);
    cells.set_gb(0, 1, 0xD6, 0xD0, 15, 4);  // 中
    cells.set_gb(0, 4, 0xA6, 0xC1, 7, 0);   // α (drawn narrow by most terminals)
    cells.set_gb(1, 9, 0xD6, 0xD0, 7, 0);   // at the last column: no room for the right half
    cells.set_ascii(2, 0, 0x10, 7, 0);      // the font's control-range glyph
    cells.set_gb(1, 0, 0xE9, 0x46, 7, 0);   // 镕, a GBK code whose trail byte is "F"
    cells.set_cursor(2, 3, true);
    const TermGrid g = grid_from_cells(cells);
    ASSERT_EQ(g.rows, 3);
    ASSERT_EQ(g.cols, 10);
    EXPECT_EQ(g.at(0, 0), (TermGlyph{"A", 14, 1}));
    EXPECT_EQ(g.at(0, 1), (TermGlyph{zhong, 15, 4}));
    EXPECT_EQ(g.at(0, 2).text, "");  // covered by the wide character
    EXPECT_EQ(g.at(0, 4).text, alpha);
    EXPECT_EQ(g.at(0, 5).text, " ");  // keeps the following columns in place
    EXPECT_EQ(g.at(1, 9).text, " ");
    EXPECT_EQ(g.at(1, 0).text, rong);
    EXPECT_EQ(g.at(1, 1).text, "");
    EXPECT_EQ(g.at(2, 0).text, arrow);
    EXPECT_TRUE(g.cursor_visible);
    EXPECT_EQ(g.cursor_row, 2);
    EXPECT_EQ(g.cursor_col, 3);
}

TEST(TermGridFromTextMemory, AttributesAndCodePage) {
    std::array<uint8_t, 80 * 25 * 2> mem{};
    auto put = [&](int r, int c, uint8_t ch, uint8_t attr) {
        mem[static_cast<size_t>(r * 80 + c) * 2] = ch;
        mem[static_cast<size_t>(r * 80 + c) * 2 + 1] = attr;
    };
    put(0, 0, 'x', 0x1E);
    put(0, 1, 0xC4, 0xCF);  // ─ on bright red, or red blinking
    put(24, 79, 0, 0x70);
    struct Case {
        bool blink, mono;
        TermGlyph first, second, last;
    };
    const Case cases[] = {
        {true, false, {"x", 14, 1}, {line, 15, 4}, {" ", 0, 7}},
        {false, false, {"x", 14, 1}, {line, 15, 12}, {" ", 0, 7}},
        {true, true, {"x", 15, 0}, {line, 15, 0}, {" ", 0, 7}},
    };
    for (const Case& c : cases) {
        const TermGrid g = grid_from_text_memory(mem.data(), c.blink, c.mono);
        EXPECT_EQ(g.at(0, 0), c.first) << c.blink << c.mono;
        EXPECT_EQ(g.at(0, 1), c.second) << c.blink << c.mono;
        EXPECT_EQ(g.at(24, 79), c.last) << c.blink << c.mono;
    }
}

TermGrid small_grid() {
    TermGrid g;
    g.resize(2, 6);
    for (int c = 0; c < 6; ++c) g.at(0, c).text = std::string(1, static_cast<char>('a' + c));
    return g;
}

TEST(TermPainterTest, PaintsOnlyWhatChanged) {
    TermPainter painter;
    TermGrid g = small_grid();
    const std::string first = painter.paint(g, standard_palette(), ColorDepth::ansi16);
    EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(first.find("abcdef"), std::string::npos);
    // Nothing changed: nothing written.
    EXPECT_EQ(painter.paint(g, standard_palette(), ColorDepth::ansi16), "");
    // One cell: a move there and the character, the rest untouched.
    g.at(1, 4).text = "Z";
    const std::string one = painter.paint(g, standard_palette(), ColorDepth::ansi16);
    EXPECT_NE(one.find("\x1b[2;5H"), std::string::npos) << one;
    EXPECT_NE(one.find('Z'), std::string::npos);
    EXPECT_EQ(one.find('a'), std::string::npos);
    EXPECT_EQ(one.find("\x1b[2J"), std::string::npos);
    // Half of a wide character rewrites the whole character.
    g.at(0, 2) = TermGlyph{zhong, 7, 0};
    g.at(0, 3) = TermGlyph{"", 7, 0};
    painter.paint(g, standard_palette(), ColorDepth::ansi16);
    g.at(0, 3) = TermGlyph{"q", 7, 0};
    g.at(0, 2) = TermGlyph{"p", 7, 0};
    const std::string undo = painter.paint(g, standard_palette(), ColorDepth::ansi16);
    EXPECT_NE(undo.find("\x1b[1;3H"), std::string::npos) << undo;
    EXPECT_NE(undo.find("pq"), std::string::npos) << undo;
    // Moving the cursor alone writes just the cursor.
    g.cursor_visible = true;
    g.cursor_row = 1;
    g.cursor_col = 2;
    const std::string cur = painter.paint(g, standard_palette(), ColorDepth::ansi16);
    EXPECT_NE(cur.find("\x1b[2;3H\x1b[?25h"), std::string::npos) << cur;
    // A new size or palette, or invalidate(), paints everything again.
    painter.invalidate();
    EXPECT_NE(painter.paint(g, standard_palette(), ColorDepth::ansi16).find("\x1b[2J"),
              std::string::npos);
    Palette16 other = standard_palette();
    other[1] = 0x123456;
    EXPECT_NE(painter.paint(g, other, ColorDepth::ansi16).find("\x1b[2J"), std::string::npos);
}

TEST(TermColors, DepthFromEnvironmentAndCodes) {
    EXPECT_EQ(color_depth_from_env("truecolor", "xterm"), ColorDepth::truecolor);
    EXPECT_EQ(color_depth_from_env("24bit", nullptr), ColorDepth::truecolor);
    EXPECT_EQ(color_depth_from_env(nullptr, "xterm-256color"), ColorDepth::xterm256);
    EXPECT_EQ(color_depth_from_env("", "screen-256color"), ColorDepth::xterm256);
    EXPECT_EQ(color_depth_from_env(nullptr, "linux"), ColorDepth::ansi16);
    EXPECT_EQ(color_depth_from_env(nullptr, nullptr), ColorDepth::ansi16);

    struct Case {
        uint32_t rgb;
        bool background;
        ColorDepth depth;
        const char* sgr;
    };
    const Case cases[] = {
        {0xAA5500, false, ColorDepth::truecolor, "38;2;170;85;0"},
        {0xFFFFFF, true, ColorDepth::truecolor, "48;2;255;255;255"},
        // The PC's standard set lands on the ANSI colour of the same meaning.
        {0x0000AA, false, ColorDepth::ansi16, "34"},  // blue
        {0xAA5500, false, ColorDepth::ansi16, "33"},  // brown: ANSI yellow
        {0x5555FF, true, ColorDepth::ansi16, "104"},  // light blue background
        {0xFFFF55, false, ColorDepth::ansi16, "93"},  // yellow
        {0x000000, true, ColorDepth::ansi16, "40"},
        // Others go to the nearest: of the ANSI set, or of the 256-colour cube and greys.
        {0xF01010, false, ColorDepth::ansi16, "91"},
        {0xFF0000, false, ColorDepth::xterm256, "38;5;196"},
        {0x000000, true, ColorDepth::xterm256, "48;5;16"},
        {0x808080, false, ColorDepth::xterm256, "38;5;244"},
        {0xAAAAAA, false, ColorDepth::xterm256, "38;5;248"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sgr_color(c.rgb, c.background, c.depth), c.sgr) << std::hex << c.rgb;
    }
}

}  // namespace
}  // namespace pc
