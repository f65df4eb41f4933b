// The terminal front-end: the emulated PC's screen drawn as text in the host
// terminal (graphics screens from the text-cell record, the text mode from text
// memory), keys decoded from the terminal's escape sequences, xterm mouse
// reports, and the clipboard through OSC 52. Raw mode and the alternate screen
// are undone on every way out: shutdown, exit, and fatal signals.
#pragma once

#include <string>

#include "platform/key_decode.h"

namespace pc {

class Machine;

// The terminal's mouse cell as a pixel of the current mode: the cell's centre,
// 8-pixel columns, rows where the runtime's row rule puts them (text modes: the
// mouse driver's 8x8 cells of its 640x200 range).
struct PixelPoint {
    int x;
    int y;
};
PixelPoint term_cell_to_pixel(const Machine& machine, int col, int row);

// Hands one decoded keystroke to the BIOS keyboard (keypad keys with the
// NumLock state they were typed with, restored afterwards).
void term_press(Machine& machine, const KeyStroke& stroke);

}  // namespace pc
