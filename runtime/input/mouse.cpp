/*
 * Turns button releases from the mouse driver into key codes, gives the pointer position that goes
 * with a read, and shows or hides the pointer. The functions share io.mouse, whose present flag
 * and button count are set by mouse_reset. mouse_buttons keeps the place of an event there, and
 * mouse_position hands it out when given that event's code. In video type 7 the pointer is drawn
 * here in planar memory, with the pixels under it kept off screen; otherwise the driver shows and
 * hides it.
 */
#include "runtime/input/mouse.h"

#include <algorithm>

#include "platform/machine.h"
#include "platform/vga_registers.h"
#include "runtime/input/keyboard.h"

namespace hx {

namespace {

using namespace pc::vga_reg;

// The 800x600 planar screen and the off-screen place where the pixels under
// the own cursor are kept, two bytes a row.
constexpr int own_bytes_per_row = 100;
constexpr int own_width = 800;
constexpr int own_height = 600;
// The visible rows end at 600 * 100 = 60000, below 0xFFE0, and 13 rows of two bytes take 26 bytes,
// so the save area stays inside the 64 KB window.
constexpr uint32_t own_save_offset = 0xFFE0;
constexpr int own_last_byte_x = 792;

bool own_cursor_mode(const InputIo& io) { return io.screen.video_type == 7; }

void gc_write(pc::Machine& m, uint8_t index, uint8_t value) {
    m.out(gc_index_port, index);
    m.out(gc_data_port, value);
}

struct OwnGeometry {
    uint32_t address;
    int bit;
    int rows;
    int bytes;
};

// Clips the cursor at the right and bottom edges. At x 795, y 595 the address is 59500 + 99 =
// 59599 and the bit 3, with 5 rows of 1 byte.
OwnGeometry own_geometry(int x, int y) {
    OwnGeometry g;
    g.address = static_cast<uint32_t>(y * own_bytes_per_row + x / 8);
    g.bit = x % 8;
    g.rows = std::min(13, own_height - y);
    g.bytes = x >= own_last_byte_x ? 1 : 2;  // the last byte of a row has no neighbour
    return g;
}

uint16_t rotate_right(uint16_t v, int n) {
    if (n == 0) return v;
    return static_cast<uint16_t>((v >> n) | (v << (16 - n)));
}

void draw_own(InputIo& io) {
    pc::Machine& m = io.pc;
    MouseState& ms = io.mouse;
    // A second draw would save the cursor's own pixels as background, and erase_own would then put
    // them back.
    if (ms.own_drawn) return;
    const OwnGeometry g = own_geometry(ms.x, ms.y);
    const uint8_t saved_mask = io.screen.map_mask;
    screen_map_mask(io, 0x0F);
    // Keep what lies under the cursor, all four planes at once through the latches.
    gc_write(m, gc_mode, write_mode_1);
    // In write mode 1 a write stores the latches filled by the read before it and ignores the data
    // byte, so the read is needed although its value is dropped.
    for (int r = 0; r < g.rows; ++r)
        for (int b = 0; b < g.bytes; ++b) {
            (void)m.vga.read(g.address + static_cast<uint32_t>(r * own_bytes_per_row + b));
            m.vga.write(own_save_offset + static_cast<uint32_t>(r * 2 + b), 0);
        }
    gc_write(m, gc_mode, write_mode_0);
    for (int r = 0; r < g.rows; ++r) {
        const CursorShapeRow& shape = own_cursor_shape[static_cast<size_t>(r)];
        const uint16_t masks[2] = {rotate_right(shape.clear, g.bit),
                                   rotate_right(shape.invert, g.bit)};
        // A set bit in clear zeroes the pixel in all planes, then a set bit in invert flips it:
        // both together give colour 15, invert alone the complement of the background.
        for (int pass = 0; pass < 2; ++pass) {
            gc_write(m, gc_data_rotate, pass == 0 ? rotate_and : rotate_xor);
            for (int b = 0; b < g.bytes; ++b) {
                auto part = static_cast<uint8_t>(b == 0 ? masks[pass] >> 8 : masks[pass] & 0xFF);
                uint32_t at = g.address + static_cast<uint32_t>(r * own_bytes_per_row + b);
                (void)m.vga.read(at);
                m.vga.write(at, pass == 0 ? static_cast<uint8_t>(~part) : part);
            }
        }
    }
    gc_write(m, gc_data_rotate, 0);
    ms.own_drawn = true;
    ms.drawn_x = ms.x;
    ms.drawn_y = ms.y;
    screen_map_mask(io, saved_mask);
}

void erase_own(InputIo& io) {
    pc::Machine& m = io.pc;
    MouseState& ms = io.mouse;
    if (!ms.own_drawn) return;
    // Works from the place of drawing, since x and y may have changed after it.
    const OwnGeometry g = own_geometry(ms.drawn_x, ms.drawn_y);
    const uint8_t saved_mask = io.screen.map_mask;
    screen_map_mask(io, 0x0F);
    gc_write(m, gc_mode, write_mode_1);
    for (int r = 0; r < g.rows; ++r)
        for (int b = 0; b < g.bytes; ++b) {
            (void)m.vga.read(own_save_offset + static_cast<uint32_t>(r * 2 + b));
            m.vga.write(g.address + static_cast<uint32_t>(r * own_bytes_per_row + b), 0);
        }
    gc_write(m, gc_mode, write_mode_0);
    ms.own_drawn = false;
    screen_map_mask(io, saved_mask);
}

}  // namespace

void mouse_reset(InputIo& io) {
    pc::Mouse::ResetResult r = io.pc.mouse.reset();
    io.mouse.present = r.ax != 0;
    io.mouse.buttons = r.bx;
}

uint16_t mouse_buttons(InputIo& io) {
    MouseState& ms = io.mouse;
    if (!ms.present) return 0;
    pc::Mouse& driver = io.pc.mouse;
    constexpr uint16_t release_codes[3] = {mouse_left, mouse_right, mouse_middle};
    uint16_t code = 0;
    pc::Mouse::ReleaseData data{};
    const int polled = ms.buttons > 2 ? 3 : 2;
    for (int b = 0; b < polled && code == 0; ++b) {
        data = driver.release_data(b);
        if (data.count > 0 && (ms.swallow_release & (1u << b))) {
            // The end of a both-buttons press, already reported.
            ms.swallow_release &= ~(1u << b);
            continue;
        }
        if (data.count > 0) code = release_codes[b];
        else if (data.status == 3) code = mouse_both;
    }
    if (code == 0) return 0;
    ms.event_x = data.x;
    ms.event_y = data.y;
    if (code == mouse_both) {
        // Both buttons: one event, once one of them comes up again. The release
        // of the other one belongs to the same press and makes no click.
        for (;;) {
            pc::Mouse::ReleaseData left = driver.release_data(0);
            pc::Mouse::ReleaseData right = driver.release_data(1);
            if (left.count > 0 || right.count > 0) {
                // The buttons still down are those whose release must make no click: if left comes
                // up first, status 2 marks the right button.
                ms.swallow_release = right.status & 0x03u;
                break;
            }
            io.pc.poll_point();
            if (io.pc.quit_requested()) break;
            io.pc.idle();
        }
        return mouse_both;
    }
    const uint32_t now = timer_ticks(io);
    // After a pause, left clicks at ticks 100, 105 and 110 give single, double, single. Zeroing
    // the stored code keeps the third from pairing with the second; a new pair can start only more
    // than 7 ticks after the last click.
    if (now - ms.last_click_tick > double_click_ticks) {
        ms.last_click_code = code;
    } else if (code == ms.last_click_code) {
        code = static_cast<uint16_t>(code + 2);  // 297→299, 298→300, 301→302
        ms.last_click_code = 0;
    } else {
        ms.last_click_code = 0;
    }
    ms.last_click_tick = now;
    return code;
}

void mouse_position(InputIo& io, uint16_t code, int& y, int& x) {
    MouseState& ms = io.mouse;
    if (!ms.present) {
        y = 0;
        x = 0;
        return;
    }
    if (own_cursor_mode(io) && ms.requested_visible) {
        pc::Mouse::Motion motion = io.pc.mouse.motion_counters();
        if (motion.dx != 0 || motion.dy != 0) {
            const bool was_drawn = ms.own_drawn;
            erase_own(io);
            ms.x = std::clamp(ms.x + motion.dx, 0, own_width - 1);
            ms.y = std::clamp(ms.y + motion.dy, 0, own_height - 1);
            // draw_own does nothing while a cursor is drawn, so the old one has to be erased
            // before this.
            if (was_drawn) draw_own(io);
        }
        x = ms.x;
        y = ms.y;
    } else if (code < mouse_both) {
        pc::Mouse::Position p = io.pc.mouse.position();
        x = p.x;
        y = p.y;
    } else {
        // From mouse_both upward the code gets the place of the event, even if the mouse has moved
        // since.
        x = ms.event_x;
        y = ms.event_y;
    }
    // Only a move to another 8 by 8 cell counts as input: x from 15 to 16 does, from 16 to 23 does
    // not. It lets a pointer hidden by typing show again and restarts the idle time.
    if (y / 8 != ms.last_cell_y || x / 8 != ms.last_cell_x) {
        mouse_typing(io, true);
        io.input.last_input_tick = timer_ticks(io);
    }
    ms.last_x = x;
    ms.last_y = y;
    ms.last_cell_x = x / 8;
    ms.last_cell_y = y / 8;
}

// While allowed is off, the request is only recorded.
void mouse_show_request(InputIo& io, bool on) {
    MouseState& ms = io.mouse;
    if (ms.requested_visible == on) return;
    if (ms.allowed) mouse_cursor(io, on);
    ms.requested_visible = on;
}

// The flag speaks of the pointer, not of the typing: false hides it, true brings it back.
void mouse_typing(InputIo& io, bool on) {
    MouseState& ms = io.mouse;
    if (own_cursor_mode(io) || !io.settings.hide_mouse_typing || ms.allowed == on) return;
    ms.allowed = on;
    mouse_cursor(io, on);
}

void mouse_cursor(InputIo& io, bool on) {
    if (!io.mouse.present) return;
    if (own_cursor_mode(io)) {
        if (on) draw_own(io);
        else erase_own(io);
    } else if (on) {
        io.pc.mouse.show();
    } else {
        io.pc.mouse.hide();
    }
}

}  // namespace hx
