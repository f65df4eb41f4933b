// Tones on the PC speaker and the screen saver.
#pragma once

#include <cstdint>

#include "runtime/input/input_state.h"

namespace hx {

// The PIT input clock as the runtime divides it.
inline constexpr uint32_t speaker_clock_hz = 1193280;

// The channel-2 divisor for a frequency (the low 16 bits of the quotient).
uint16_t speaker_divisor(uint32_t frequency_hz);
// A tone of a frequency for up to `ticks`; an input event ends it and is used up.
void speaker_tone(InputIo& io, uint32_t frequency_hz, int32_t ticks);
// beep_frequency for 2 ticks when beep_on_error is on.
void error_beep(InputIo& io);
// 200 Hz for 5 ticks, then the error beep.
void warning_tone(InputIo& io);
// The saver check of an idle poll: 1 when it ran (or refused in a no-save
// corner), else 0.
int screen_saver(InputIo& io, int cell_row, int cell_col, uint16_t idle_ticks, int text_row);
// How many ticks after the last input the saver check first runs, with the
// mouse in that cell (the hot corner's wait, or the saver's minutes): the
// check runs once the idle ticks pass the value returned less one. 0 when it
// never runs.
uint32_t screen_saver_due_ticks(const SettingsRecord& settings, int cell_row, int cell_col,
                                int columns);

}  // namespace hx
