// The mouse: button clicks and double clicks as key codes, the position with
// every poll, showing and hiding the pointer, and the own pointer of the
// 800x600 mode.
#pragma once

#include <cstdint>

#include "runtime/input/input_state.h"

namespace hx {

// Ticks within which a second click of the same button is a double click.
inline constexpr uint32_t double_click_ticks = 7;

void mouse_reset(Io& io);
// A mouse key code, or 0.
uint16_t mouse_buttons(Io& io);
// The position in pixels after a read that gave `code`.
void mouse_position(Io& io, uint16_t code, int& y, int& x);
void mouse_show_request(Io& io, bool on);
void mouse_typing(Io& io, bool on);
void mouse_cursor(Io& io, bool on);

}  // namespace hx
