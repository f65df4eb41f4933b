// The input bar on the screen's bottom row and the switching between input
// methods:
//
//   columns 0-4       the method label ("注音 " and the layout letter for ZhuYin)
//   5 to W-11         the entry: the key buffer from column 5 (6 for ZhuYin), or
//                     "+ 联想" while an association list is shown, then the
//                     candidate list
//   W-10 to W-7       blank, in message_color
//   W-6 to W-1        "纯中文" while pure-Chinese mode is on
//
// The current method is settings.input_method, its sub-method letter (table
// letter, or E/K/N for ZhuYin) settings.input_method_letter.
#pragma once

#include <cstdint>

#include "runtime/ime/ime_context.h"

namespace hx {

// Switches to method m (0-5) and draws the bar. `letter` is a table letter A-Z
// (method 4) or E, K or N (method 5) that skips the method's prompt; 0 asks.
// When the step fails (prompt cancelled, table not loaded, method not built or
// unavailable), the method becomes ASCII if m is the current method (for the
// table method: the current table letter was the one given), else the current
// method stays. A negative m only redraws the bar of the current method.
// Returns the method now current.
int imode_switch(ImeContext& ctx, int m, uint8_t letter = 0);
// Redraws the bar for the current method, with the open entry's page.
void imode_redraw_bar(ImeContext& ctx);
// Closes the entry: state none, entry area cleared, key buffer and candidate
// list emptied.
void imode_cancel_entry(ImeContext& ctx);
// Clears the whole bar row (menus without a text field).
void imode_clear_bar(ImeContext& ctx);
// Draws the key buffer (or "+ 联想" in entry state association) after clearing the entry
// area. Methods call it after changing the keys while no list is shown.
void imode_draw_keys(ImeContext& ctx);
// Clears bar columns [first, first + count) in the bar's background.
void imode_clear_columns(ImeContext& ctx, int first, int count);

// One key from the field editor for the current method. Keys the method (or
// the field, through field_insert_key) took give 0; a key that is not taken
// (an editing key) comes back unchanged.
uint16_t imode_key(ImeContext& ctx, uint16_t key);

// The ALT+F8 dialog: tone entry, association, tolerance and continuous PinYin.
void imode_settings_dialog(ImeContext& ctx);

// Reads one key for a prompt shown on the bar, with the cursor after the
// prompt; letters come back in upper case, a quit request as ESC.
uint16_t imode_prompt_key(ImeContext& ctx, const char* prompt);

// A short message on the bar: error colour, the error beep, 20 ticks; the field
// editor puts the bar back at the next key.
void imode_short_message(ImeContext& ctx, const char* text);

}  // namespace hx
