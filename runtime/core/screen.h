// The 16-colour planar graphics screen: mode and geometry of the five video
// types, the screen regions, the palette, colours, text drawing with its
// wrapping, the text cursor, filled rectangles and lines. Everything drawn is
// also recorded in the machine's text-cell record.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "runtime/core/font.h"
#include "settings/settings_record.h"

namespace pc {
class Machine;
}

namespace hx {

// One row of the geometry table.
struct ScreenGeometry {
    int video_type;     // 3-7
    uint8_t bios_mode;  // AL of the mode set (type 7: the Super VGA call)
    bool mono;          // types 4 and 5: the map mask is never changed
    int width_px;
    int height_px;
    int columns;             // bytes per pixel row = text columns
    int pitch;               // pixel rows per text row
    int bottom_row;          // the input bar's row
    int bottom_offset;       // pixel rows below the pitch boundary on the bottom row
    int ascii_rows;          // rows of the ASCII glyphs in the font used
    int message_col_offset;  // added by callers that centre fixed messages
    int cursor_rows;         // height of the text cursor
    int bar_rows;            // pixel rows of the input-bar area under the separator
};
// The geometry of a video type (3 for anything outside 3-7).
const ScreenGeometry& screen_geometry(int video_type);

// Pixel row of text row r: r x pitch, plus the bottom-row offset on the bottom
// row and 1 on every other row.
int row_y(const ScreenGeometry& geo, int row);

// The palette as the runtime ships it: one 6-bit EGA value per colour (the last
// is written as FFh; the register keeps its low 6 bits).
inline constexpr std::array<uint8_t, 16> base_palette = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x38, 0x09, 0x12, 0x1B, 0x24, 0x2D, 0x36, 0xFF};

// The loaded palette and the dimmed one the screen saver shows, from the
// settings (dark_background, screen_background, input_line_background).
struct Palettes {
    std::array<uint8_t, 16> normal;
    std::array<uint8_t, 16> dimmed;
};
Palettes build_palettes(const SettingsRecord& settings);

struct ScreenState {
    ScreenGeometry geo = screen_geometry(3);
    int video_type = 3;
    // The adapter found at start-up: 6 for VGA with a colour display, else 3.
    int detected_adapter = 3;

    // Colour state.
    uint8_t fg = 15;
    uint8_t bg = 0;
    uint8_t fg_only = 0;      // planes of the foreground only
    uint8_t bg_only = 0;      // planes of the background only
    uint8_t map_mask = 0x0F;  // the last map mask written
    bool colour_active = false;

    Palettes palettes{};

    // Text cursor.
    int cursor_row = -1;  // -1: no place yet
    int cursor_col = 0;
    bool cursor_shown = false;
};

// What the drawing routines work on: the machine, the settings and the state.
struct Display {
    pc::Machine& pc;
    SettingsRecord& settings;
    FontState& font;
    ScreenState& screen;
};

// Sets the graphics mode of a video type with its geometry, takes its ASCII
// font (type 7: ascii.16 through `sources`; when that is missing, prints
// "Ascii font file does not exist: %s\n" and ends the process with code 0) and
// sets the row geometry of the text-cell record. False when the card refuses
// the mode.
bool screen_set_mode(Display& d, int video_type, const FontSources& sources);
// Start video without the mouse: mode, palette (colour types), screen regions.
// The start-up resets the mouse right after.
bool screen_start_video(Display& d, int video_type, const FontSources& sources);
// Text mode 3 (shutdown, fatal messages).
void screen_text_mode(Display& d);
// Loads 16 palette values into the palette registers.
void screen_load_palette(Display& d, const std::array<uint8_t, 16>& palette);
// Paints the user area, the separator line and the input-bar area.
void screen_paint_regions(Display& d);

// Writes the sequencer map mask when it differs from the last one written.
void screen_map_mask(Display& d, uint8_t mask);

// Foreground and background; a negative background means screen_background.
void screen_set_colors(Display& d, int fg, int bg);
// The row's default background (input_line_background on the bottom row,
// screen_background elsewhere) under `color`; inverse swaps the two.
void screen_set_default_colors(Display& d, int color, bool inverse, int row);

// Draws one character at a cell in the current colours (the cells must hold
// the background already).
void screen_draw_ascii(Display& d, uint8_t ch, int row, int col);
void screen_draw_chinese(Display& d, uint8_t first, uint8_t second, int row, int col);
// Draws a zero-terminated string from a cell on, wrapping to column 0 of the
// next row; nothing is clipped at the bottom.
void screen_draw_text(Display& d, const char* text, int row, int col);

// Text cursor.
void cursor_move(Display& d, int row, int col);
void cursor_show(Display& d, bool on);
void cursor_blink(Display& d);

// Rectangle of `height` pixel rows from pixel row y and `width` columns from
// column col in colour k; a negative height fills |height| rows only in the
// colour's planes and leaves the others as they are.
void screen_fill_rect(Display& d, int y, int col, int height, int width, int color);
// Fills whole text rows with input_line_background.
void screen_clear_rows(Display& d, int first, int last);
// Lines to the pixel, through set/reset and the bit mask. A horizontal line
// whose last pixel lies before its first is one pixel.
void screen_hline(Display& d, int y, int x_first, int x_last, int color);
void screen_vline(Display& d, int y_first, int y_last, int x, int color);

// Clears the bottom row and shows a text at its column 0 in `color` on the
// bar's background (messages and the help lines).
void screen_show_on_bar(Display& d, const char* text, int color);

}  // namespace hx
