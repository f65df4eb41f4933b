/*
 * Checks writing, clearing and cursor placing by looking straight into text memory, where each
 * cell is a character byte followed by its attribute byte, 80 cells to a row.
 */
#include "std/text_screen.h"

#include <gtest/gtest.h>

#include "step_frontend.h"

namespace txt {
namespace {

// Row 2, column 75 is cell 235, so its character is byte 470 and its attribute byte 471.
uint8_t char_at(pc::Machine& m, int row, int col) {
    return m.vga.text_memory()[(row * 80 + col) * 2];
}
uint8_t attr_at(pc::Machine& m, int row, int col) {
    return m.vga.text_memory()[(row * 80 + col) * 2 + 1];
}

TEST(WriteText, GoesStraightIntoTextMemoryAndWrapsPastColumn79) {
    TestMachine t;
    pc::Machine& m = *t.machine;
    m.video.set_cursor_position(3, 4);
    TextScreen screen;
    // Columns 75 to 79 take five letters and the sixth goes to column 0 of row 3. The hardware
    // cursor must stay at row 3, column 4.
    write_text(m, screen, "abcdef", 0x1E, 2, 75);
    EXPECT_EQ(char_at(m, 2, 75), 'a');
    EXPECT_EQ(char_at(m, 2, 79), 'e');
    EXPECT_EQ(char_at(m, 3, 0), 'f');
    EXPECT_EQ(attr_at(m, 3, 0), 0x1E);
    uint8_t row = 0, col = 0;
    m.video.get_cursor_position(row, col);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(col, 4);

    // With the override on, the attribute passed in (0x41) gives way to mono_attribute.
    screen.mono_override = true;
    write_text(m, screen, "x", 0x41, 10, 10);
    EXPECT_EQ(attr_at(m, 10, 10), mono_attribute);
}

TEST(WriteText, StopsAtTheEndOfTextMemory) {
    TestMachine t;
    pc::Machine& m = *t.machine;
    TextScreen screen;
    // Row 204, column 63 is the last of the 16384 cells of the 32 KB text memory.
    write_text(m, screen, "xyz", 0x07, 204, 62);
    // 204 * 80 + 63 = 16383 is the last cell, so y lands in its character byte and z is dropped.
    EXPECT_EQ(m.vga.text_memory()[pc::Vga::text_memory_size - 2], 'y');
    write_text(m, screen, "far", 0x07, 30000, 0);  // nothing to write, nothing broken
}

TEST(ClearScreen, BlanksInAttribute07AndPlaceCursorMovesIt) {
    TestMachine t;
    pc::Machine& m = *t.machine;
    TextScreen screen;
    // Fills the last five cells of row 24, so the check at column 79 finds a clear that stops
    // short.
    write_text(m, screen, "hello", 0x4F, 24, 75);
    clear_screen(m);
    for (int row : {0, 12, 24}) {
        for (int col : {0, 40, 79}) {
            EXPECT_EQ(char_at(m, row, col), ' ');
            EXPECT_EQ(attr_at(m, row, col), 0x07);
        }
    }
    // Takes the column first and then the row, the reverse of write_text.
    place_cursor(m, 7, 9);
    uint8_t row = 0, col = 0;
    m.video.get_cursor_position(row, col);
    EXPECT_EQ(row, 9);
    EXPECT_EQ(col, 7);
}

}  // namespace
}  // namespace txt
