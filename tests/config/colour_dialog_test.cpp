#include <gtest/gtest.h>

#include <array>

#include "config/dialogs.h"
#include "dialog_fixture.h"

namespace cfg {
namespace {

std::array<uint8_t, 16> palette_of(pc::Machine& m) {
    std::array<uint8_t, 16> p{};
    for (uint8_t i = 0; i < 16; ++i) p[i] = m.vga.palette_register(i);
    return p;
}

// Keys of the eight answers: two backgrounds, the dark question, five colours.
void answer(FakeTerminal& term, int screen, int input, char dark) {
    term.type(std::to_string(screen) + "\r" + std::to_string(input) + "\r");
    term.keys.push_back(static_cast<uint8_t>(dark));
    term.type("\r\r\r\r\r");
}

// The key that answers the cursor colour: the working palette is loaded by then.
constexpr int cursor_key(int screen, int input) {
    return (screen > 9 ? 3 : 2) + (input > 9 ? 3 : 2) + 1;
}

TEST(ColourDialog, DarkBackgroundsDarkenTheWorkingPaletteForTheRun) {
    DialogFixture f;
    std::array<uint8_t, 16> shown{};
    bool blink_while_choosing = true;
    f.term.on_key = [&](int n) {
        if (n != cursor_key(1, 9)) return;
        shown = palette_of(f.machine());
        blink_while_choosing = f.machine().vga.blink();
    };
    answer(f.term, 1, 9, 'y');
    EXPECT_EQ(colour_dialog(f.session), 0);
    EXPECT_FALSE(f.term.ran_dry);
    EXPECT_EQ(f.state.record.screen_background, 1);
    EXPECT_EQ(f.state.record.input_line_background, 9);
    EXPECT_EQ(f.state.record.dark_background, 1);
    EXPECT_EQ(f.state.working_palette[1], 0x08);
    EXPECT_EQ(f.state.working_palette[9], 0x48);
    EXPECT_EQ(shown[1], 0x08);
    EXPECT_EQ(shown[9], 0x48 & 0x3F);  // the card keeps six bits
    EXPECT_EQ(shown[2], 0x02);
    EXPECT_FALSE(blink_while_choosing);  // 16 background colours while choosing

    // At the end: the standard palette, blinking, a cleared screen.
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(palette_of(f.machine())[i], standard_palette[i] & 0x3F) << i;
    }
    EXPECT_TRUE(f.machine().vga.blink());
    EXPECT_EQ(f.machine().vga.text_memory()[(1 * 80 + 2) * 2], ' ');

    // A second visit without the dark option still shows entries 1 and 9 dark.
    f.term.keys.clear();
    answer(f.term, 2, 3, 'n');
    f.term.keys_read = 0;
    f.term.on_key = [&](int n) {
        if (n == cursor_key(2, 3)) shown = palette_of(f.machine());
    };
    colour_dialog(f.session);
    EXPECT_EQ(f.state.record.dark_background, 0);
    EXPECT_EQ(shown[1], 0x08);
    EXPECT_EQ(shown[2], 0x02);
    EXPECT_EQ(shown[3], 0x03);
}

TEST(ColourDialog, SameColourTwiceAndColourZero) {
    DialogFixture f;
    answer(f.term, 5, 5, 'y');
    colour_dialog(f.session);
    std::array<uint8_t, 16> expected = standard_palette;
    expected[5] = 0x28;
    EXPECT_EQ(f.state.working_palette, expected);
    f.term.keys.clear();
    answer(f.term, 0, 0, 'y');
    colour_dialog(f.session);
    EXPECT_EQ(f.state.working_palette, expected);
}

TEST(ColourDialog, PaintsTheChartAndTheSampleStrips) {
    DialogFixture f;
    const uint8_t* mem = f.machine().vga.text_memory();
    auto cell = [&](int row, int col) {
        return std::pair<uint8_t, uint8_t>(mem[(row * 80 + col) * 2],
                                           mem[(row * 80 + col) * 2 + 1]);
    };
    using Cell = std::pair<uint8_t, uint8_t>;
    bool checked = false;
    f.term.on_key = [&](int n) {
        if (n != f.term.keys_read || f.term.keys.size() != 1) return;  // the last key
        checked = true;
        EXPECT_EQ(cell(0, 0), Cell('0', 0x0F));
        EXPECT_EQ(cell(0, 2).first, ' ');  // colour 0 has no blocks
        EXPECT_EQ(cell(1, 0), Cell('1', 0x0F));
        EXPECT_EQ(cell(1, 2), Cell(0xDB, 0x01));
        EXPECT_EQ(cell(7, 37), Cell(0xDB, 0x07));
        EXPECT_EQ(cell(7, 38).first, ' ');
        EXPECT_EQ(cell(0, 40), Cell('8', 0x0F));
        EXPECT_EQ(cell(0, 43), Cell(0xDB, 0x08));
        EXPECT_EQ(cell(7, 40), Cell('1', 0x0F));
        EXPECT_EQ(cell(7, 41), Cell('5', 0x0F));
        EXPECT_EQ(cell(7, 79), Cell(0xDB, 0x0F));
        // " %2d  " of each colour at 5 columns each, on the chosen background.
        EXPECT_EQ(cell(13, 0), Cell(' ', 0x60));
        EXPECT_EQ(cell(13, 2), Cell('0', 0x60));
        EXPECT_EQ(cell(13, 76), Cell('1', 0x6F));
        EXPECT_EQ(cell(13, 77), Cell('5', 0x6F));
        EXPECT_EQ(cell(17, 12), Cell('2', 0x32));
    };
    answer(f.term, 6, 3, 'n');
    colour_dialog(f.session);
    EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace cfg
