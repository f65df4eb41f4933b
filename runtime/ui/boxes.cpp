/*
 * Draws directly on the planar screen at text-grid positions: a text row times the line pitch
 * gives a pixel row, and one column is eight pixels wide. Text strips and button faces go through
 * the shared screen routines, while panel frames are written as bytes behind a plane mask that is
 * set once for each drawn part. Later drawing covers earlier drawing, so the background fill comes
 * first and the lines or the text follow.
 */
#include "runtime/ui/boxes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/machine.h"

namespace hx {

namespace {

constexpr int light = 15;
constexpr int dark = 8;
constexpr int black = 0;
constexpr int face = 7;
constexpr int focus = 1;

// Writes one byte, eight pixels, to the planes the current map mask selects, so the mask must be
// set first. Positions outside the columns or above the screen are dropped, as is a row that does
// not fit whole into the plane; without the column check a byte past the right edge would land in
// the next row.
void store(Display& d, int y, int col, uint8_t value) {
    const ScreenGeometry& geo = d.screen.geo;
    if (y < 0 || col < 0 || col >= geo.columns) return;
    if ((y + 1) * geo.columns > static_cast<int>(pc::Vga::plane_size)) return;
    d.pc.vga.write(static_cast<uint32_t>(y * geo.columns + col), value);
}

}  // namespace

void place_text(Display& d, const char* text, int row, int col, int fg, int bg) {
    screen_set_colors(d, fg, bg);
    // The strip is measured in bytes, so a two-byte GB2312 character gets two columns; a null text
    // gives width 0.
    const int width = text ? static_cast<int>(std::strlen(text)) : 0;
    const int pitch = d.screen.geo.pitch;
    screen_fill_rect(d, row * pitch, col, pitch, width, d.screen.bg);
    screen_draw_text(d, text, row, col);
}

void fill_text_row(Display& d, int row, int col, int width, int color) {
    if (color < 0) color = d.settings.screen_background;
    const int pitch = d.screen.geo.pitch;
    screen_fill_rect(d, row * pitch, col, pitch, width, color);
}

void framed_panel(Display& d, int y, int col, int height, int width, int color) {
    framed_panel_part(d, y, col, height, width, color, y, height, col, width);
}

void framed_panel_part(Display& d, int y, int col, int height, int width, int color, int part_y,
                       int part_height, int part_col, int part_width) {
    // Both rectangles are half-open, so their overlap runs from the larger start to the smaller
    // end: a panel at row 10 of height 20 and a part at row 25 of height 10 share rows 25 to 29.
    const int y0 = std::max(y, part_y);
    const int y_end = std::min(y + height, part_y + part_height);
    const int c0 = std::max(col, part_col);
    const int c_end = std::min(col + width, part_col + part_width);
    if (y0 >= y_end || c0 >= c_end) return;
    const int k = std::abs(color) & 0x0F;
    screen_fill_rect(d, y0, c0, y_end - y0, c_end - c0, k);
    if (height < 3 || width < 1) return;
    // The frame is placed by the whole panel and not by the part, so a repaired piece joins the
    // frame already on the screen. At height 3 the top and bottom lines are the same row.
    const int top = y + 1;
    const int bottom = y + height - 2;
    const int last = col + width - 1;
    // White: the planes the face lacks are set where the frame runs. Black: the
    // face's own planes are cleared there. Bytes for a row of the frame, the
    // left and right columns, and a panel one column wide.
    const bool white = color >= 0;
    // Colour 7 gives mask 7 ^ 15 = 8, and setting that plane turns 7 into 15. Colour -7 gives mask
    // 7, and clearing those planes leaves 0. Colour 0 counts as white.
    screen_map_mask(d, static_cast<uint8_t>(white ? k ^ 0x0F : k));
    const uint8_t line = white ? 0xFF : 0x00;
    // The side bytes keep the rest of their column in the face colour: 0xC0 sets the two leftmost
    // pixels, 0x9F clears the second and third. A single column needs both sides in one byte: 0xC0
    // | 0x03 = 0xC3, and 0x9F & 0xF9 = 0x99.
    const uint8_t left = white ? 0xC0 : 0x9F;
    const uint8_t right = white ? 0x03 : 0xF9;
    const uint8_t both = white ? 0xC3 : 0x99;
    const bool left_in = col >= c0 && col < c_end;
    const bool right_in = last >= c0 && last < c_end;
    for (int py = std::max(top, y0); py <= bottom && py < y_end; ++py) {
        if (py == top || py == bottom) {
            for (int c = c0; c < c_end; ++c) store(d, py, c, line);
        } else if (col == last) {
            if (left_in) store(d, py, col, both);
        } else {
            if (left_in) store(d, py, col, left);
            if (right_in) store(d, py, last, right);
        }
    }
}

// The button reaches beyond its text row, from 6 pixel rows above the row's top to 23 below it,
// and its right edge lies on the first pixel after its last column. Neighbouring items must leave
// that room.
void push_button(Display& d, const char* caption, int row, int col, int width, bool raised,
                 bool highlighted) {
    const int pitch = d.screen.geo.pitch;
    const int f = row * pitch;
    const int x0 = 8 * col;
    const int x1 = 8 * (col + width);
    const int top_left = raised ? light : dark;
    const int bottom_right = raised ? dark : light;

    if (caption && *caption) {
        // The fill covers whole columns, border pixels included, so it has to come before the
        // lines.
        screen_fill_rect(d, f - 3, col, pitch + 8, width, face);
        const int length = static_cast<int>(std::strlen(caption));
        screen_set_colors(d, highlighted && raised ? focus : black, face);
        // An odd remainder goes to the right: width 9 and length 4 leave 2 columns before the
        // caption and 3 after it.
        screen_draw_text(d, caption, row, col + (width - length) / 2);
    }
    // Outer black rectangle.
    screen_hline(d, f - 6, x0 + 1, x1 - 1, black);
    screen_hline(d, f + 23, x0 + 1, x1 - 1, black);
    // The sides start one row inside the top and bottom lines, which leaves the four corner pixels
    // undrawn.
    screen_vline(d, f - 5, f + 22, x0, black);
    screen_vline(d, f - 5, f + 22, x1, black);
    // First bevel.
    screen_hline(d, f - 4, x0 + 2, x1 - 3, top_left);
    screen_vline(d, f - 3, f + 20, x0 + 2, top_left);
    screen_hline(d, f + 21, x0 + 2, x1 - 2, bottom_right);
    screen_vline(d, f - 4, f + 21, x1 - 2, bottom_right);
    if (highlighted) {
        // A second black rectangle and a second bevel one pixel further in.
        screen_hline(d, f - 5, x0 + 1, x1 - 2, black);
        screen_hline(d, f + 22, x0 + 1, x1 - 1, black);
        screen_vline(d, f - 4, f + 21, x0 + 1, black);
        screen_vline(d, f - 5, f + 22, x1 - 1, black);
        screen_hline(d, f - 3, x0 + 3, x1 - 4, top_left);
        screen_vline(d, f - 2, f + 19, x0 + 3, top_left);
        screen_hline(d, f + 20, x0 + 3, x1 - 3, bottom_right);
        screen_vline(d, f - 3, f + 19, x1 - 3, bottom_right);
        if (raised) {
            screen_hline(d, f - 1, x0 + 6, x1 - 6, focus);
            screen_hline(d, f + 18, x0 + 6, x1 - 6, focus);
            screen_vline(d, f, f + 17, x0 + 5, focus);
            screen_vline(d, f, f + 17, x1 - 5, focus);
        }
    } else {
        // The second bevel one pixel further out, and the inner lines of the
        // highlighted look painted over with the face.
        screen_hline(d, f - 5, x0 + 1, x1 - 2, top_left);
        // This bevel uses the same rows and columns as the second black rectangle of the
        // highlighted look, so each replaces the other in place.
        screen_vline(d, f - 4, f + 21, x0 + 1, top_left);
        screen_hline(d, f + 22, x0 + 1, x1 - 1, bottom_right);
        screen_vline(d, f - 5, f + 22, x1 - 1, bottom_right);
        screen_hline(d, f - 3, x0 + 3, x1 - 4, face);
        screen_vline(d, f - 2, f + 19, x0 + 3, face);
        screen_hline(d, f + 20, x0 + 3, x1 - 3, face);
        screen_vline(d, f - 3, f + 19, x1 - 3, face);
    }
}

}  // namespace hx
