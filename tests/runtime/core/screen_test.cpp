/*
 * Runs the screen code against an emulated PC and checks the result at three levels: single
 * pixels, the machine's grid of text cells, and the VGA registers and planes. A Rig supplies the
 * machine, the settings and the io object that the drawing calls take. Colour settings are filled
 * in before start_video, because the palette and the painted areas are made from them during that
 * call, and open_font comes before Chinese text is drawn. Colours given to screen_set_colors stay
 * in force for later calls, so the order within a test matters.
 */
#include "runtime/core/screen.h"

#include "../rig.h"

namespace {

using hxtest::Rig;

TEST(ScreenGeometry, RowsOfEveryType) {
    struct Case {
        int type, columns, pitch, bottom, row1_y, bottom_y, height;
    };
    // Rows start at row * pitch + 1, except the bottom one, which starts at bottom * pitch + 5, or
    // + 8 in type 7. For type 6 that is 24 * 19 + 5 = 461, so its 16 glyph lines end at 476,
    // inside the 480 lines of the mode.
    const Case cases[] = {
        {3, 80, 18, 18, 19, 18 * 18 + 5, 350},  {4, 80, 18, 18, 19, 18 * 18 + 5, 350},
        {5, 80, 19, 24, 20, 24 * 19 + 5, 480},  {6, 80, 19, 24, 20, 24 * 19 + 5, 480},
        {7, 100, 19, 30, 20, 30 * 19 + 8, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Each case gets a fresh Rig, so no mode, palette or pixel carries over from the type
        // before.
        Rig rig({.adapter = pc::AdapterKind::vga});
        rig.start_video(c.type);
        const hx::ScreenGeometry& g = rig.screen.geo;
        EXPECT_EQ(g.columns, c.columns);
        EXPECT_EQ(g.pitch, c.pitch);
        EXPECT_EQ(g.bottom_row, c.bottom);
        EXPECT_EQ(hx::row_y(g, 0), 1);
        EXPECT_EQ(hx::row_y(g, 1), c.row1_y);
        EXPECT_EQ(hx::row_y(g, c.bottom), c.bottom_y);
        // The machine's own cell grid has to agree with the geometry, since the drawing tests look
        // characters up in it by row and column.
        EXPECT_EQ(rig.machine->cells.rows(), c.bottom + 1);
        EXPECT_EQ(rig.machine->cells.cols(), c.columns);
        EXPECT_EQ(rig.machine->cells.row_top(c.bottom), c.bottom_y);
        EXPECT_EQ(pc::mode_geometry(rig.machine->vga.mode()).height_px, c.height);
    }
}

TEST(Palette, DarkBackgroundAndDimmedTable) {
    Rig rig;
    rig.settings.dark_background = 1;
    rig.settings.screen_background = 1;
    rig.settings.input_line_background = 4;
    rig.start_video(6);
    // Darkening moves the three primary colour bits up to the weaker secondary ones, a shift by 3:
    // 0x01 becomes 0x08 and 0x04 becomes 0x20. Colour 2 is no background here and keeps its value.
    EXPECT_EQ(rig.machine->vga.palette_register(1), 0x08);
    EXPECT_EQ(rig.machine->vga.palette_register(4), 0x20);
    EXPECT_EQ(rig.machine->vga.palette_register(2), 0x02);
    EXPECT_EQ(rig.machine->vga.palette_register(15), 0x3F);
    const auto& dimmed = rig.screen.palettes.dimmed;
    EXPECT_EQ(dimmed[0], 0);
    EXPECT_EQ(dimmed[8], 0);
    // The dimmed table is derived from the darkened palette, not from the base one: 0x02 << 3 is
    // 0x10, while entry 1 goes from 0x08 to 0x40.
    EXPECT_EQ(dimmed[2], 0x10);
    EXPECT_EQ(dimmed[1], 0x40);  // already dark, shifted once more

    // One colour for both areas is darkened once.
    hx::SettingsRecord same = rig.settings;
    same.input_line_background = 1;
    EXPECT_EQ(hx::build_palettes(same).normal[1], 0x08);
    same.dark_background = 0;
    EXPECT_EQ(hx::build_palettes(same).normal, hx::base_palette);
}

// The separator lies at bottom_row * pitch + 2, for example 24 * 19 + 2 = 458 in type 6. A bottom
// row placed by the ordinary rule would start at 457 and draw over it, which is why that row
// starts lower.
TEST(Regions, UserAreaSeparatorAndBar) {
    struct Case {
        int type, separator_y, last_y;
    };
    for (const Case c : {Case{3, 326, 349}, Case{6, 458, 479}, Case{7, 572, 599}}) {
        SCOPED_TRACE(c.type);
        Rig rig;
        rig.settings.screen_background = 1;
        rig.settings.separator_color = 7;
        rig.settings.input_line_background = 4;
        rig.start_video(c.type);
        EXPECT_EQ(rig.pixel(5, 0), 1);
        EXPECT_EQ(rig.pixel(5, c.separator_y - 1), 1);
        EXPECT_EQ(rig.pixel(5, c.separator_y), 7);
        EXPECT_EQ(rig.pixel(5, c.separator_y + 1), 4);
        EXPECT_EQ(rig.pixel(5, c.last_y), 4);
    }
}

// Draws a character over a filled cell and checks every pixel of the cell.
TEST(Drawing, CharactersInTwoColourPairs) {
    struct Pair {
        int fg, bg;
    };
    for (Pair p : {Pair{14, 1}, Pair{7, 3}, Pair{0, 15}}) {
        SCOPED_TRACE(testing::Message() << p.fg << " on " << p.bg);
        Rig rig;
        rig.start_video(6);
        rig.open_font();
        const int row = 2, col = 10;
        const int y = hx::row_y(rig.screen.geo, row);
        // The arguments are top line, byte column, height in lines, width in 8-pixel columns and
        // colour. Three columns hold one 16-pixel Chinese character and one 8-pixel ASCII
        // character.
        hx::screen_fill_rect(*rig.io, y, col, 16, 3, p.bg);
        hx::screen_set_colors(*rig.io, p.fg, p.bg);
        hx::screen_draw_chinese(*rig.io, 0xB0, 0xA1, row, col);
        hx::screen_draw_ascii(*rig.io, 'A', row, col + 2);
        const uint8_t* chinese = hx::fetch_chinese_glyph(rig.font, 0xB0, 0xA1);
        const uint8_t* ascii = hx::fetch_ascii_glyph(rig.font, 'A');
        for (int r = 0; r < 16; ++r) {
            for (int x = 0; x < 24; ++x) {
                // Bit 7 is the leftmost pixel. A Chinese glyph has two bytes per line, so x = 9 on
                // line r is bit 6 of byte r * 2 + 1; an ASCII glyph has one byte per line.
                bool set = x < 16 ? (chinese[r * 2 + x / 8] >> (7 - x % 8)) & 1
                                  : (ascii[r] >> (7 - x % 8)) & 1;
                ASSERT_EQ(rig.pixel(col * 8 + x, y + r), set ? p.fg : p.bg)
                    << "row " << r << " x " << x;
            }
        }
        const pc::TextCell& lead = rig.machine->cells.at(row, col);
        EXPECT_EQ(lead.kind, pc::TextCell::Kind::gb_lead);
        EXPECT_EQ(lead.fg, p.fg);
        EXPECT_EQ(lead.bg, p.bg);
        EXPECT_EQ(rig.machine->cells.at(row, col + 2).ch, 'A');
    }
}

TEST(Drawing, TextWrapsAndSplitsBytes) {
    Rig rig;
    rig.start_video(6);
    rig.open_font();
    hx::screen_set_colors(*rig.io, 15, 1);
    const auto& cells = rig.machine->cells;
    using Kind = pc::TextCell::Kind;

    // A Chinese character that would start in the last column moves down.
    hx::screen_draw_text(*rig.io, "ab中", 3, 77);
    EXPECT_EQ(cells.at(3, 78).ch, 'b');
    EXPECT_EQ(cells.at(3, 79).kind, Kind::blank);
    EXPECT_EQ(cells.at(4, 0).kind, Kind::gb_lead);
    // An ASCII character in the last column stays there.
    hx::screen_draw_text(*rig.io, "xyz", 5, 78);
    EXPECT_EQ(cells.at(5, 79).ch, 'y');
    EXPECT_EQ(cells.at(6, 0).ch, 'z');
    // A lead byte before a byte that cannot trail is one ASCII character.
    hx::screen_draw_text(*rig.io, "\xB0 A", 7, 0);
    EXPECT_EQ(cells.at(7, 0).kind, Kind::ascii);
    EXPECT_EQ(cells.at(7, 0).ch, 0xB0);
    EXPECT_EQ(cells.at(7, 1).ch, ' ');
    // A GBK trail byte that looks like ASCII is half of its character, and
    // the letter after it is a letter: 镕 (E946h) then "F".
    hx::screen_draw_text(*rig.io,
                         "\xD6\xEC\xE9\x46"
                         "F",
                         10, 0);
    EXPECT_EQ(cells.at(10, 2).kind, Kind::gb_lead);
    EXPECT_EQ(cells.at(10, 2).ch, 0xE9);
    EXPECT_EQ(cells.at(10, 3).kind, Kind::gb_trail);
    EXPECT_EQ(cells.at(10, 3).ch, 0x46);
    EXPECT_EQ(cells.at(10, 4).kind, Kind::ascii);
    EXPECT_EQ(cells.at(10, 4).ch, 'F');
    // The cells hold GBK bytes but screen_text returns UTF-8, so the expected text is spelled out
    // in UTF-8 bytes.
    EXPECT_EQ(pc::screen_text(cells)[10],
              "\xE6\x9C\xB1\xE9\x95\x95"
              "F");  // 朱镕F
    // The ideographic space as two arrows when the marker mode asks for it.
    rig.settings.space_marker_mode = 3;
    hx::screen_draw_text(*rig.io, "　", 8, 0);
    EXPECT_EQ(cells.at(8, 0).ch, 0x1B);
    EXPECT_EQ(cells.at(8, 1).ch, 0x1A);
    rig.settings.space_marker_mode = 0;
    hx::screen_draw_text(*rig.io, "　", 9, 0);
    EXPECT_EQ(cells.at(9, 0).kind, Kind::gb_lead);
    // Nothing is clipped at the bottom, and nothing lands outside the planes.
    hx::screen_draw_text(*rig.io, "below", 40, 0);
}

TEST(Drawing, BottomRowStartsLower) {
    for (auto [type, offset] : {std::pair{6, 5}, std::pair{3, 5}, std::pair{7, 8}}) {
        SCOPED_TRACE(type);
        Rig rig;
        rig.settings.input_line_background = 0;
        rig.start_video(type);
        const int bottom = rig.screen.geo.bottom_row;
        hx::screen_clear_rows(*rig.io, bottom, bottom);
        hx::screen_set_colors(*rig.io, 15, 0);
        hx::screen_draw_ascii(*rig.io, 0xDB, bottom, 0);  // the full block
        const int top = bottom * rig.screen.geo.pitch;
        EXPECT_EQ(rig.pixel(0, top + offset - 1), 0);
        EXPECT_EQ(rig.pixel(0, top + offset + 15), 15);
        EXPECT_EQ(rig.pixel(0, top + offset + 16), 0);
    }
}

TEST(Fill, NegativeHeightTouchesOnlyTheColoursPlanes) {
    Rig rig;
    rig.start_video(6);
    hx::screen_fill_rect(*rig.io, 10, 2, 4, 3, 6);
    hx::screen_fill_rect(*rig.io, 11, 3, -2, 4, 9);
    EXPECT_EQ(rig.pixel(2 * 8, 11), 6);
    EXPECT_EQ(rig.pixel(3 * 8, 11), 6 | 9);
    EXPECT_EQ(rig.pixel(6 * 8, 12), 9 | rig.settings.screen_background);
    EXPECT_EQ(rig.pixel(3 * 8, 13), 6);
    // With a positive height the same colour replaces all four planes, so the 6 underneath is
    // gone.
    hx::screen_fill_rect(*rig.io, 11, 3, 2, 1, 9);
    EXPECT_EQ(rig.pixel(3 * 8, 11), 9);
}

TEST(Lines, PixelsEndsAndRegisters) {
    Rig rig;
    rig.settings.screen_background = 0;
    rig.start_video(6);
    auto row_pixels = [&](int y, int from, int to) {
        std::string s;
        // One digit per pixel, modulo 10: colours 10 to 15 would look like 0 to 5, so the lines
        // here use colours below 10.
        for (int x = from; x <= to; ++x) s += static_cast<char>('0' + rig.pixel(x, y) % 10);
        return s;
    };
    // Pixels 5 to 19 need a partial byte at each end and a full one between; the next line, 10 to
    // 12, starts and ends inside a single byte.
    hx::screen_hline(*rig.io, 20, 5, 19, 3);
    EXPECT_EQ(row_pixels(20, 0, 23), "000003333333333333330000");
    hx::screen_hline(*rig.io, 21, 10, 12, 2);
    EXPECT_EQ(row_pixels(21, 8, 15), "00222000");
    // A line whose last pixel lies before its first is one pixel.
    hx::screen_hline(*rig.io, 22, 9, 4, 5);
    EXPECT_EQ(row_pixels(22, 0, 15), "0000000005000000");
    // The arguments are first line, last line, x and colour, with both end lines included.
    hx::screen_vline(*rig.io, 30, 33, 13, 7);
    for (int y = 29; y <= 34; ++y)
        EXPECT_EQ(row_pixels(y, 8, 15), y >= 30 && y <= 33 ? "00000700" : "00000000");
    // Lines leave plain writes as they found them.
    auto& vga = rig.machine->vga;
    // Bit mask 0xFF, set/reset off and all planes enabled are what later byte writes rely on. A
    // narrowed mask left behind would drop pixels from the next glyph.
    EXPECT_EQ(vga.graphics_register(8), 0xFF);
    EXPECT_EQ(vga.graphics_register(1), 0x00);
    EXPECT_EQ(vga.map_mask(), 0x0F);
}

TEST(Cursor, SizeColourAndPlace) {
    for (auto [type, rows] : {std::pair{3, 1}, std::pair{6, 2}}) {
        SCOPED_TRACE(type);
        Rig rig;
        rig.settings.cursor_color = 14;
        rig.start_video(type);
        const int y = hx::row_y(rig.screen.geo, 4) + 16;
        hx::screen_set_colors(*rig.io, 15, 1);
        hx::cursor_move(*rig.io, 4, 7);
        hx::cursor_show(*rig.io, true);
        EXPECT_EQ(rig.pixel(7 * 8, y), 14);
        EXPECT_EQ(rig.pixel(7 * 8 + 7, y + rows - 1), 14);
        EXPECT_EQ(rig.pixel(7 * 8, y + rows), 1);
        EXPECT_TRUE(rig.machine->cells.cursor_visible());
        // Moving a shown cursor erases it in the background.
        hx::cursor_move(*rig.io, 5, 0);
        EXPECT_EQ(rig.pixel(7 * 8, y), 1);
        EXPECT_EQ(rig.machine->cells.cursor_row(), 5);
        // This blink hides the cursor, which shows that the move above left it switched on at its
        // new place.
        hx::cursor_blink(*rig.io);
        EXPECT_FALSE(rig.machine->cells.cursor_visible());
        // On a light background the cursor colour is mixed with it.
        hx::screen_set_colors(*rig.io, 0, 11);
        hx::cursor_show(*rig.io, true);
        // 14 ^ 11 is 5. On the dark background 1 above, the plain colour 14 was expected instead
        // of 14 ^ 1 = 15.
        EXPECT_EQ(rig.pixel(0, hx::row_y(rig.screen.geo, 5) + 16), 14 ^ 11);
    }
}

TEST(Mono, MapMaskStaysAtAllPlanes) {
    Rig rig({.adapter = pc::AdapterKind::vga});
    rig.start_video(5);
    rig.open_font();
    hx::screen_set_colors(*rig.io, 15, 1);
    hx::screen_fill_rect(*rig.io, 20, 0, 16, 4, 1);
    hx::screen_draw_text(*rig.io, "中A", 1, 0);
    EXPECT_EQ(rig.machine->vga.map_mask(), 0x0F);
    const uint8_t* g = hx::fetch_chinese_glyph(rig.font, 0xD6, 0xD0);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(rig.machine->vga.plane(p)[20 * 80], g[0]);
}

}  // namespace

namespace {

// EXPECT_EXIT runs the statement in a child process, so ending the program there does not end the
// test run.
TEST(SetModeDeathTest, MissingAscii16EndsWithCodeZero) {
    hxtest::Rig rig;  // no ascii.16 in its directory
    EXPECT_EXIT(hx::screen_set_mode(*rig.io, 7, rig.sources), testing::ExitedWithCode(0), "");
}

// A mode the adapter cannot show is reported by returning false, and video_type stays 3. Supplying
// an SVGA mode number does not make type 7 acceptable on an EGA.
TEST(SetMode, RefusedModeChangesNothing) {
    hxtest::Rig rig({.adapter = pc::AdapterKind::ega});
    EXPECT_FALSE(hx::screen_set_mode(*rig.io, 6, rig.sources));
    EXPECT_EQ(rig.screen.video_type, 3);
    rig.settings.svga_mode_ax.set(0x1234);
    EXPECT_FALSE(hx::screen_set_mode(*rig.io, 7, rig.sources));
}

}  // namespace
