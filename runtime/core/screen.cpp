/*
 * Draws text, the cursor, rectangles and lines into the planes of a 16-colour VGA screen and keeps
 * a text-cell record in step with text and fills; the line routines leave that record alone. A
 * mode has to be set first, as it supplies the geometry that the rest computes with. In colour,
 * glyph drawing relies on the background being in place, so fills go before text. The last map
 * mask is remembered in the state, so it must be changed through screen_map_mask. The line
 * routines borrow the set/reset and bit mask registers and put them back before returning.
 */
#include "runtime/core/screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/gbk.h"
#include "platform/machine.h"
#include "platform/vga_registers.h"

namespace hx {

namespace {

using namespace pc::vga_reg;

// The first entry is also the fallback of screen_geometry, so type 3 has to stay on top. Its
// regions add up to the height: 18 x 18 + 2 = 326 rows of user area, 1 of separator and 23 of bar
// make 350.
constexpr ScreenGeometry geometries[] = {
    // type mode  mono  width height cols pitch bottom off ascii msg cursor bar
    {3, 0x10, false, 640, 350, 80, 18, 18, 5, 14, 0, 1, 18 + 5},
    {4, 0x0F, true, 640, 350, 80, 18, 18, 5, 14, 0, 1, 18 + 5},
    {5, 0x11, true, 640, 480, 80, 19, 24, 5, 16, 0, 2, 19 + 2},
    {6, 0x12, false, 640, 480, 80, 19, 24, 5, 16, 0, 2, 19 + 2},
    {7, 0x6A, false, 800, 600, 100, 19, 30, 8, 16, 10, 2, 19 + 11},
};

void gc_write(pc::Machine& m, uint8_t index, uint8_t value) {
    m.out(gc_index_port, index);
    m.out(gc_data_port, value);
}

// Bytes of the frame buffer a drawing may touch: whole pixel rows that lie in
// the 64 KB plane, so nothing drawn below the screen wraps round to the top.
bool row_in_plane(const ScreenGeometry& geo, int y) {
    return y >= 0 && (y + 1) * geo.columns <= static_cast<int>(pc::Vga::plane_size);
}

uint32_t byte_at(const ScreenGeometry& geo, int y, int col) {
    return static_cast<uint32_t>(y * geo.columns + col);
}

// Stores one value over a run of columns on consecutive pixel rows.
void store_rows(pc::Machine& m, const ScreenGeometry& geo, int y, int rows, int col, int width,
                uint8_t value) {
    if (width <= 0 || col >= geo.columns) return;
    if (col < 0) {
        // Cuts off the part left of column 0: column -2 with width 5 becomes column 0 with width
        // 3.
        width += col;
        col = 0;
    }
    width = std::min(width, geo.columns - col);
    if (width <= 0) return;
    // The rows that lie in the plane are one run (rows below the screen that
    // would wrap round are left out).
    const int first = std::max(y, 0);
    // With 80 columns the last whole row in the plane is 65536 / 80 - 1 = 818.
    const int last =
        std::min(y + rows - 1, static_cast<int>(pc::Vga::plane_size) / geo.columns - 1);
    if (last < first) return;
    if (width == geo.columns) {
        // Whole rows: one string store for the rectangle.
        m.vga.fill(byte_at(geo, first, 0), static_cast<uint32_t>((last - first + 1) * geo.columns),
                   value);
        return;
    }
    m.vga.fill_block(byte_at(geo, first, col), static_cast<uint32_t>(geo.columns),
                     static_cast<uint32_t>(width), last - first + 1, value);
}

// Blanks the recorded cells whose 16 glyph rows a fill covered.
void blank_cells(Display& d, int y, int rows, int col, int width, uint8_t bg) {
    const ScreenGeometry& geo = d.screen.geo;
    pc::TextCells& cells = d.pc.cells;
    for (int r = 0; r <= geo.bottom_row; ++r) {
        int top = row_y(geo, r);
        // A text row covered only in part keeps its record, as some of its glyphs may still show.
        if (top < y || top + 16 > y + rows) continue;
        const int first = std::max(col, 0);
        const int end = std::min(col + width, geo.columns);
        if (first < end) cells.blank_run(r, first, end - first, bg);
    }
}

uint8_t low_nibble(int v) { return static_cast<uint8_t>(v & 0x0F); }

void record_cursor(Display& d) {
    if (d.screen.cursor_row >= 0)
        d.pc.cells.set_cursor(d.screen.cursor_row, d.screen.cursor_col, d.screen.cursor_shown);
}

// Draws the cursor line under a cell in a colour.
void draw_cursor_line(Display& d, int row, int col, uint8_t color) {
    const ScreenGeometry& geo = d.screen.geo;
    int y = row_y(geo, row) + 16;
    // All planes are cleared first, so the second store leaves exactly `color` and no bits of what
    // lay there. In the monochrome types the mask stays at all planes: colour 0 ends black here,
    // any other colour white.
    screen_map_mask(d, 0x0F);
    store_rows(d.pc, geo, y, geo.cursor_rows, col, 1, 0x00);
    if (color == 0) return;  // an empty map mask writes nothing
    screen_map_mask(d, color);
    store_rows(d.pc, geo, y, geo.cursor_rows, col, 1, 0xFF);
}

uint8_t cursor_show_color(const Display& d) {
    uint8_t color = d.settings.cursor_color;
    // On a light background the plain cursor colour could vanish.
    if (d.screen.bg > 9) color = static_cast<uint8_t>(color ^ d.screen.bg);
    return low_nibble(color);
}

// Writes glyph rows (one or two bytes a row) at a cell with the colour passes.
void put_glyph(Display& d, const uint8_t* glyph, int bytes_per_row, int row, int col) {
    const ScreenGeometry& geo = d.screen.geo;
    // A glyph that does not fit the row whole is dropped, not cut.
    if (col < 0 || col + bytes_per_row > geo.columns) return;
    int y = row_y(geo, row);
    const auto stride = static_cast<uint32_t>(geo.columns);
    std::array<uint8_t, 32> inverse{};
    auto pass = [&](bool invert) {
        const uint8_t* rows = glyph;
        if (invert) {
            for (int i = 0; i < 16 * bytes_per_row; ++i)
                inverse[static_cast<size_t>(i)] = static_cast<uint8_t>(~glyph[i]);
            rows = inverse.data();
        }
        if (row_in_plane(geo, y) && row_in_plane(geo, y + 15)) {
            d.pc.vga.write_block(byte_at(geo, y, col), stride, rows, bytes_per_row, 16);
            return;
        }
        // At the edges of the plane the rows are tested one by one, and those outside are left
        // out.
        for (int r = 0; r < 16; ++r)
            if (row_in_plane(geo, y + r))
                d.pc.vga.write_block(byte_at(geo, y + r, col), stride, rows + r * bytes_per_row,
                                     bytes_per_row, 1);
    };
    // With foreground 12 on background 10, the plane of value 8 is in both and stays as it is,
    // plane 4 takes the glyph and plane 2 its inverse: dots become 8 + 4, the rest 8 + 2. Equal
    // colours leave both masks 0 and draw nothing.
    if (d.screen.colour_active && !geo.mono) {
        // Planes of both colours keep the background fill; the others get the
        // glyph or its inverse.
        if (d.screen.fg_only) {
            screen_map_mask(d, d.screen.fg_only);
            pass(false);
        }
        if (d.screen.bg_only) {
            screen_map_mask(d, d.screen.bg_only);
            pass(true);
        }
    } else {
        // Here the glyph bytes go as they are to the planes of the current mask and replace the
        // background too.
        pass(false);
    }
}

}  // namespace

const ScreenGeometry& screen_geometry(int video_type) {
    for (const ScreenGeometry& g : geometries)
        if (g.video_type == video_type) return g;
    return geometries[0];
}

int row_y(const ScreenGeometry& geo, int row) {
    return row * geo.pitch + (row == geo.bottom_row ? geo.bottom_offset : 1);
}

Palettes build_palettes(const SettingsRecord& settings) {
    Palettes p{base_palette, {}};
    if (settings.dark_background) {
        // The primary red, green and blue bits become the secondary ones: a
        // dark shade of the same colour.
        uint8_t bar = low_nibble(settings.input_line_background);
        uint8_t screen = low_nibble(settings.screen_background);
        p.normal[bar] = static_cast<uint8_t>(p.normal[bar] << 3);
        // Shifting the same entry twice would lose its colour: 04h becomes 20h, then 100h, which
        // is cut to 0.
        if (screen != bar) p.normal[screen] = static_cast<uint8_t>(p.normal[screen] << 3);
    }
    for (size_t i = 0; i < 16; ++i) p.dimmed[i] = static_cast<uint8_t>(p.normal[i] << 3);
    p.dimmed[0] = 0;
    p.dimmed[8] = 0;
    return p;
}

// A mask written to the port by any other route would leave map_mask out of date, and a write that
// is needed could then be skipped.
void screen_map_mask(Display& d, uint8_t mask) {
    mask = low_nibble(mask);
    if (d.screen.geo.mono || mask == d.screen.map_mask) return;
    d.pc.out(seq_index_port, seq_map_mask);
    d.pc.out(seq_data_port, mask);
    d.screen.map_mask = mask;
}

bool screen_set_mode(Display& d, int video_type, const FontSources& sources) {
    const ScreenGeometry& geo = screen_geometry(video_type);
    bool ok = video_type == 7 ? d.pc.video.set_svga_mode(d.settings.svga_mode_ax.get(),
                                                         d.settings.svga_mode_bx.get())
                              : d.pc.video.set_mode(geo.bios_mode);
    // The state is still untouched here, so a refused mode leaves the old geometry in force.
    if (!ok) return false;
    d.screen.geo = geo;
    d.screen.video_type = geo.video_type;
    // A mode set enables all four planes again, and the remembered mask has to agree with that.
    d.screen.map_mask = 0x0F;
    // The new screen shows no cursor, so the next cursor_move must not try to erase one.
    d.screen.cursor_row = -1;
    d.screen.cursor_shown = false;
    if (video_type == 7) {
        std::string tried;
        if (!font_load_ascii16(d.font, d.pc.dos, sources, tried)) {
            // The path tried may be as long as a host path: no fixed buffer.
            const std::string message = "Ascii font file does not exist: " + tried + "\n";
            d.pc.console.write(message.c_str());
            d.pc.exit(0);
        }
    } else {
        font_use_bios_ascii(d.font, d.pc.video);
    }
    d.pc.cells.resize(geo.bottom_row + 1, geo.columns);
    // The tops come from row_y, the same rule that drawing and blank_cells use, so the record and
    // the pixels agree.
    for (int r = 0; r <= geo.bottom_row; ++r) d.pc.cells.set_row_top(r, row_y(geo, r));
    d.pc.cells.set_cursor(0, 0, false);
    return true;
}

void screen_load_palette(Display& d, const std::array<uint8_t, 16>& palette) {
    for (uint8_t i = 0; i < 16; ++i) d.pc.video.set_palette_register(i, palette[i]);
}

void screen_paint_regions(Display& d) {
    const ScreenGeometry& geo = d.screen.geo;
    int user_rows = geo.bottom_row * geo.pitch + 2;
    if (!geo.mono) screen_fill_rect(d, 0, 0, user_rows, geo.columns, d.settings.screen_background);
    screen_fill_rect(d, user_rows, 0, 1, geo.columns, d.settings.separator_color);
    if (!geo.mono)
        screen_fill_rect(d, user_rows + 1, 0, geo.bar_rows, geo.columns,
                         d.settings.input_line_background);
}

bool screen_start_video(Display& d, int video_type, const FontSources& sources) {
    if (!screen_set_mode(d, video_type, sources)) return false;
    d.screen.palettes = build_palettes(d.settings);
    if (!d.screen.geo.mono) screen_load_palette(d, d.screen.palettes.normal);
    screen_paint_regions(d);
    return true;
}

void screen_text_mode(Display& d) {
    d.pc.video.set_mode(0x03);
    // geo and map_mask keep the values of the graphics mode, so screen_set_mode has to run again
    // before anything is drawn.
    d.screen.colour_active = false;
}

void screen_set_colors(Display& d, int fg, int bg) {
    // Replaced before the cut to four bits, which would turn -1 into 15.
    if (bg < 0) bg = d.settings.screen_background;
    ScreenState& s = d.screen;
    s.fg = low_nibble(fg);
    s.bg = low_nibble(bg);
    s.fg_only = static_cast<uint8_t>(s.fg & ~s.bg & 0x0F);
    s.bg_only = static_cast<uint8_t>(s.bg & ~s.fg & 0x0F);
    s.colour_active = true;
}

void screen_set_default_colors(Display& d, int color, bool inverse, int row) {
    int bg = row == d.screen.geo.bottom_row ? d.settings.input_line_background
                                            : d.settings.screen_background;
    if (inverse) screen_set_colors(d, bg, color);
    else screen_set_colors(d, color, bg);
}

void screen_draw_ascii(Display& d, uint8_t ch, int row, int col) {
    put_glyph(d, fetch_ascii_glyph(d.font, ch), 1, row, col);
    pc::TextCells& cells = d.pc.cells;
    // Rows below the bottom one can still lie in the plane and be drawn, but they have no place in
    // the record.
    if (row >= 0 && row < cells.rows() && col >= 0 && col < cells.cols())
        cells.set_ascii(row, col, ch, d.screen.fg, d.screen.bg);
}

void screen_draw_chinese(Display& d, uint8_t first, uint8_t second, int row, int col) {
    put_glyph(d, fetch_chinese_glyph(d.font, first, second), 2, row, col);
    pc::TextCells& cells = d.pc.cells;
    if (row >= 0 && row < cells.rows() && col >= 0 && col + 1 < cells.cols())
        cells.set_gb(row, col, first, second, d.screen.fg, d.screen.bg);
}

void screen_draw_text(Display& d, const char* text, int row, int col) {
    if (!text) return;
    const int columns = d.screen.geo.columns;
    const auto* s = reinterpret_cast<const uint8_t*>(text);
    while (*s) {
        uint8_t a = s[0];
        // s[0] is not zero, so s[1] is at worst the terminator. is_double must refuse that pair,
        // since a step of 2 would pass the end.
        uint8_t b = s[1];
        // Walked by character from the start: a trail byte may look like ASCII.
        if (!gbk::is_double(a, b)) {
            if (col > columns - 1) {
                ++row;
                col = 0;
            }
            screen_draw_ascii(d, a, row, col);
            col += 1;
            s += 1;
            continue;
        }
        // A double character needs two cells: at column 79 of 80 it moves to the next row, and the
        // last cell stays as it was.
        if (col > columns - 2) {
            ++row;
            col = 0;
        }
        if (a == 0xA1 && b == 0xA1 && d.settings.space_marker_mode == 3) {
            // The ideographic space made visible as a pair of arrows.
            screen_draw_ascii(d, 0x1B, row, col);
            screen_draw_ascii(d, 0x1A, row, col + 1);
        } else {
            screen_draw_chinese(d, a, b, row, col);
        }
        col += 2;
        s += 2;
    }
}

void cursor_move(Display& d, int row, int col) {
    ScreenState& s = d.screen;
    // The old line is painted over in the current background; the cell's own colour is not looked
    // up. A hidden cursor only changes its recorded place, and cursor_show draws it there later.
    if (s.cursor_shown && s.cursor_row >= 0) {
        draw_cursor_line(d, s.cursor_row, s.cursor_col, s.bg);
        draw_cursor_line(d, row, col, cursor_show_color(d));
    }
    s.cursor_row = row;
    s.cursor_col = col;
    record_cursor(d);
}

void cursor_show(Display& d, bool on) {
    ScreenState& s = d.screen;
    if (s.cursor_shown == on) return;
    s.cursor_shown = on;
    if (s.cursor_row >= 0)
        draw_cursor_line(d, s.cursor_row, s.cursor_col, on ? cursor_show_color(d) : s.bg);
    record_cursor(d);
}

void cursor_blink(Display& d) { cursor_show(d, !d.screen.cursor_shown); }

void screen_fill_rect(Display& d, int y, int col, int height, int width, int color) {
    const ScreenGeometry& geo = d.screen.geo;
    uint8_t k = low_nibble(color);
    int rows = std::abs(height);
    // A pass whose map mask is empty writes nothing, so it is left out (in the
    // monochrome types, where the mask stays at all planes, this keeps colour 15
    // white and makes every other colour black).
    if (k != 0) {
        screen_map_mask(d, k);
        store_rows(d.pc, geo, y, rows, col, width, 0xFF);
    }
    // Colour 5 puts FFh in planes 1 and 4 above and zero in planes 2 and 8 here. A negative height
    // leaves this pass out, so colour 1 over colour 4 gives 5.
    if (height >= 0 && k != 0x0F) {
        screen_map_mask(d, static_cast<uint8_t>(k ^ 0x0F));
        store_rows(d.pc, geo, y, rows, col, width, 0x00);
    }
    blank_cells(d, y, rows, col, width, k);
}

void screen_clear_rows(Display& d, int first, int last) {
    const ScreenGeometry& geo = d.screen.geo;
    // Starts on the pitch boundary, one pixel above row_y, so the cursor rows are covered too. The
    // bottom row starts at its glyph top: in type 3 rows 329 to 346, which hold the glyph and the
    // cursor line at 345.
    int y = first * geo.pitch + (first == geo.bottom_row ? geo.bottom_offset : 0);
    screen_fill_rect(d, y, 0, (last - first + 1) * geo.pitch, geo.columns,
                     d.settings.input_line_background);
}

void screen_hline(Display& d, int y, int x_first, int x_last, int color) {
    const ScreenGeometry& geo = d.screen.geo;
    if (!row_in_plane(geo, y)) return;
    const int width_px = geo.columns * 8;
    // Done before the clamping, so the two ends stay in order. A line wholly past one edge shrinks
    // to a single pixel on that edge.
    if (x_last < x_first) x_last = x_first;
    x_first = std::clamp(x_first, 0, width_px - 1);
    x_last = std::clamp(x_last, 0, width_px - 1);
    pc::Machine& m = d.pc;
    gc_write(m, gc_set_reset, low_nibble(color));
    // From here on the planes take their bits from `color`; the value of the byte written no
    // longer matters, and the bit mask picks the pixels.
    gc_write(m, gc_enable_set_reset, 0x0F);
    screen_map_mask(d, 0x0F);
    int first_byte = x_first / 8;
    int last_byte = x_last / 8;
    auto masked = [&](int byte, uint8_t mask) {
        gc_write(m, gc_bit_mask, mask);
        uint32_t at = byte_at(geo, y, byte);
        (void)m.vga.read(at);  // loads the latches for the pixels kept
        m.vga.write(at, 0xFF);
    };
    // For pixels 3 to 12, head 1Fh covers 3-7 in byte 0 and tail F8h covers 8-12 in byte 1. Ends
    // in the same byte combine the masks: 2 to 5 gives 3Fh & FCh = 3Ch.
    uint8_t head = static_cast<uint8_t>(0xFF >> (x_first % 8));
    uint8_t tail = static_cast<uint8_t>(0xFF << (7 - x_last % 8));
    if (first_byte == last_byte) {
        masked(first_byte, static_cast<uint8_t>(head & tail));
    } else {
        masked(first_byte, head);
        if (last_byte - first_byte > 1) {
            gc_write(m, gc_bit_mask, 0xFF);
            m.vga.fill(byte_at(geo, y, first_byte + 1),
                       static_cast<uint32_t>(last_byte - first_byte - 1), 0xFF);
        }
        masked(last_byte, tail);
    }
    // Glyphs and fills carry their picture in the bytes written, so a bit mask or set/reset left
    // on would spoil the next one.
    gc_write(m, gc_bit_mask, 0xFF);
    gc_write(m, gc_enable_set_reset, 0x00);
    screen_map_mask(d, 0x0F);
}

void screen_vline(Display& d, int y_first, int y_last, int x, int color) {
    const ScreenGeometry& geo = d.screen.geo;
    if (x < 0 || x >= geo.columns * 8) return;
    pc::Machine& m = d.pc;
    gc_write(m, gc_set_reset, low_nibble(color));
    gc_write(m, gc_enable_set_reset, 0x0F);
    screen_map_mask(d, 0x0F);
    // The pixel sits at the same bit in each row, so one mask serves the whole line: x = 10 is
    // byte 1, mask 20h.
    gc_write(m, gc_bit_mask, static_cast<uint8_t>(0x80 >> (x % 8)));
    for (int y = y_first; y <= y_last; ++y) {
        if (!row_in_plane(geo, y)) continue;
        uint32_t at = byte_at(geo, y, x / 8);
        (void)m.vga.read(at);
        m.vga.write(at, 0xFF);
    }
    gc_write(m, gc_bit_mask, 0xFF);
    gc_write(m, gc_enable_set_reset, 0x00);
    screen_map_mask(d, 0x0F);
}

void screen_show_on_bar(Display& d, const char* text, int color) {
    int bottom = d.screen.geo.bottom_row;
    // Cleared before the text because glyph drawing changes only the planes in which the two
    // colours differ; both steps use input_line_background. A null text leaves the bar empty, and
    // the colours set here stay in force afterwards.
    screen_clear_rows(d, bottom, bottom);
    screen_set_default_colors(d, color, false, bottom);
    screen_draw_text(d, text, bottom, 0);
}

}  // namespace hx
