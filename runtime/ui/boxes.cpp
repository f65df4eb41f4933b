#include "runtime/ui/boxes.h"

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

void store(Display& d, int y, int col, uint8_t value) {
    const ScreenGeometry& geo = d.screen.geo;
    if (y < 0 || col < 0 || col >= geo.columns) return;
    if ((y + 1) * geo.columns > static_cast<int>(pc::Vga::plane_size)) return;
    d.pc.vga.write(static_cast<uint32_t>(y * geo.columns + col), value);
}

}  // namespace

void place_text(Display& d, const char* text, int row, int col, int fg, int bg) {
    screen_set_colors(d, fg, bg);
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
    const int k = std::abs(color) & 0x0F;
    screen_fill_rect(d, y, col, height, width, k);
    if (height < 3 || width < 1) return;
    const int top = y + 1;
    const int bottom = y + height - 2;
    const int last = col + width - 1;
    if (color >= 0) {
        // White: the planes the face lacks are set where the frame runs.
        screen_map_mask(d, static_cast<uint8_t>(k ^ 0x0F));
        for (int py = top; py <= bottom; ++py) {
            if (py == top || py == bottom) {
                for (int c = col; c <= last; ++c) store(d, py, c, 0xFF);
            } else if (col == last) {
                store(d, py, col, 0xC3);
            } else {
                store(d, py, col, 0xC0);
                store(d, py, last, 0x03);
            }
        }
    } else {
        // Black: the face's own planes are cleared where the frame runs.
        screen_map_mask(d, static_cast<uint8_t>(k));
        for (int py = top; py <= bottom; ++py) {
            if (py == top || py == bottom) {
                for (int c = col; c <= last; ++c) store(d, py, c, 0x00);
            } else if (col == last) {
                store(d, py, col, 0x99);
            } else {
                store(d, py, col, 0x9F);
                store(d, py, last, 0xF9);
            }
        }
    }
}

void push_button(Display& d, const char* caption, int row, int col, int width, bool raised,
                 bool highlighted) {
    const int pitch = d.screen.geo.pitch;
    const int f = row * pitch;
    const int x0 = 8 * col;
    const int x1 = 8 * (col + width);
    const int top_left = raised ? light : dark;
    const int bottom_right = raised ? dark : light;

    if (caption && *caption) {
        screen_fill_rect(d, f - 3, col, pitch + 8, width, face);
        const int length = static_cast<int>(std::strlen(caption));
        screen_set_colors(d, highlighted && raised ? focus : black, face);
        screen_draw_text(d, caption, row, col + (width - length) / 2);
    }
    // Outer black rectangle.
    screen_hline(d, f - 6, x0 + 1, x1 - 1, black);
    screen_hline(d, f + 23, x0 + 1, x1 - 1, black);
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
