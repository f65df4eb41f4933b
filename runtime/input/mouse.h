// The mouse: button clicks and double clicks as key codes, the position with
// every poll, showing and hiding the pointer, and the own pointer of the
// 800x600 mode.
#pragma once

#include <cstdint>

#include "runtime/input/input_state.h"

namespace hx {

// Ticks within which a second click of the same button is a double click.
inline constexpr uint32_t double_click_ticks = 7;

void mouse_reset(InputIo& io);
// A mouse key code, or 0.
uint16_t mouse_buttons(InputIo& io);
// The position in pixels after a read that gave `code`.
void mouse_position(InputIo& io, uint16_t code, int& y, int& x);
void mouse_show_request(InputIo& io, bool on);
void mouse_typing(InputIo& io, bool on);
void mouse_cursor(InputIo& io, bool on);

}  // namespace hx
