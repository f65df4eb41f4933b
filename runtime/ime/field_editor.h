// The single-line field editor every text field is typed in, and the
// input-method hot keys it owns (ALT+Z, ALT+X, ALT+F2 to ALT+F12).
//
// Text is GBK, walked by character from its start: a lead byte and its trail
// byte (which may look like an ASCII letter) are one Chinese character (two
// columns), kept whole by Backspace, Del, Left, Right, a click and the cut to
// the field's width.
#pragma once

#include <cstdint>

#include "runtime/ime/ime_context.h"

namespace hx {

// Puts n characters' bytes (n bytes) into the field at the cursor, each with
// bit 7 set; a negative n puts -n bytes in unchanged. -1 (nothing inserted)
// when the text would grow past width - 1 bytes.
int field_insert(ImeContext& ctx, const uint8_t* text, int n);
// One typed key into the field: 139, 179, 180 as " ", ",", "."; 136 deletes
// the character before the cursor (unless it is a raw character), 211 the one
// at the cursor; other codes go in, as full-width characters in pure-Chinese
// mode while input is active. A raw lead byte goes in only with room for its
// trail byte, which follows it raw whatever its value. A key that does not fit beeps. 0, or -1 when
// nothing changed.
int field_insert_key(ImeContext& ctx, uint16_t key);
// Edits `text` (caller-owned, room for width + 1 bytes, at most 80 used) at
// (row, col), `width` columns, in fg on bg (bg < 0: a prompt on the bar row).
// cursor: 0 or more an offset, -1 the end, below -1 the end with the whole text
// selected (the first printable key replaces it); on return it holds the
// cursor offset. full_width_quote: see FieldState. Returns -1 for ESC, 0 for
// Enter, else the key that ended it.
int field_edit(ImeContext& ctx, char* text, int row, int col, int width, int fg, int bg,
               int& cursor, bool full_width_quote = false);

// The start of the run of GB2312 hanzi (first byte above AFh, second above
// A0h) that ends at `cursor` in `text`; `cursor` itself when there is none.
int hanzi_run_start(const char* text, int cursor);

}  // namespace hx
