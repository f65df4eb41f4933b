/*
 * Lets the user add or remove a character's PinYin reading or an association word from the input
 * bar. A marked run of two or more bytes in the field is treated as a word and edited directly;
 * otherwise a dialog takes the character at the position, or asks for its GB code, and then asks
 * for the syllable with its tone. Prompts go through bar_prompt, which borrows the bottom row and
 * switches the input method to ASCII for the length of the edit. The dialog redraws the bar on its
 * way out once it has asked something.
 */
#include "runtime/ime/word_maintenance.h"

#include <cstdio>
#include <cstring>
#include <span>

#include "runtime/dict/syllable_text.h"
#include "runtime/ime/field_editor.h"
#include "runtime/ime/input_bar.h"
#include "runtime/input/keyboard.h"
#include "runtime/input/sound.h"

namespace hx {

namespace {

constexpr int gb_prompt_width = 30;
constexpr int pinyin_prompt_width = 40;
constexpr int32_t pause_message_ticks = 30;

bool gb_byte(unsigned v) { return v > 0xA0 && v <= 0xFE; }

// A message in message_color for 30 ticks, then the bar again.
void pause_message(ImeContext& ctx, const char* text) {
    screen_show_on_bar(ctx.io, text, ctx.io.settings.message_color);
    input_wait_ticks(ctx.io, pause_message_ticks);
    imode_redraw_bar(ctx);
}

// Cuts a GB2312 text to at most `most` bytes without halving a character.
void cut_text(char* text, size_t most) {
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    size_t i = 0;
    while (p[i] && i < most) {
        // A pair counts as one step. With `most` 5 and three two-byte characters the cut falls
        // after 4 bytes, since the third would end at 6.
        const size_t step = p[i] > 0xA0 && p[i + 1] > 0xA0 ? 2 : 1;
        if (i + step > most) break;
        i += step;
    }
    text[i] = 0;
}

// The syllable of an answer such as "zhong1": 0 and its bytes, or -1.
int parse_answer(const char* answer, uint8_t& key, uint8_t& final_tone) {
    char text[48] = {0};
    size_t n = 0;
    for (; answer[n] && n + 1 < sizeof text; ++n) {
        char c = answer[n];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        text[n] = c;
    }
    while (n > 0 && text[n - 1] == ' ') text[--n] = 0;
    // The last character must be a tone from 1 to 5, with at least one letter before it. "zhong1"
    // gives tone 1 and leaves "zhong" for the syllable parser.
    if (n < 2 || text[n - 1] < '1' || text[n - 1] > '5') return -1;
    const int tone = text[n - 1] - '0';
    text[n - 1] = 0;
    int initial = 0, fin = 0;
    if (dict::parse_pinyin(text, initial, fin) != 0) return -1;
    key = dict::key_byte(initial);
    final_tone = dict::final_tone_byte(fin, tone);
    return 0;
}

// An answer to a prompt of the PinYin dialog: 0 on Enter, -1 on ESC (or a
// quit request). Any other key that ends the edit (Tab, Up, ALT+F11 ...) goes
// on editing the same answer: only ESC leaves the dialog unanswered.
int bar_answer(ImeContext& ctx, char* answer, const char* prompt, int row, int width) {
    for (;;) {
        const int result = bar_prompt(ctx, answer, prompt, row, width);
        if (result == 0) return 0;
        if (result == -1 || result == quit_request) return -1;
    }
}

}  // namespace

// Edits one answer behind a prompt on `row` and passes on field_edit's result. On the bottom row,
// where the input bar lives, the open entry is cancelled first and the method is set to ASCII, so
// that typed letters are not taken as PinYin or table keys.
int bar_prompt(ImeContext& ctx, char* buffer, const char* prompt, int row, int width) {
    SettingsRecord& s = ctx.io.settings;
    const bool on_bar = row == ctx.io.screen.geo.bottom_row;
    const uint8_t method = s.input_method;
    const uint8_t pure = s.pure_chinese;
    if (on_bar) {
        imode_cancel_entry(ctx);
        s.input_method = static_cast<uint8_t>(InputMethod::ascii);
        s.pure_chinese = 0;
    }
    screen_clear_rows(ctx.io, row, row);
    screen_set_default_colors(ctx.io, s.message_color, false, row);
    screen_draw_text(ctx.io, prompt, row, 0);
    const int col = static_cast<int>(std::strlen(prompt));
    // The editor keeps one column more than the text: width characters fit.
    int columns = width + 1;
    const int room = ctx.io.screen.geo.columns - col;
    // The limits are applied in this order so that the minimum of 1 comes last and holds even when
    // the prompt leaves no room on the row.
    if (columns > room) columns = room;
    if (columns > field_max_bytes) columns = field_max_bytes;
    if (columns < 1) columns = 1;
    int cursor = -1;
    const int result = field_edit(ctx, buffer, row, col, columns, s.bottom_line_color, -1, cursor);
    screen_clear_rows(ctx.io, row, row);
    // The saved settings go back whatever the edit returned; otherwise the user would stay in
    // ASCII after a prompt.
    if (on_bar) {
        s.input_method = method;
        s.pure_chinese = pure;
    }
    return result;
}

int maintain_pinyin_character(ImeContext& ctx, dict::Dictionaries& d, int direction, int position) {
    ImeState& ime = ctx.io.ime;
    // The edit works on the PinYin dictionary in the shared buffer, so it is refused while a code
    // table occupies that buffer or PinYin could not be loaded.
    if (ime.pinyin_unavailable || ime.table_loaded || d.pinyin.active_table != 0) return -1;
    const int row = ctx.io.screen.geo.bottom_row;
    const FieldState& f = ctx.field;
    unsigned first = 0, second = 0;
    // Both bytes must lie inside the text and in A1 to FE. If not, the code is asked for instead
    // of taking half a character.
    if (f.text && position >= 0 && position + 1 < f.length &&
        gb_byte(static_cast<uint8_t>(f.text[position])) &&
        gb_byte(static_cast<uint8_t>(f.text[position + 1]))) {
        first = static_cast<uint8_t>(f.text[position]);
        second = static_cast<uint8_t>(f.text[position + 1]);
    } else {
        for (;;) {
            char answer[field_max_bytes + 1] = {0};
            if (bar_answer(ctx, answer, ask_gb_code_text, row, gb_prompt_width) != 0) {
                imode_redraw_bar(ctx);
                return -1;
            }
            // Four hex digits are read as two bytes, so "B0A1" gives 0xB0 and 0xA1. A bad answer
            // asks again with an empty line; ESC is the way out.
            if (std::sscanf(answer, "%2x%2x", &first, &second) == 2 && gb_byte(first) &&
                gb_byte(second))
                break;
        }
    }
    char prompt[64];
    std::snprintf(prompt, sizeof prompt, direction > 0 ? add_pinyin_text : remove_pinyin_text,
                  first, second);
    uint8_t key = 0, final_tone = 0;
    for (;;) {
        char answer[field_max_bytes + 1] = {0};
        if (bar_answer(ctx, answer, prompt, row, pinyin_prompt_width) != 0) {
            imode_redraw_bar(ctx);
            return -1;
        }
        // An answer that is no syllable with a tone repeats the question, so the edit below runs
        // only with both bytes filled in.
        if (parse_answer(answer, key, final_tone) == 0) break;
    }
    const auto a = static_cast<uint8_t>(first), b = static_cast<uint8_t>(second);
    const dict::EditResult r = direction > 0
                                   ? dict::pinyin_add_character(d.pinyin, key, final_tone, a, b)
                                   : dict::pinyin_remove_character(d.pinyin, key, final_tone, a, b);
    imode_redraw_bar(ctx);
    if (r != dict::EditResult::done) {
        error_beep(ctx.io);
        return -1;
    }
    return 0;
}

void maintain_words(ImeContext& ctx, dict::Dictionaries& d, int direction, int start, int cursor) {
    // Fewer than two bytes cannot hold a character pair, so a missing or short run goes to the
    // character dialog, at the cursor when there is no start.
    if (start < 0 || cursor - start < 2) {
        maintain_pinyin_character(ctx, d, direction, start < 0 ? cursor : start);
        return;
    }
    if (ctx.io.ime.association_unavailable || d.assoc.unavailable) return;
    const FieldState& f = ctx.field;
    if (!f.text || cursor > f.length) return;
    dict::AssocWord word;
    const std::span<const uint8_t> run(reinterpret_cast<const uint8_t*>(f.text) + start,
                                       static_cast<size_t>(cursor - start));
    // A run that cannot be made into a word ends quietly, before the dictionary is touched.
    if (!dict::assoc_word_from_run(run, word)) return;
    const dict::AssocEdit r = dict::maintain_association_word(d.assoc, direction, word.key_first,
                                                              word.key_second, word.rest_bytes());
    if (r == dict::AssocEdit::already_there || r == dict::AssocEdit::not_there) {
        error_beep(ctx.io);
        return;
    }
    if (r != dict::AssocEdit::done) return;  // a full dictionary refuses silently
    char rest[dict::kAssocRestMax + 1] = {0};
    // The rest of the word is kept with bit 7 clear; setting it gives displayable GB bytes, 0x30
    // becoming 0xB0. The zeroed array ends the string.
    for (size_t i = 0; i < word.rest_length; ++i) rest[i] = static_cast<char>(word.rest[i] | 0x80);
    char text[160];
    std::snprintf(text, sizeof text, direction > 0 ? word_added_text : word_removed_text,
                  word.key_first, word.key_second, rest);
    // The message is shortened to the bar's limit only after formatting, so a long word loses
    // whole characters at its end.
    cut_text(text, word_message_chars);
    pause_message(ctx, text);
}

void word_maintenance_install(ImeContext& ctx, dict::Dictionaries& d) {
    // The hook holds references to both objects, so ctx and the dictionaries must outlive it.
    ctx.hooks.maintain_words = [&ctx, &d](int direction, int start, int cursor) {
        maintain_words(ctx, d, direction, start, cursor);
    };
}

}  // namespace hx
