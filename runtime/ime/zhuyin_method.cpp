/*
 * Turns key presses into two-byte symbols in the key buffer and the symbols into lists of
 * characters or two-character words. zhuyin_key judges each key by the entry state and passes it
 * on as a choice, a symbol, a tone or a backspace, or hands it back for the field. symbol_key and
 * backspace_key run lookup over the first syllable; its list becomes the base that second_syllable
 * later pairs with the characters of the next one. All steps share the key buffer and entry state
 * in ctx.io.ime and the lists in the PinyinMethod, so both must change together.
 */
#include "runtime/ime/zhuyin_method.h"

#include <algorithm>
#include <cstring>

#include "platform/gbk.h"
#include "runtime/dict/syllable_text.h"
#include "runtime/ime/candidates.h"
#include "runtime/ime/gbk_reading.h"
#include "runtime/ime/input_bar.h"
#include "runtime/input/key_codes.h"
#include "runtime/input/sound.h"

namespace hx {

namespace {

// ㄅㄆㄇㄈㄉㄊㄋㄌㄍㄎㄏㄐㄑㄒㄓㄔㄕㄖㄗㄘㄙㄚㄛㄜㄝㄧㄨㄩㄞㄟㄠㄡㄢㄣㄤㄥㄦ and the tone
// marks, as GB2312 bytes (written out, so every compiler gives the same bytes).
constexpr char symbol_text[] =
    "\xA8\xC5\xA8\xC6\xA8\xC7\xA8\xC8\xA8\xC9\xA8\xCA\xA8\xCB\xA8\xCC"
    "\xA8\xCD\xA8\xCE\xA8\xCF\xA8\xD0\xA8\xD1\xA8\xD2\xA8\xD3\xA8\xD4"
    "\xA8\xD5\xA8\xD6\xA8\xD7\xA8\xD8\xA8\xD9\xA8\xDA\xA8\xDB\xA8\xDC"
    "\xA8\xDD\xA8\xE7\xA8\xE8\xA8\xE9\xA8\xDE\xA8\xDF\xA8\xE0\xA8\xE1"
    "\xA8\xE2\xA8\xE3\xA8\xE4\xA8\xE5\xA8\xE6"
    "- / \xA1\xA6\\ \xA1\xA4";
// The extra byte is the literal's terminator. One-byte tone marks are padded with a space to keep
// every symbol two bytes wide.
static_assert(sizeof symbol_text == 2 * zhuyin_symbol_count + 1, "two bytes per symbol");
static_assert(zhuyin_layouts.size() == 3 * zhuyin_symbol_count, "42 keys per layout");

bool is_digit(uint16_t key) { return key >= '0' && key <= '9'; }
bool is_letter(uint16_t key) { return (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z'); }

// Symbol i lies at bytes 2i and 2i + 1, so symbol 3 is bytes 6 and 7.
std::string_view symbol(int i) { return zhuyin_symbols.substr(static_cast<size_t>(2 * i), 2); }

// Keeps the buffer zero-terminated, so it needs room for one byte beyond the appended ones.
void append(ImeState& ime, std::string_view bytes) {
    for (char c : bytes)
        ime.key_buffer[static_cast<size_t>(ime.key_count++)] = static_cast<uint8_t>(c);
    ime.key_buffer[static_cast<size_t>(ime.key_count)] = 0;
}

void drop(ImeState& ime, int n) {
    ime.key_count = std::max(0, ime.key_count - n);
    ime.key_buffer[static_cast<size_t>(ime.key_count)] = 0;
}

// The view points into the key buffer and changes with it. A range outside the typed keys gives an
// empty view.
std::string_view keys(const ImeState& ime, int start, int end) {
    if (start < 0 || end > ime.key_count || end < start) return {};
    return {reinterpret_cast<const char*>(ime.key_buffer.data()) + start,
            static_cast<size_t>(end - start)};
}

// Compares the last two bytes with symbols 37 to 41; shorter input cannot hold a tone.
bool ends_with_tone(const ImeState& ime) {
    if (ime.key_count < 2) return false;
    const std::string_view last = keys(ime, ime.key_count - 2, ime.key_count);
    for (int i = zhuyin_tone_first; i < zhuyin_symbol_count; ++i)
        if (last == symbol(i)) return true;
    return false;
}

void clear_levels(PinyinMethod& py) { py.levels.fill(PinyinLevel{}); }

void cancel_entry(ImeContext& ctx, PinyinMethod& py) {
    imode_cancel_entry(ctx);
    clear_levels(py);
    py.tone_on_show = false;
}

// The flag counts for one key only. zhuyin_key has already read it, and it is down again after the
// choice so that the next digit is judged afresh.
void select(ImeContext& ctx, PinyinMethod& py, uint16_t key) {
    ctx.io.ime.candidate_selection_flag = false;
    cand_select(ctx, key);
    ctx.io.ime.candidate_selection_flag = false;
    (void)py;
}

// The characters of the symbols from `start` to the end of the keys. From 0
// they are shown (entry state candidates) and 1 is returned when there are any; from a
// later start they only become py.current.
int lookup(ImeContext& ctx, PinyinMethod& py, int start) {
    ImeState& ime = ctx.io.ime;
    dict::PinyinDictionary& d = py.dicts.pinyin;
    int initial = 0, fin = -1;
    const int parsed = dict::parse_zhuyin(keys(ime, start, ime.key_count), initial, fin);
    py.current = nullptr;
    py.current_length = 0;
    std::span<const uint8_t> found;
    // A negative parse leaves found empty, which the size test below catches. Result 1 passes -1
    // as the final, whatever fin holds.
    if (parsed >= 0)
        found = gather_syllable(d, py.dicts.tolerance, initial, parsed == 1 ? -1 : fin, 0,
                                py.tolerance);
    // One character takes two bytes, so anything shorter is no list. Only a failed first syllable
    // resets the entry state; a failed second one stays in the words state, so more symbols can
    // still complete it.
    if (found.size() < 2) {
        if (start == 0) {
            ime.entry_state = EntryState::none;
            pinyin_close_list(ctx, py);
        } else {
            pinyin_close_list(ctx, py);
        }
        return 0;
    }
    uint8_t* list = d.buffer.data() + (found.data() - d.buffer.data());
    const bool ours = found.data() == py.tolerance.data();
    if (ours) list = py.tolerance.data();
    // Clearing the lowest bit keeps whole characters: 7 bytes become 6.
    const size_t length = std::min(found.size(), dict::kSortCopyBytes) & ~size_t{1};
    // A later syllable's characters are only asked whether they hold one:
    // they need no order.
    if (start > 0) {
        py.current = list;
        py.current_length = length;
        return 1;
    }
    const std::span<uint8_t> sorted = dict::sort_by_use(d, list, length, ours);
    py.chars.clear();
    const size_t n = build_display_list(sorted.data(), sorted.size(), parsed == 1,
                                        ctx.io.settings.fanti == 0, py.display, py.chars);
    py.display_length = n;
    if (n < 2) {
        ime.entry_state = EntryState::none;
        pinyin_close_list(ctx, py);
        return 0;
    }
    ime.entry_state = EntryState::candidates;
    py.tone_on_show = false;
    cand_show(ctx, py.display.data(), static_cast<int>(n), CandMode::reorder);
    // The list as shown becomes the base for pairs. It points into py.display, so the next
    // first-syllable lookup that rebuilds the display replaces it.
    py.words_level().base = py.display.data();
    py.words_level().base_length = n;
    return 1;
}

// Level 4: the words of the base's characters continued by a character of the
// second syllable.
void second_syllable(ImeContext& ctx, PinyinMethod& py) {
    // The lookup comes last because it changes py.current and may close the list. More than 6
    // bytes after the start, that is over three symbols, are not looked up; the keys are only
    // redrawn.
    const ImeState& ime = ctx.io.ime;
    const PinyinLevel& l = py.words_level();
    if (l.base_length < 2 || ime.key_count - l.start > 6 || !lookup(ctx, py, l.start)) {
        pinyin_redraw_entry(ctx);
        return;
    }
    py.chars.clear();
    py.chars.add_list(py.current, py.current_length);
    const size_t n = form_pairs(py.dicts.assoc, l.base, l.base_length, py.chars, py.pairs);
    ctx.io.ime.assoc_memo = nullptr;
    py.tone_on_show = false;
    cand_show(ctx, py.pairs.data(), static_cast<int>(n), CandMode::plain);
}

// The mark is appended first, but the parse stops at `before` and sees the syllable alone. Without
// a final the whole entry is cancelled; with a final but no characters in this tone only the mark
// is taken back and the syllable stays.
uint16_t tone_key(ImeContext& ctx, PinyinMethod& py, int index) {
    ImeState& ime = ctx.io.ime;
    const int before = ime.key_count;
    append(ime, symbol(index));
    int initial = 0, fin = -1;
    const int parsed = dict::parse_zhuyin(keys(ime, 0, before), initial, fin);
    if (parsed < 0 || fin < 0) {
        cancel_entry(ctx, py);
        error_beep(ctx.io);
        return 0;
    }
    // Index 37 gives tone 1 and index 41 tone 5.
    size_t length = 0;
    const uint8_t* chars = dict::find_syllable(py.dicts.pinyin, initial,
                                               dict::final_tone_byte(fin, index - 36), length);
    if (!chars || length < 2) {
        drop(ime, 2);
        error_beep(ctx.io);
        return 0;
    }
    pinyin_show_tone_list(ctx, py, chars, length);
    return 0;
}

uint16_t symbol_key(ImeContext& ctx, PinyinMethod& py, int index) {
    ImeState& ime = ctx.io.ime;
    const EntryState state = ime.entry_state;
    if (ime.key_count >= zhuyin_max_symbol_bytes || state == EntryState::delivered) {
        error_beep(ctx.io);
        return 0;
    }
    // Must be read before the append, which moves the end of the keys.
    const bool after_apostrophe =
        ime.key_count > 0 && ime.key_buffer[static_cast<size_t>(ime.key_count - 1)] == '\'';
    const int position = ime.key_count;
    append(ime, symbol(index));
    // With a list shown, a consonant begins the second syllable by itself; a vowel does so only
    // after an apostrophe, else it extends the first. After two symbols (4 bytes) a consonant sets
    // start to 4. After an apostrophe zhuyin_key has already set start.
    if (state == EntryState::candidates && (after_apostrophe || index < zhuyin_initial_count)) {
        ime.entry_state = EntryState::words;
        if (!after_apostrophe) py.words_level().start = position;
    }
    // Reads the state again, not the saved copy, to include a second syllable begun just above. A
    // first syllable is looked up to three symbols (6 bytes); longer input is only redrawn.
    if (ime.entry_state == EntryState::words) {
        second_syllable(ctx, py);
    } else if (ime.key_count < 7) {
        lookup(ctx, py, 0);
    } else {
        pinyin_redraw_entry(ctx);
    }
    return 0;
}

// An apostrophe is one byte, a symbol two. With nothing typed the key goes to the field.
uint16_t backspace_key(ImeContext& ctx, PinyinMethod& py) {
    ImeState& ime = ctx.io.ime;
    if (ime.key_count == 0) return key::backspace;
    drop(ime, ime.key_buffer[static_cast<size_t>(ime.key_count - 1)] == '\'' ? 1 : 2);
    if (ime.entry_state == EntryState::words) {
        PinyinLevel& l = py.words_level();
        if (ime.key_count > l.start) {
            second_syllable(ctx, py);
            return 0;
        }
        // The second syllable is gone, so the base list returns. With start 5, seven bytes (two
        // symbols, an apostrophe, one symbol) drop to 5, then to 4 as the apostrophe goes too. If
        // a tone mark ends the keys, the state goes back to delivered instead.
        l.start = 0;
        EntryState state = EntryState::candidates;
        if (ends_with_tone(ime)) {
            state = EntryState::delivered;
        } else if (ime.key_count > 0 &&
                   ime.key_buffer[static_cast<size_t>(ime.key_count - 1)] == '\'') {
            drop(ime, 1);
        }
        uint8_t* base = l.base;
        const size_t length = l.base_length;
        // The list is shown in the candidates state; the final state is set only afterwards.
        ime.entry_state = EntryState::candidates;
        cand_show(ctx, base, static_cast<int>(length), CandMode::plain);
        ime.entry_state = state;
        py.tone_on_show = state == EntryState::delivered && py.tone_source != nullptr;
        return 0;
    }
    if (ime.key_count == 0) {
        cancel_entry(ctx, py);
        return 0;
    }
    // Looks the shortened keys up from the start, so a list can reappear after a symbol that
    // matched nothing.
    lookup(ctx, py, 0);
    return 0;
}

}  // namespace

const std::string_view zhuyin_symbols(symbol_text, 2 * zhuyin_symbol_count);

// The range test on key precedes the cast to char, so extended codes such as backspace (136)
// cannot match a layout character. The layouts hold no capitals, which therefore give -1.
int zhuyin_index(int layout, uint16_t key) {
    if (layout < 0 || layout > 2 || key == 0 || key > 0x7F) return -1;
    const std::string_view keys_of = zhuyin_layouts.substr(
        static_cast<size_t>(layout) * zhuyin_symbol_count, zhuyin_symbol_count);
    const size_t at = keys_of.find(static_cast<char>(key));
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

uint16_t zhuyin_key(ImeContext& ctx, ZhuyinMethod& zy, uint16_t key) {
    PinyinMethod& py = zy.py;
    ImeState& ime = ctx.io.ime;
    const bool tone_entry = ctx.io.settings.pinyin_no_tone == 0;
    // Without keys a leftover state other than association is void. Association keeps its state
    // but loses the old keys, unless a choice is pending.
    if (ime.entry_state != EntryState::association && ime.key_count == 0) {
        ime.entry_state = EntryState::none;
        py.words_level().start = 0;
    } else if (ime.entry_state == EntryState::association && !ime.candidate_selection_flag) {
        ime.key_buffer.fill(0);
        ime.key_count = 0;
    }
    const int index = zhuyin_index(ime.zhuyin_layout, key);
    const bool layout_key = index >= 0;
    EntryState state = ime.entry_state;

    if (state != EntryState::none) {
        if (is_digit(key)) {
            // Digits are also symbols and tones. In layout 0 with tone entry on, a typed 1 over
            // candidates is tone 1, but over words it chooses; 6 is not in that layout, so it
            // chooses whenever a state is active.
            const bool selects = !layout_key || state == EntryState::delivered ||
                                 state == EntryState::association || ctx.io.input.keypad_digit ||
                                 (state == EntryState::words && index >= zhuyin_tone_first) ||
                                 ime.candidate_selection_flag || !tone_entry;
            if (selects) {
                select(ctx, py, key);
                return 0;
            }
        }
        if (key == ' ') {
            select(ctx, py, key);
            return 0;
        }
        if (key == '<' || key == '>') return cand_page_key(ctx, key);
        if (key == key::backspace) {
            // The text is already in the field, so the field does the erasing.
            if (py.just_selected || state == EntryState::association) return key;
            // The first backspace after a delivery only ends that state; the keys stay for the
            // next one to shorten.
            if (state == EntryState::delivered) {
                ime.entry_state = EntryState::none;
                imode_draw_keys(ctx);
                return 0;
            }
        }
        // Typing after a choice begins a new entry, so the old keys and levels must go first. The
        // local state is reset too, since the tests below use it.
        if (layout_key && index <= zhuyin_tone_first &&
            (state == EntryState::association || py.just_selected)) {
            cancel_entry(ctx, py);
            state = EntryState::none;
        }
    }
    if (!layout_key) {
        // Unassigned letters and digits are swallowed with a beep, so they do not reach the field
        // as plain text.
        if (is_letter(key) || is_digit(key)) {
            error_beep(ctx.io);
            return 0;
        }
        // Fixes the shown list as the base and puts start behind the apostrophe. The state stays
        // candidates until symbol_key sees the next symbol. In layout 0 the apostrophe is itself a
        // symbol and does not get here.
        if (key == '\'' && state == EntryState::candidates) {
            py.words_level().base = ime.candidates;
            py.words_level().base_length = ime.candidates ? ime.candidate_length : 0;
            if (ime.key_count < ImeState::key_buffer_size - 1) append(ime, "'");
            py.words_level().start = ime.key_count;
            pinyin_redraw_entry(ctx);
            return 0;
        }
        if (key != key::backspace) return key;
    }
    py.just_selected = false;
    if (key == key::backspace) return backspace_key(ctx, py);
    if (index < zhuyin_tone_first) return symbol_key(ctx, py, index);
    // A tone needs a first-syllable list to narrow; otherwise its key goes to the field.
    if (state != EntryState::candidates || ime.key_count == 0) return key;
    return tone_key(ctx, py, index);
}

KeyResult ZhuyinMethod::key(ImeContext& ctx, uint16_t key) {
    return KeyResult::used_or_field(zhuyin_key(ctx, *this, key));
}

void ZhuyinMethod::selected(ImeContext& ctx, const Selection& selection) {
    pinyin_selected(ctx, py, selection);
}

// Output is an empty string from the start, and a null or sizeless buffer gives 0. Characters
// outside GB2312 use the GBK table; for the others the top bits are stripped, so B0h becomes 30h.
int ZhuyinMethod::reading(uint8_t first, uint8_t second, char* out, int size) const {
    if (!out || size < 1) return 0;
    out[0] = 0;
    if (!gbk::is_gb2312(first, second))
        return gbk_reading(py.dicts.gbk, first, second, true, out, size);
    return static_cast<int>(dict::list_readings(py.dicts.pinyin, static_cast<uint8_t>(first & 0x7F),
                                                static_cast<uint8_t>(second & 0x7F), true,
                                                std::span<char>(out, static_cast<size_t>(size))));
}

// Stores a pointer, so zy, and the PinyinMethod it refers to, must outlive their use through ctx.
void zhuyin_install(ImeContext& ctx, ZhuyinMethod& zy) {
    ctx.methods[static_cast<size_t>(InputMethod::zhuyin)] = &zy;
}

}  // namespace hx
