// The input-bar message: one line on the bottom row, then by mode a key, a
// pause or nothing.
#pragma once

#include <cstdint>

#include "runtime/input/input_state.h"

namespace hx {

// Modes of bar_message.
inline constexpr int message_short = 0;   // error colour, beep, 20 ticks
inline constexpr int message_pause = -2;  // 30 ticks, then the bar again

// Shows `text` on the input bar. mode > 0: waits for a key and returns it in
// upper case; mode -2: pauses 30 ticks, redraws the bar and returns -2; mode 0:
// beeps (beep_on_error), pauses 20 ticks and returns 0, leaving the bar to be
// redrawn by the field editor; any other mode returns at once.
int bar_message(InputIo& io, const char* text, int mode);

}  // namespace hx
