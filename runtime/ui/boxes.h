// The small screen pieces every screen is built from: text placed over its own
// background, filled text rows, framed panels and three-dimensional push buttons.
#pragma once

#include "runtime/core/screen.h"

namespace hx {

// Sets the colours, fills one column per byte of the text over one line pitch
// from pixel row row x pitch with the background, and draws the text there.
void place_text(Display& d, const char* text, int row, int col, int fg, int bg);
// Fills a text row from a column over `width` columns (a negative colour means
// screen_background).
void fill_text_row(Display& d, int row, int col, int width, int color);
// A rectangle in colour |k| with a white frame one pixel inside its edges, or
// a black one when k is negative.
void framed_panel(Display& d, int y, int col, int height, int width, int color);
// Draws again, face and frame, the part of that panel that lies in pixel rows
// [part_y, part_y + part_height) and columns [part_col, part_col + part_width):
// for putting a panel back where something was drawn over it.
void framed_panel_part(Display& d, int y, int col, int height, int width, int color, int part_y,
                       int part_height, int part_col, int part_width);
// A push button around text row `row`, `width` columns from `col`, raised or
// sunk, highlighted (the focus) or plain; a null or empty caption leaves the
// face as it is.
void push_button(Display& d, const char* caption, int row, int col, int width, bool raised,
                 bool highlighted);

}  // namespace hx
