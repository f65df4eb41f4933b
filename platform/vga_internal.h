// The attribute and CRT controller registers and bits, and the text mode's
// cells, as the adapter's own files decode and draw them.
#pragma once

#include <cstdint>

namespace pc::vga_internal {

// Attribute controller (3C0h index/data flip-flop, 3C1h read).
constexpr uint8_t attr_mode_control = 0x10;
constexpr uint8_t attr_overscan = 0x11;
constexpr uint8_t attr_plane_enable = 0x12;
constexpr uint8_t attr_pel_panning = 0x13;
constexpr uint8_t attr_colour_select = 0x14;
constexpr uint8_t attr_count = 0x15;

constexpr uint8_t mode_control_graphics = 0x01;
constexpr uint8_t mode_control_mono = 0x02;
constexpr uint8_t mode_control_line_graphics = 0x04;  // 9th dot repeats C0h-DFh
constexpr uint8_t mode_control_blink = 0x08;
constexpr uint8_t mode_control_p54_select = 0x80;

// CRT controller (3D4h / 3B4h index, next port data).
constexpr uint8_t crtc_cursor_start = 0x0A;  // bit 5: cursor off
constexpr uint8_t crtc_cursor_end = 0x0B;
constexpr uint8_t crtc_cursor_high = 0x0E;
constexpr uint8_t crtc_cursor_low = 0x0F;
constexpr uint8_t cursor_off_bit = 0x20;

constexpr int text_cols = 80;
constexpr int text_rows = 25;
constexpr int cell_width = 9;
constexpr int cell_height = 16;

}  // namespace pc::vga_internal
