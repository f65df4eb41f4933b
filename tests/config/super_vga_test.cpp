/*
 * Checks how a chip-set line is read into the ax and bx of a call, and how such lines gather in a
 * table of fixed capacity. A readable line begins with two integers, and the text after them is
 * ignored. The table also lists a line whose numbers cannot be read and marks it as not readable,
 * so that entry numbers keep step with the listed lines.
 */
#include "config/super_vga.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace cfg {
namespace {

struct NumbersCase {
    const char* line;
    bool readable;
    uint16_t ax, bx;
};

TEST(ChipSetNumbers, ReadsTwoIntegersAsPercentIDoes) {
    // The prefix sets the base, 0x for hexadecimal and 0 for octal. Values keep their low 16 bits:
    // 99999 is 0x1869F and gives 0x869F, and the thirty-digit number wraps where a saturating
    // conversion would end in 0xFFFF. In 08 1 the octal zero stops at the 8, which becomes the
    // second number.
    const NumbersCase cases[] = {
        {"0x4F02 0x0102 VESA compatible", true, 0x4F02, 0x0102},
        {"0X4f02\t0x102", true, 0x4F02, 0x0102},
        {"41 0 Built-in card", true, 0x0029, 0x0000},
        {"  0x6A   0 leading blanks", true, 0x006A, 0},
        {"0152 010 octal", true, 0152, 010},
        {"-1 +2 signs", true, 0xFFFF, 2},
        {"12-3 no blank needed between", true, 12, 0xFFFD},
        {"0x10000 5 kept to 16 bits", true, 0, 5},
        {"99999 7", true, 0x869F, 7},
        {"123456789012345678901234567890 7", true, 0x0AD2, 7},
        {"08 1: octal stops at 8", true, 0, 8},
        {"0x 5: no hex digit after 0x", false, 0, 0},
        {"Tseng 0x10 0", false, 0, 0},
        {"0x4F02", false, 0, 0},
        {"", false, 0, 0},
        {" *0x10 0", false, 0, 0},
    };
    for (const NumbersCase& c : cases) {
        const auto call = parse_chip_set_numbers(c.line, std::strlen(c.line));
        ASSERT_EQ(call.has_value(), c.readable) << c.line;
        if (!c.readable) continue;
        EXPECT_EQ(call->ax, c.ax) << c.line;
        EXPECT_EQ(call->bx, c.bx) << c.line;
    }
}

TEST(ChipSetTable, SkipsCommentsListsOtherLinesAndStopsAtItsCapacity) {
    ChipSetTable table;
    const char* lines[] = {"* a comment", "*", " * a blank first: a chip-set line",
                           "0x4F02 0x0102 VESA", "41 0 built-in"};
    int listed = 0;
    for (const char* line : lines) listed += table.add_line(line, std::strlen(line)) ? 1 : 0;
    EXPECT_EQ(listed, 3);
    ASSERT_EQ(table.count, 3);
    EXPECT_FALSE(table.readable[0]);
    EXPECT_TRUE(table.readable[1]);
    EXPECT_EQ(table.calls[1].ax, 0x4F02);
    EXPECT_EQ(table.calls[2].ax, 0x29);
    EXPECT_FALSE(table.more_lines);

    table.clear();
    for (int i = 0; i < 35; ++i) {
        const std::string line = std::to_string(i) + " " + std::to_string(100 + i) + " card";
        table.add_line(line.c_str(), line.size());
    }
    EXPECT_EQ(table.count, chip_set_capacity);
    EXPECT_TRUE(table.more_lines);
    EXPECT_EQ(table.calls[29].ax, 29);
    EXPECT_EQ(table.calls[29].bx, 129);
}

}  // namespace
}  // namespace cfg
