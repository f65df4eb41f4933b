// Teaching the dictionaries while typing: ALT+F11 adds and ALT+F12 removes.
// A run of Chinese characters before the cursor is a word of the association
// dictionary; with none, one character is added to or removed from one PinYin
// syllable. Both edit the dictionaries in memory; the shutdown saves them.
//
//   word_maintenance_install(ctx, rt.dictionaries);   // the field editor's hook
#pragma once

#include <cstdint>

#include "runtime/dict/dict_files.h"
#include "runtime/ime/ime_context.h"

namespace hx {

inline constexpr const char* ask_gb_code_text = "输入国标：";
inline constexpr const char* add_pinyin_text = "增加［%c%c］ - 输入拼音：";
inline constexpr const char* remove_pinyin_text = "消除［%c%c］ - 输入拼音：";
inline constexpr const char* word_added_text = "增加：［%c%c%s］";
inline constexpr const char* word_removed_text = "消除：［%c%c%s］";
inline constexpr int word_message_chars = 80;

// Shows `prompt` at column 0 of `row` and edits `buffer` (room for width + 1
// bytes, of which the answer takes at most width) right after it. On the bar row the method is
// ASCII and pure-Chinese mode off for the edit, both put back afterwards. The row is cleared before
// and after. Returns the field editor's result (-1 for ESC).
int bar_prompt(ImeContext& ctx, char* buffer, const char* prompt, int row, int width);

// The field editor's entry: `direction` +1 add, -1 remove; `start` the start of
// the run of hanzi that ends at `cursor` in the field being edited.
void maintain_words(ImeContext& ctx, dict::Dictionaries& d, int direction, int start, int cursor);

// The PinYin dialog for the character at `position` of the field (asked for
// by its GB code when there is none). 0 when the dictionary changed, -1 when
// nothing was done.
int maintain_pinyin_character(ImeContext& ctx, dict::Dictionaries& d, int direction, int position);

// Fills ctx.hooks.maintain_words.
void word_maintenance_install(ImeContext& ctx, dict::Dictionaries& d);

}  // namespace hx
