// The video BIOS services: mode sets per adapter, the Super VGA call, the
// display combination, palette and DAC blocks, text scrolling and teletype
// output, and the ROM character tables.
#include "platform/video_bios.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace pc {
namespace {

// The text of one row of text memory, trailing blanks kept.
std::string row_text(const Vga& vga, int row) {
    // Text memory holds two bytes for a cell, the character first and its attribute second, so the
    // character of row 1, column 0 is at byte (1 * 80 + 0) * 2 = 160.
    std::string s;
    for (int c = 0; c < 80; ++c) s += static_cast<char>(vga.text_memory()[(row * 80 + c) * 2]);
    // For a row of blanks find_last_not_of returns npos, and npos + 1 wraps to 0, so the result is
    // an empty string. Leading blanks stay, so an index into the result is still a screen column.
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

// The attribute is the odd byte of the cell: row 24, column 79 has it at byte 3999, the last one
// of the 80x25 page.
uint8_t attr_at(const Vga& vga, int row, int col) {
    return vga.text_memory()[(row * 80 + col) * 2 + 1];
}

// Writes the cells directly, so the BIOS cursor does not move. Nothing clips at column 79: a
// longer string would go on in the next row.
void put_text(Vga& vga, int row, int col, const std::string& s, uint8_t attr) {
    for (size_t i = 0; i < s.size(); ++i) {
        vga.text_memory()[(row * 80 + col + int(i)) * 2] = static_cast<uint8_t>(s[i]);
        vga.text_memory()[(row * 80 + col + int(i)) * 2 + 1] = attr;
    }
}

// Every case gets a fresh adapter, so a refused mode must leave the screen in the mode the adapter
// started in.
TEST(VideoBiosModes, EachAdapterSetsTheModesItHas) {
    struct Case {
        AdapterKind adapter;
        uint8_t mode;
        bool accepted;
        // For a refused mode this is the start mode, which depends on the adapter: text80x25 for
        // the colour ones, mono80x25 for ega_mono.
        VideoMode shown;
    };
    const Case cases[] = {
        {AdapterKind::vga, 0x03, true, VideoMode::text80x25},
        {AdapterKind::vga, 0x0F, true, VideoMode::ega640x350mono},
        {AdapterKind::vga, 0x10, true, VideoMode::ega640x350},
        {AdapterKind::vga, 0x11, true, VideoMode::vga640x480mono},
        {AdapterKind::vga, 0x12, true, VideoMode::vga640x480},
        {AdapterKind::vga, 0x07, true, VideoMode::mono80x25},
        {AdapterKind::vga, 0x13, false, VideoMode::text80x25},
        {AdapterKind::vga, 0x6A, false, VideoMode::text80x25},  // only through the Super VGA call
        {AdapterKind::vga_mono, 0x12, true, VideoMode::vga640x480},
        {AdapterKind::ega, 0x10, true, VideoMode::ega640x350},
        {AdapterKind::ega, 0x11, false, VideoMode::text80x25},
        {AdapterKind::ega, 0x12, false, VideoMode::text80x25},
        {AdapterKind::ega_mono, 0x0F, true, VideoMode::ega640x350mono},
        {AdapterKind::ega_mono, 0x12, false, VideoMode::mono80x25},
        {AdapterKind::ega_mono, 0x10, false, VideoMode::mono80x25},
        {AdapterKind::ega_mono, 0x03, true, VideoMode::mono80x25},  // mono text only
    };
    for (const Case& c : cases) {
        Vga vga;
        VideoBios bios(vga, c.adapter);
        // Read after the constructor and before the call, so that it holds the start mode's
        // number, whichever that is for the adapter.
        const uint8_t before = bios.current_mode();
        EXPECT_EQ(bios.set_mode(c.mode), c.accepted)
            << "adapter " << int(c.adapter) << " mode " << int(c.mode);
        EXPECT_EQ(vga.mode(), c.shown) << "adapter " << int(c.adapter) << " mode " << int(c.mode);
        // Only refusals are compared with the old number, since an accepted mode may equal it or
        // not.
        if (!c.accepted) {
            EXPECT_EQ(bios.current_mode(), before);
        }
    }
}

// AX and BX are checked as a pair: 4F02h goes with 0102h and 0029h with 0000h. A right AX with
// another BX is refused, and so are both good pairs on an EGA.
TEST(VideoBiosModes, SuperVgaCallAcceptsOnlyTheCardsPairs) {
    struct Case {
        AdapterKind adapter;
        uint16_t ax, bx;
        bool accepted;
    };
    const Case cases[] = {
        {AdapterKind::vga, 0x4F02, 0x0102, true},  {AdapterKind::vga, 0x0029, 0x0000, true},
        {AdapterKind::vga, 0x4F02, 0x0103, false}, {AdapterKind::vga, 0x4F02, 0x0101, false},
        {AdapterKind::vga, 0x0029, 0x0001, false}, {AdapterKind::vga, 0x006A, 0x0000, false},
        {AdapterKind::vga, 0x0079, 0x0000, false}, {AdapterKind::vga, 0x0000, 0x0000, false},
        {AdapterKind::ega, 0x4F02, 0x0102, false}, {AdapterKind::ega, 0x0029, 0x0000, false},
    };
    for (const Case& c : cases) {
        Vga vga;
        VideoBios bios(vga, c.adapter);
        // Mode 10h is one that both adapters in the table accept, so each case starts from the
        // same known graphics mode.
        ASSERT_TRUE(bios.set_mode(0x10));
        // The byte in plane 0 and the changed palette register are marks: a call that touched
        // memory or palette before refusing would be seen by their loss.
        vga.plane(0)[77] = 0x42;
        vga.set_palette_register(3, 0x21);
        EXPECT_EQ(bios.set_svga_mode(c.ax, c.bx), c.accepted) << std::hex << c.ax << " " << c.bx;
        if (c.accepted) {
            EXPECT_EQ(vga.mode(), VideoMode::svga800x600);
            // An accepted call also clears display memory, so the mark 42h is gone.
            EXPECT_EQ(vga.plane(0)[77], 0);
            EXPECT_EQ(bios.char_height(), 16);
        } else {  // a refused call changes nothing
            EXPECT_EQ(vga.mode(), VideoMode::ega640x350);
            EXPECT_EQ(bios.current_mode(), 0x10);
            EXPECT_EQ(vga.plane(0)[77], 0x42);
            EXPECT_EQ(vga.palette_register(3), 0x21);
        }
    }
}

// Display memory is kept or cleared by bit 7 of the mode number, while palette, DAC and map mask
// are reset in either case.
TEST(VideoBiosModes, ModeSetClearsMemoryUnlessBitSevenAndReloadsThePalette) {
    Vga vga;
    VideoBios bios(vga, AdapterKind::vga);
    ASSERT_TRUE(bios.set_mode(0x12));
    vga.plane(2)[1000] = 0x99;
    // These three settings differ from the defaults of mode 12h, so the checks below can only pass
    // if the mode set loads them again.
    vga.set_palette_register(1, 0x08);
    vga.set_dac(7, 1, 2, 3);
    vga.set_map_mask(0x01);
    ASSERT_TRUE(bios.set_mode(0x92));  // bit 7: keep the memory
    EXPECT_EQ(vga.plane(2)[1000], 0x99);
    // 92h is 80h + 12h, and the mode number is stored without the flag bit.
    EXPECT_EQ(bios.current_mode(), 0x12);
    EXPECT_EQ(vga.palette_register(1), 0x01);
    EXPECT_EQ(vga.dac(7), (std::array<uint8_t, 3>{0x2A, 0x2A, 0x2A}));
    // All four planes are enabled for writing again, after the mask had left only plane 0.
    EXPECT_EQ(vga.map_mask(), 0x0F);
    // Setting the mode that is already active still clears the memory when bit 7 is off.
    ASSERT_TRUE(bios.set_mode(0x12));
    EXPECT_EQ(vga.plane(2)[1000], 0x00);

    ASSERT_TRUE(bios.set_mode(0x03));
    EXPECT_EQ(row_text(vga, 0), "");
    // The last cell of the page is tested, to show that the fill with blanks and attribute 07h
    // reaches the end.
    EXPECT_EQ(attr_at(vga, 24, 79), 0x07);
    EXPECT_TRUE(vga.blink());
    EXPECT_EQ(vga.cursor_row(), 0);
    EXPECT_EQ(vga.cursor_col(), 0);
    EXPECT_TRUE(vga.cursor_visible());
}

// AL = 1Ah is the BIOS's sign that the function is supported, and BL is the code of the active
// display, which here depends on the adapter kind alone.
TEST(VideoBios, DisplayCombinationFromTheAdapterKind) {
    const std::pair<AdapterKind, uint8_t> cases[] = {{AdapterKind::vga, 0x08},
                                                     {AdapterKind::vga_mono, 0x07},
                                                     {AdapterKind::ega, 0x04},
                                                     {AdapterKind::ega_mono, 0x05}};
    for (const auto& [adapter, bl] : cases) {
        Vga vga;
        const VideoBios bios(vga, adapter);
        const auto dcc = bios.read_display_combination();
        EXPECT_EQ(dcc.al, 0x1A);
        EXPECT_EQ(dcc.bl, bl);
    }
}

TEST(VideoBios, PaletteBlinkAndDacBlocks) {
    Vga vga;
    VideoBios bios(vga, AdapterKind::vga);
    // A palette register keeps six bits, so FFh is stored as 3Fh.
    bios.set_palette_register(15, 0xFF);
    EXPECT_EQ(vga.palette_register(15), 0x3F);
    bios.set_blink(false);
    EXPECT_FALSE(vga.blink());
    bios.set_blink(true);
    EXPECT_TRUE(vga.blink());

    // The screen saver's fade: read all 256, write them back reduced.
    std::vector<uint8_t> saved(768), dimmed(768), check(768);
    // A block is three bytes for each register, so 256 registers fill exactly the 768 bytes of the
    // buffer.
    bios.get_dac_block(0, 256, saved.data());
    // Makes sure that the DAC was loaded with colours: with all zeros the fade below would compare
    // nothing but zeros.
    EXPECT_EQ(saved[63 * 3], 0x3F);
    // The subtraction stops at 0, because an unsigned byte would wrap to a bright value: 63
    // becomes 43, and 10 becomes 0.
    for (size_t i = 0; i < 768; ++i) dimmed[i] = saved[i] > 20 ? uint8_t(saved[i] - 20) : 0;
    bios.set_dac_block(0, 256, dimmed.data());
    bios.get_dac_block(0, 256, check.data());
    EXPECT_EQ(check, dimmed);

    // A block that runs past register 255 stops there.
    const uint8_t two[6] = {1, 2, 3, 4, 5, 6};
    // Only the first triple fits, in register 255. An index that wrapped would put 4, 5, 6 into
    // register 0, so that one is checked for its dimmed value.
    bios.set_dac_block(255, 2, two);
    EXPECT_EQ(vga.dac(255), (std::array<uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(vga.dac(0), (std::array<uint8_t, 3>{dimmed[0], dimmed[1], dimmed[2]}));
}

TEST(VideoBiosText, ScrollUpAndDownMoveTheWindowOnly) {
    Vga vga;
    VideoBios bios(vga, AdapterKind::vga);
    // Each row is filled with its own letter, A to Y, so the letter found after a scroll tells
    // which row it came from.
    for (int r = 0; r < 25; ++r) put_text(vga, r, 0, std::string(20, char('A' + r)), 0x1F);

    // The arguments are the line count, the fill attribute, then top row, left column, bottom row
    // and right column, both ends included. Row 1 takes its window cells from row 3 (D), row 3
    // from row 5 (F), and rows 4 and 5 are blanked.
    bios.scroll_up(2, 0x4E, 1, 2, 5, 9);  // rows 1-5, columns 2-9
    EXPECT_EQ(row_text(vga, 0), std::string(20, 'A'));
    EXPECT_EQ(row_text(vga, 1), "BBDDDDDDDDBBBBBBBBBB");
    EXPECT_EQ(row_text(vga, 3), "DDFFFFFFFFDDDDDDDDDD");
    EXPECT_EQ(row_text(vga, 4), "EE        EEEEEEEEEE");
    EXPECT_EQ(row_text(vga, 5), "FF        FFFFFFFFFF");
    EXPECT_EQ(attr_at(vga, 5, 2), 0x4E);
    // Column 10 is the first one right of the window and must keep its old attribute.
    EXPECT_EQ(attr_at(vga, 5, 10), 0x1F);
    EXPECT_EQ(row_text(vga, 6), std::string(20, 'G'));

    // Rows 10 to 12 move down by one: K goes to row 11, L to row 12, the M of row 12 is lost, and
    // row 10 becomes blank.
    bios.scroll_down(1, 0x07, 10, 0, 12, 79);
    EXPECT_EQ(row_text(vga, 10), "");
    EXPECT_EQ(row_text(vga, 11), std::string(20, 'K'));
    EXPECT_EQ(row_text(vga, 12), std::string(20, 'L'));
    EXPECT_EQ(row_text(vga, 13), std::string(20, 'N'));

    // AL=0 clears the whole window; a window past the screen is cut at its edge.
    bios.scroll_up(0, 0x07, 0, 0, 0xFF, 0xFF);
    for (int r = 0; r < 25; ++r) EXPECT_EQ(row_text(vga, r), "") << r;
    EXPECT_EQ(attr_at(vga, 24, 79), 0x07);
}

TEST(VideoBiosText, TeletypeControlsWrapAndScroll) {
    Vga vga;
    VideoBios bios(vga, AdapterKind::vga);
    const auto type = [&bios](const std::string& s) {
        for (char ch : s) bios.teletype(static_cast<uint8_t>(ch));
    };
    // Backspace only moves the cursor, and the C then overwrites the B. The two bells are counted
    // but take no cell, which is why the cursor stands at column 2 after "xy".
    type("AB\bC\r\nxy\a\a");
    EXPECT_EQ(row_text(vga, 0), "AC");
    EXPECT_EQ(row_text(vga, 1), "xy");
    EXPECT_EQ(bios.bell_count(), 2u);
    uint8_t row = 0, col = 0;
    bios.get_cursor_position(row, col);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 2);
    type("\r\b");  // backspace at column 0 stays
    bios.get_cursor_position(row, col);
    EXPECT_EQ(col, 0);

    // A full line wraps to the next one.
    bios.set_cursor_position(5, 78);
    type("123");
    // row_text keeps the 78 leading blanks, so substr(78) starts at the column where the 1 was
    // typed.
    EXPECT_EQ(row_text(vga, 5).substr(78), "12");
    EXPECT_EQ(row_text(vga, 6), "3");

    // Line feed on the bottom row scrolls the screen up by one.
    put_text(vga, 24, 0, "last  ", 0x1E);
    // After the "!" the cursor is at column 5, a cell that the second trailing blank of "last  "
    // has given the attribute 1Eh.
    bios.set_cursor_position(24, 4);
    type("!\n");
    EXPECT_EQ(row_text(vga, 23), "last!");
    EXPECT_EQ(row_text(vga, 24), "");
    // The new bottom row takes over the attribute 1Eh that was on the screen, not the default 07h.
    EXPECT_EQ(attr_at(vga, 24, 0), 0x1E);
    EXPECT_EQ(row_text(vga, 0), "xy");
    bios.get_cursor_position(row, col);
    EXPECT_EQ(row, 24);
    // Line feed alone keeps the column; only carriage return sets it to 0.
    EXPECT_EQ(col, 5);
}

TEST(VideoBiosText, CursorShapesOfEightLineCellsAreEmulated) {
    struct Case {
        uint8_t start, end, want_start, want_end;
    };
    // The end line depends on the start line too: 07h becomes 0Eh after a start of 06h, but 0Fh
    // after a start of 00h. Bit 5 of the start hides the cursor and passes through, so 26h is 20h
    // + 06h and gives 20h + 0Dh.
    const Case cases[] = {
        {0x06, 0x07, 0x0D, 0x0E},  // the underline cursor
        {0x00, 0x07, 0x00, 0x0F},  // full block
        {0x0D, 0x0E, 0x0D, 0x0E},  // already in 16-line units
        {0x26, 0x07, 0x2D, 0x0E},  // hidden stays hidden
    };
    for (const Case& c : cases) {
        Vga vga;
        VideoBios bios(vga, AdapterKind::vga);
        bios.set_cursor_shape(c.start, c.end);
        EXPECT_EQ(vga.cursor_start(), c.want_start) << int(c.start) << "-" << int(c.end);
        EXPECT_EQ(vga.cursor_end(), c.want_end) << int(c.start) << "-" << int(c.end);
    }
}

TEST(VideoBiosFonts, GraphicsCharacterTableFollowsTheMode) {
    Vga vga;
    VideoBios bios(vga, AdapterKind::vga);
    const std::pair<uint8_t, int> cases[] = {{0x0F, 14}, {0x10, 14}, {0x11, 16}, {0x12, 16}};
    for (const auto& [mode, height] : cases) {
        ASSERT_TRUE(bios.set_mode(mode));
        EXPECT_EQ(bios.char_height(), height);
        EXPECT_EQ(bios.graphics_char_table(),
                  height == 14 ? rom_fonts().font_8x14 : rom_fonts().font_8x16);
    }
    ASSERT_TRUE(bios.set_svga_mode(0x4F02, 0x0102));
    EXPECT_EQ(bios.char_height(), 16);
}

TEST(VideoBiosFonts, RomTablesHoldTheCp437Shapes) {
    struct Font {
        const uint8_t* glyphs;
        int height;
    };
    for (const Font f : {Font{rom_fonts().font_8x14, 14}, Font{rom_fonts().font_8x16, 16}}) {
        // A glyph is one byte for each pixel row, stored in code order: 'A' (65) starts at byte 65
        // * 14 = 910 of the 8x14 table.
        const auto glyph = [&f](int code) { return f.glyphs + code * f.height; };
        const auto lit = [&](int code) {
            int n = 0;
            for (int r = 0; r < f.height; ++r) n += __builtin_popcount(glyph(code)[r]);
            return n;
        };
        EXPECT_EQ(lit(0x00), 0);
        EXPECT_EQ(lit(0x20), 0);
        EXPECT_EQ(lit(0xDB), 8 * f.height);  // full block
        EXPECT_EQ(lit(0xFF), 0);             // no-break space
        for (int code : {0x01, 0x02, 0x03, 0x10, 0x11, 0x18, 0x1A, 0x1B, 0x7F, 0xB0, 0xC4, 0xFE})
            EXPECT_GT(lit(code), 4) << "code " << code << " height " << f.height;
        // The half blocks: lower half lit, upper half dark; left half and right half.
        EXPECT_EQ(glyph(0xDC)[0], 0x00);
        EXPECT_EQ(glyph(0xDC)[f.height - 1], 0xFF);
        // Bit 7 is the leftmost pixel, so the left half block is F0h and the right half block 0Fh.
        EXPECT_EQ(glyph(0xDD)[f.height / 2], 0xF0);
        EXPECT_EQ(glyph(0xDE)[f.height / 2], 0x0F);
        // The box line C4h runs through the whole cell width.
        bool full_row = false;
        // The line's row differs with the cell height, so any row that is fully lit will do.
        for (int r = 0; r < f.height; ++r) full_row = full_row || glyph(0xC4)[r] == 0xFF;
        EXPECT_TRUE(full_row);
        // 10h points right: its widest row has the left edge set, 11h the right.
        EXPECT_TRUE(glyph(0x10)[f.height / 2 - 2] & 0x80);
        // The row is 5 in a 14-line cell and 6 in a 16-line cell. The mask 02h tests the seventh
        // pixel from the left, not the eighth.
        EXPECT_TRUE(glyph(0x11)[f.height / 2 - 2] & 0x02);
        // Letters differ from each other.
        EXPECT_NE(std::memcmp(glyph('A'), glyph('B'), size_t(f.height)), 0);
    }
}

}  // namespace
}  // namespace pc
