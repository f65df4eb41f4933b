/*
 * Turns each key of a PinYin entry into a new candidate list or a selection. The entry state
 * steers it as a number: 0 has no list, 1 a list chosen by tone, 3 the list of the first syllable,
 * 4 to 6 the words of two to four syllables. pinyin_key selects, pages and closes, and passes
 * other keys to a handler; for letters that leads to pinyin_lookup, which gathers and sorts the
 * characters of one syllable. Each level remembers where its syllable starts and the list it
 * narrows, so Backspace can go back a step. pinyin_selected counts a choice and moves it forward.
 */
#include "runtime/ime/pinyin_method.h"

#include <algorithm>
#include <cstring>

#include "runtime/dict/syllable_text.h"
#include "runtime/ime/candidates.h"
#include "runtime/ime/input_bar.h"
#include "runtime/input/key_codes.h"
#include "runtime/input/keyboard.h"
#include "runtime/input/sound.h"

namespace hx {

// The list closes but the keys stay on the bar.
void pinyin_close_list(ImeContext& ctx, PinyinMethod& py) {
    // The entry state and the levels stay as they are; a caller that wants state 0 sets it before
    // the call.
    ImeState& ime = ctx.io.ime;
    ime.candidate_length = 0;
    ime.label_count = 0;
    py.tone_on_show = false;
    imode_draw_keys(ctx);
}

// The keys changed but the list stays: the page is drawn again with them.
void pinyin_redraw_entry(ImeContext& ctx) {
    ImeState& ime = ctx.io.ime;
    // Fewer than two bytes cannot hold a character, so there is no page to draw and the keys alone
    // are drawn.
    if (ime.candidates && ime.candidate_length >= 2)
        cand_page(ctx, ime.page_first);
    else
        imode_draw_keys(ctx);
}

// The characters of one syllable with its tone, shown from a copy (the
// association reordering then changes only the bar) while a selection still
// reorders the dictionary's own list; the list is the base of a second
// syllable, and digits select (entry state 1).
void pinyin_show_tone_list(ImeContext& ctx, PinyinMethod& py, const uint8_t* chars, size_t length) {
    ImeState& ime = ctx.io.ime;
    const size_t n = std::min(length, py.display.size()) & ~size_t{1};
    std::memcpy(py.display.data(), chars, n);
    py.display_length = n;
    py.levels.fill(PinyinLevel{});
    ime.entry_state = EntryState::candidates;
    cand_show(ctx, py.display.data(), static_cast<int>(n), CandMode::reorder);
    py.levels[4].base = py.display.data();
    py.levels[4].base_length = n;
    // Rebuilds a writable pointer from the offset of `chars`, which must therefore lie in the
    // dictionary's buffer. The full length is kept, not the cut one, because a selection finds its
    // character there by value.
    py.tone_source = py.dicts.pinyin.buffer.data() + (chars - py.dicts.pinyin.buffer.data());
    py.tone_source_length = length;
    py.tone_on_show = true;
    ime.entry_state = EntryState::delivered;
}

namespace {

int state_of(const ImeState& ime) { return static_cast<int>(ime.entry_state); }
void set_state(ImeState& ime, int state) { ime.entry_state = static_cast<EntryState>(state); }

bool is_letter(uint16_t key) { return key >= 'a' && key <= 'z'; }
bool is_digit(uint16_t key) { return key >= '0' && key <= '9'; }

// Words come from the association dictionary. Without it letter_key stays at the first syllable
// and apostrophe_key beeps.
bool association_there(const ImeContext& ctx, const PinyinMethod& py) {
    return !ctx.io.ime.association_unavailable && !py.dicts.assoc.unavailable;
}

void clear_levels(PinyinMethod& py) { py.levels.fill(PinyinLevel{}); }

uint8_t last_key(const ImeState& ime) {
    return ime.key_count > 0 ? ime.key_buffer[static_cast<size_t>(ime.key_count - 1)] : 0;
}

// Closes the entry. The association base outlives it: the next typed list is
// still reordered by it.
void cancel_entry(ImeContext& ctx, PinyinMethod& py) {
    imode_cancel_entry(ctx);
    clear_levels(py);
    py.tone_on_show = false;
    py.one_letter = false;
}


void show(ImeContext& ctx, PinyinMethod& py, uint8_t* list, size_t length, CandMode mode) {
    // Any list shown this way replaces a tone list, so a selection must no longer reorder
    // tone_source. show_base sets the flag again when it returns to a tone list.
    py.tone_on_show = false;
    cand_show(ctx, list, static_cast<int>(std::min<size_t>(length, 0xFFFF)), mode);
}

// The list on show as the base of a new level.
void enter_level(ImeContext& ctx, PinyinMethod& py, int level, int start) {
    const ImeState& ime = ctx.io.ime;
    PinyinLevel& l = py.levels[static_cast<size_t>(level)];
    l.start = start;
    // Level 4 has its base already, from pinyin_lookup or pinyin_show_tone_list. Higher levels
    // take the list still on the bar, so this has to run before the new syllable's list is shown.
    if (level > 4) {
        l.base = ime.candidates;
        l.base_length = ime.candidates ? ime.candidate_length : 0;
    }
}

// Callers read 0 as a full syllable, 1 as an initial alone and a negative result as no syllable;
// an empty or impossible range counts as the last.
int parse_keys(const ImeState& ime, int start, int end, int& initial, int& fin) {
    if (start < 0 || end > ime.key_count || end <= start) return -1;
    const std::string_view keys(reinterpret_cast<const char*>(ime.key_buffer.data()) + start,
                                static_cast<size_t>(end - start));
    return dict::parse_pinyin(keys, initial, fin);
}

// The error beep and the tone prompt for 30 ticks; the bar comes back after.
void tone_prompt(ImeContext& ctx) {
    error_beep(ctx.io);
    screen_show_on_bar(ctx.io, tone_prompt_text, ctx.io.settings.error_message_color);
    input_wait_ticks(ctx.io, tone_prompt_ticks);
    imode_redraw_bar(ctx);
}

uint16_t select(ImeContext& ctx, PinyinMethod& py, uint16_t key, bool reorders) {
    // pinyin_selected reads pick_reorders for this one pick; it goes back to true afterwards so
    // that later picks reorder again.
    py.pick_reorders = reorders;
    cand_select(ctx, key);
    py.pick_reorders = true;
    ctx.io.ime.candidate_selection_flag = false;
    return 0;
}

// Level 4: the words of the base's characters continued by a character of the
// second syllable (py.current).
void show_pairs(ImeContext& ctx, PinyinMethod& py) {
    // Needs a pinyin_lookup that returned 1 just before, which sets py.current. The base is read
    // but not changed, so it can be shown again on Backspace.
    const PinyinLevel& l = py.levels[4];
    py.chars.clear();
    py.chars.add_list(py.current, py.current_length);
    const size_t n = form_pairs(py.dicts.assoc, l.base, l.base_length, py.chars, py.pairs);
    ctx.io.ime.assoc_memo = nullptr;
    show(ctx, py, py.pairs.data(), n, CandMode::plain);
}

// Levels 5 and 6: the base's words narrowed by the level's syllable. Initial
// pairs are always tried here, so a slip in a long word still finds it.
void narrow_level(ImeContext& ctx, PinyinMethod& py, int level) {
    const PinyinLevel& l = py.levels[static_cast<size_t>(level)];
    // gather_syllable reads 2 as initial pairs without final pairs, so a setting of 0 still
    // tolerates the initial here.
    const int tolerance = ctx.io.settings.pinyin_tolerance == 0 ? 2 : ctx.io.settings.pinyin_tolerance;
    // At levels 5 and 6 a failed lookup leaves the old list on the bar, so it is redrawn with the
    // new keys.
    if (!pinyin_lookup(ctx, py, l.start, tolerance)) {
        pinyin_redraw_entry(ctx);
        return;
    }
    py.chars.clear();
    py.chars.add_list(py.current, py.current_length);
    // Level-5 words fill the area from its start, level-6 words follow them.
    size_t at = 0;
    // The base of level 6 is itself the level-5 result in py.narrow. If that takes 120 bytes,
    // writing starts at byte 120; starting at 0 would overwrite the words being read and the list
    // Backspace returns to.
    if (level == 6 && l.base >= py.narrow.data() && l.base < py.narrow.data() + py.narrow.size())
        at = static_cast<size_t>(l.base - py.narrow.data()) + l.base_length;
    at = std::min(at, py.narrow.size());
    const size_t n = narrow_words(l.base, l.base_length, level == 5 ? 4 : 6, py.chars,
                                  std::span<uint8_t>(py.narrow).subspan(at));
    show(ctx, py, py.narrow.data() + at, n, CandMode::plain);
}

// The list of a level shown again after its syllable was taken back.
void show_base(ImeContext& ctx, PinyinMethod& py, int level, int new_state) {
    PinyinLevel& l = py.levels[static_cast<size_t>(level)];
    // Base and length are copied out first, because `l` refers to the level that is cleared two
    // lines on.
    uint8_t* base = l.base;
    const size_t length = l.base_length;
    l = PinyinLevel{};
    set_state(ctx.io.ime, new_state <= 3 ? 3 : new_state);
    show(ctx, py, base, length, new_state <= 3 ? CandMode::reorder : CandMode::plain);
    // A return to the first syllable makes its list the base of level 4 again, so a new second
    // syllable can start from it. A return to state 4 or 5 needs nothing, as the lower levels were
    // not cleared.
    if (new_state <= 3) py.levels[4].base = base, py.levels[4].base_length = length;
    if (new_state == 1) {
        set_state(ctx.io.ime, 1);
        py.tone_on_show = py.tone_source != nullptr;
    }
}

void lookup_second(ImeContext& ctx, PinyinMethod& py) {
    const PinyinLevel& l = py.levels[4];
    const ImeState& ime = ctx.io.ime;
    // The limit counts the keys of the second syllable alone: in "nihao" l.start is 2, so it has
    // three keys.
    if (l.base_length >= 2 && ime.key_count - l.start < pinyin_syllable_keys) {
        // A syllable with no characters has closed the list already.
        if (pinyin_lookup(ctx, py, l.start)) show_pairs(ctx, py);
    } else {
        pinyin_redraw_entry(ctx);
    }
}

// Keys after a leading "i": one word of numeral characters.
uint16_t numeral_key(ImeContext& ctx, PinyinMethod& py, uint16_t key) {
    ImeState& ime = ctx.io.ime;
    if (is_digit(key) || is_letter(key)) {
        if (ime.key_count >= pinyin_max_keys) {
            error_beep(ctx.io);
            return 0;
        }
        ime.append_key(static_cast<uint8_t>(key));
    } else if (key == key::backspace) {
        ime.remove_last_key();
        if (ime.key_count == 0) {
            cancel_entry(ctx, py);
            return 0;
        }
    } else {
        return key;
    }
    // The "i" alone set one_letter, and pinyin_key would then take a digit in state 3 as a
    // selection. For "i25" the 2 brings up the list, and the 5 has to reach this function as
    // another numeral.
    py.one_letter = false;
    const size_t n = numeral_word(
        std::span<const uint8_t>(ime.key_buffer.data() + 1, static_cast<size_t>(ime.key_count - 1)),
        py.numerals);
    // Just the "i" is left, or a key did not convert: the list closes but the keys stay, and state
    // 0 lets typing go on.
    if (n == 0) {
        set_state(ime, 0);
        pinyin_close_list(ctx, py);
        return 0;
    }
    set_state(ime, 3);
    show(ctx, py, py.numerals.data(), n, CandMode::plain);
    return 0;
}

uint16_t tone_key(ImeContext& ctx, PinyinMethod& py, uint16_t key) {
    ImeState& ime = ctx.io.ime;
    if (ime.key_count == 0) return key;  // no letters: the digit is text
    if (key < '1' || key > '5') {
        tone_prompt(ctx);
        return 0;
    }
    if (!is_letter(last_key(ime)) || ime.key_count >= pinyin_max_keys) {
        error_beep(ctx.io);
        return 0;
    }
    const int state = state_of(ime);
    const int start = state == 4 ? py.levels[4].start : 0;
    int initial = 0, fin = 0;
    // A tone needs a full syllable; an initial alone, such as "zh", ends the entry here.
    if (parse_keys(ime, start, ime.key_count, initial, fin) != 0) {
        cancel_entry(ctx, py);
        error_beep(ctx.io);
        return 0;
    }
    size_t length = 0;
    const uint8_t* chars = dict::find_syllable(py.dicts.pinyin, initial,
                                               dict::final_tone_byte(fin, key - '0'), length);
    if (!chars || length < 2) {
        error_beep(ctx.io);
        return 0;
    }
    // The digit joins the keys once the syllable is known to have characters, so a tone without
    // any leaves the entry as it was.
    ime.append_key(static_cast<uint8_t>(key));
    // Shown through a copy, so that the association reordering touches only
    // the bar; a selection reorders the dictionary's own list.
    pinyin_show_tone_list(ctx, py, chars, length);
    return 0;
}

uint16_t backspace_key(ImeContext& ctx, PinyinMethod& py) {
    ImeState& ime = ctx.io.ime;
    if (ime.key_count == 0) return key::backspace;
    ime.remove_last_key();
    const int state = state_of(ime);
    if (state <= 3) {
        if (ime.key_count == 0) {
            cancel_entry(ctx, py);
            return 0;
        }
        pinyin_lookup(ctx, py, 0);
        return 0;
    }
    PinyinLevel& l = py.levels[static_cast<size_t>(state)];
    // Keys of this level's syllable remain, so its list is built again from the unchanged base.
    if (ime.key_count > l.start) {
        if (state == 4)
            lookup_second(ctx, py);
        else
            narrow_level(ctx, py, state);
        return 0;
    }
    // The level's syllable is gone: back to the list it began from. A trailing
    // apostrophe goes with it, so the next letter begins the level again.
    if (state == 4) py.one_letter = false;
    // In "ma3s" the s opened level 4 at position 3. Taking it back leaves the 3 as last key, so
    // the tone list returns with state 1 and not 3.
    const uint8_t last = last_key(ime);
    if (state == 4 && last >= '1' && last <= '5') {
        show_base(ctx, py, 4, 1);
        return 0;
    }
    if (last == '\'') ime.remove_last_key();
    show_base(ctx, py, state, state - 1);
    return 0;
}

// For "nihao" the n and i look up the first syllable in state 3. The h begins a syllable, so level
// 4 starts at position 2, and h, a and o each form the pairs again from the characters of "ni".
// State 6 is the last: letters after it stay in the fourth syllable.
uint16_t letter_key(ImeContext& ctx, PinyinMethod& py, uint16_t key) {
    ImeState& ime = ctx.io.ime;
    if (ime.key_count >= pinyin_max_keys) {
        error_beep(ctx.io);
        return 0;
    }
    const int position = ime.key_count;
    const uint8_t previous = last_key(ime);
    ime.append_key(static_cast<uint8_t>(key));
    int state = state_of(ime);
    if (association_there(ctx, py) && position > 0) {
        // After a tone the syllable is complete, so whatever letter follows begins the second one
        // without asking begins_syllable.
        if (state == 1) {
            state = 4;
            set_state(ime, state);
            enter_level(ctx, py, 4, position);
        } else if (state >= 3 && state <= 5 && previous != '\'' &&
                   begins_syllable(previous, static_cast<uint8_t>(key), position)) {
            ++state;
            set_state(ime, state);
            enter_level(ctx, py, state, position);
        }
    }
    if (state <= 3) {
        if (ime.key_count < pinyin_syllable_keys)
            pinyin_lookup(ctx, py, 0);
        else
            pinyin_redraw_entry(ctx);
    } else if (state == 4) {
        lookup_second(ctx, py);
    } else {
        const PinyinLevel& l = py.levels[static_cast<size_t>(state)];
        if (l.base_length >= 2 && ime.key_count - l.start < pinyin_syllable_keys)
            narrow_level(ctx, py, state);
        else
            pinyin_redraw_entry(ctx);
    }
    return 0;
}

// pinyin_key lets this run in states 3 to 5, so the new state is 4 to 6. The list on the bar stays
// until the next letter.
uint16_t apostrophe_key(ImeContext& ctx, PinyinMethod& py) {
    ImeState& ime = ctx.io.ime;
    if (ime.key_count >= pinyin_max_keys || last_key(ime) == '\'' || !association_there(ctx, py)) {
        error_beep(ctx.io);
        return 0;
    }
    const int state = state_of(ime) + 1;
    set_state(ime, state);
    ime.append_key('\'');
    // Called after the append, so the level starts behind the apostrophe: at 3 in "xi'an".
    // letter_key sees the apostrophe as the previous key and does not raise the level again.
    enter_level(ctx, py, state, ime.key_count);
    if (state == 4) {
        py.levels[4].base = py.display.data();
        py.levels[4].base_length = py.display_length;
    }
    pinyin_redraw_entry(ctx);
    return 0;
}

}  // namespace

// With start 0 it shows the list of the first syllable itself and returns 0 whether or not it
// found one. With a later start it shows nothing, leaves the sorted characters in py.current and
// returns 1, or 0 when there are none. py.current points into working memory, so callers put it
// into a CharSet at once. A negative tolerance means the user's setting.
int pinyin_lookup(ImeContext& ctx, PinyinMethod& py, int start, int tolerance) {
    ImeState& ime = ctx.io.ime;
    const SettingsRecord& s = ctx.io.settings;
    dict::PinyinDictionary& d = py.dicts.pinyin;
    int initial = 0, fin = 0;
    const int parsed = parse_keys(ime, start, ime.key_count, initial, fin);
    // No tone fits an initial alone, so pinyin_key lets digits select while this is set.
    py.one_letter = ime.key_count == 1 || parsed == 1;
    py.current = nullptr;
    py.current_length = 0;

    std::span<const uint8_t> found;
    if (parsed >= 0) {
        const int t = tolerance >= 0 ? tolerance : s.pinyin_tolerance;
        found = gather_syllable(d, py.dicts.tolerance, initial, parsed == 1 ? -1 : fin, t,
                                py.tolerance);
    }
    // State 4 closes the list but keeps its level, so another letter can still complete the
    // syllable. States 5 and 6 leave the list to narrow_level.
    if (found.size() < 2) {
        if (start == 0) {
            set_state(ime, 0);
            pinyin_close_list(ctx, py);
        } else if (state_of(ime) < 5) {
            pinyin_close_list(ctx, py);
        }
        return 0;
    }

    // A group of the dictionary is sorted through the copy area (at most 2000
    // bytes of it); the tolerance list is ours and is sorted where it is.
    const bool ours = found.data() == py.tolerance.data();
    uint8_t* list = ours ? py.tolerance.data()
                         : d.buffer.data() + (found.data() - d.buffer.data());
    const size_t length = std::min(found.size(), dict::kSortCopyBytes) & ~size_t{1};
    const std::span<uint8_t> sorted = dict::sort_by_use(d, list, length, ours);

    if (start > 0) {
        py.current = sorted.data();
        py.current_length = sorted.size();
        return 1;
    }

    set_state(ime, 3);
    // build_display_list uses this set to drop repeats, so characters of an earlier syllable must
    // not be left in it.
    py.chars.clear();
    size_t n = 0;
    // This initial skips the filters: level-2 characters, row 15 and repeats all stay.
    if (initial == dict::kInitialV) {
        n = std::min(sorted.size(), py.display.size()) & ~size_t{1};
        std::memcpy(py.display.data(), sorted.data(), n);
    } else {
        n = build_display_list(sorted.data(), sorted.size(), parsed == 1, s.fanti == 0,
                               py.display, py.chars);
    }
    py.display_length = n;
    // The filters can empty a list that had characters, for instance when an initial has level-2
    // characters alone.
    if (n < 2) {
        set_state(ime, 0);
        pinyin_close_list(ctx, py);
        return 0;
    }
    show(ctx, py, py.display.data(), n, CandMode::reorder);
    // The next syllable combines with what was shown. Lookups with a later start do not write
    // py.display, so this base holds while the levels build on it.
    py.levels[4].base = py.display.data();
    py.levels[4].base_length = n;
    return 0;
}

// Returns 0 when the key was used and the key itself when it was not. Keys that act on a list come
// first, then those that are no part of an entry are returned, and the rest go to their handlers.
uint16_t pinyin_key(ImeContext& ctx, PinyinMethod& py, uint16_t key) {
    ImeState& ime = ctx.io.ime;
    const SettingsRecord& s = ctx.io.settings;
    const bool tone_entry = s.pinyin_no_tone == 0;

    // Without keys a leftover state means nothing and is reset, except for an association list,
    // which stands without typed keys.
    if (ime.entry_state != EntryState::association && ime.key_count == 0) {
        ime.entry_state = EntryState::none;
        for (PinyinLevel& l : py.levels) l.start = 0;
    }
    int state = state_of(ime);

    if (state != 0) {
        if (key == ' ') return select(ctx, py, key, true);
        if (key == ',' || key == '.') return cand_page_key(ctx, key);
        if (key == '/') {
            cancel_entry(ctx, py);
            return 0;
        }
        if (is_digit(key)) {
            // Outside state 3 a digit can be no tone, and a keypad digit is not taken as one;
            // after an initial alone there is nothing to give a tone to.
            if (state != 3 || ctx.io.input.keypad_digit || py.one_letter)
                return select(ctx, py, key, true);
            // In a list of typed keys a main-keyboard digit is a tone while tone
            // entry is on; ALT+digit and the mouse still select, but then the
            // list closes and nothing is reordered.
            const bool flagged = ime.candidate_selection_flag;
            if (tone_entry) ime.candidate_selection_flag = false;
            // With tone entry off a digit selects, except after a leading "i", where it is a
            // numeral. What is not selected here goes on to numeral_key or tone_key.
            if (flagged || (!tone_entry && ime.key_buffer[0] != 'i'))
                return select(ctx, py, key, false);
        }
        if (key == key::backspace) {
            if (py.just_selected || state == 2) return key;
            // The first Backspace after a tone closes the list and leaves the digit among the
            // keys; the next one, now in state 0, removes it.
            if (state == 1) {
                set_state(ime, 0);
                pinyin_close_list(ctx, py);
                return 0;
            }
        }
        // A letter after a selection belongs to a new entry, so the old keys must go before it is
        // appended.
        if (is_letter(key) && (state == 2 || py.just_selected)) {
            cancel_entry(ctx, py);
            state = 0;
        }
    }

    if (!is_digit(key)) {
        const bool apostrophe = key == '\'';
        if (apostrophe && (state < 3 || state > 5)) return key;
        if (!apostrophe && !is_letter(key) && key != key::backspace) return key;
        py.just_selected = false;
    }

    // Stands before the other handlers, since after a leading "i" letters and digits are numerals.
    // The "i" itself meets an empty buffer and goes to letter_key.
    if (ime.key_count > 0 && ime.key_buffer[0] == 'i') return numeral_key(ctx, py, key);
    if (key == '\'') return apostrophe_key(ctx, py);
    if (is_letter(key)) return letter_key(ctx, py, key);
    if (is_digit(key)) return tone_key(ctx, py, key);
    return backspace_key(ctx, py);
}

void pinyin_selected(ImeContext& ctx, PinyinMethod& py, const Selection& sel) {
    ImeState& ime = ctx.io.ime;
    const SettingsRecord& s = ctx.io.settings;
    if (!sel.bytes || sel.length < 2) return;
    const int from = static_cast<int>(sel.from);
    const bool word = sel.bytes[0] >= 0x80;
    const uint8_t first = sel.bytes[0];
    const uint8_t second = sel.bytes[1];
    dict::count_use(py.dicts.pinyin, sel.bytes, static_cast<size_t>(sel.length));

    // Picks from words of several syllables reorder whenever dynamic ordering is on; others depend
    // on how the pick was made. The use count above is kept in either case.
    if (s.dynamic_order && (from >= 4 || (py.pick_reorders && !sel.flagged))) {
        bool done = false;
        if (from >= 4 && word) {
            // A word of several syllables: its continuation moves forward in the
            // association list of its first character, in the dictionary.
            size_t length = 0;
            const uint8_t* words = dict::find_words(py.dicts.assoc, first, second, length);
            if (words) {
                uint8_t* list =
                    py.dicts.assoc.block.data() + (words - py.dicts.assoc.block.data());
                // The word B0 21 31 22 33 24 is looked up by its first character 30 21, and the
                // remaining 31 22 33 24 is the entry to find in that character's list.
                const std::span<const uint8_t> rest(sel.bytes + 2,
                                                    static_cast<size_t>(sel.length - 2));
                const long at = find_continuation(list, length, rest);
                if (at >= 0) {
                    move_chosen_forward(list, length, static_cast<size_t>(at), rest.size());
                    done = true;
                }
            }
        } else if (py.tone_on_show && !word && py.tone_source) {
            move_character_forward(py.tone_source, py.tone_source_length, first, second);
            done = true;
        }
        // Nothing was moved in a dictionary, so the entry moves in the list on the bar.
        if (!done && ime.candidates)
            move_chosen_forward(ime.candidates, ime.candidate_length,
                                static_cast<size_t>(sel.offset), static_cast<size_t>(sel.length));
    }

    bool associated = false;
    // Associations follow a single character below D8h, so not a level-2 one, picked in a state up
    // to 3. A pick from an association list does not open another here. A result of 0 from the
    // hook counts as shown and keeps the entry from being cancelled below.
    if (sel.length == 2 && from <= 3 && sel.from != EntryState::association &&
        !s.no_auto_lianxiang && association_there(ctx, py) && (first | 0x80) < 0xD8 &&
        ctx.hooks.assoc_show) {
        associated = ctx.hooks.assoc_show(static_cast<uint8_t>(first | 0x80),
                                          static_cast<uint8_t>(second | 0x80)) == 0;
    }
    if (associated) {
        py.tone_on_show = false;
    } else if (!sel.flagged) {
        cancel_entry(ctx, py);
    }
    if (from >= 4 || sel.flagged) ime.assoc_memo = nullptr;
    if (sel.flagged) ime.assoc_base_length = 0;
    if (ime.entry_state == EntryState::candidates) ime.entry_state = EntryState::delivered;
    // Tells pinyin_key that the next letter starts a new entry and that Backspace belongs to the
    // text. Set after cancel_entry, which does not touch it.
    py.just_selected = true;
    clear_levels(py);
}

int pinyin_reading(const dict::PinyinDictionary& d, uint8_t first, uint8_t second, char* out,
                   int size) {
    if (!out || size < 1) return 0;
    // The caller gets an empty string even when the character has no reading.
    out[0] = 0;
    const size_t n = dict::list_readings(d, static_cast<uint8_t>(first & 0x7F),
                                         static_cast<uint8_t>(second & 0x7F), false,
                                         std::span<char>(out, static_cast<size_t>(size)));
    return static_cast<int>(n);
}

// The handlers keep references to both arguments, so ctx and py must live as long as the handlers
// can be called.
void pinyin_install(ImeContext& ctx, PinyinMethod& py) {
    MethodHandler& h = ctx.methods[static_cast<size_t>(InputMethod::pinyin)];
    h.key = [&ctx, &py](uint16_t key) { return pinyin_key(ctx, py, key); };
    h.selected = [&ctx, &py](const Selection& s) { pinyin_selected(ctx, py, s); };
    h.reading = [&py](uint8_t first, uint8_t second, char* out, int size) {
        return pinyin_reading(py.dicts.pinyin, first, second, out, size);
    };
}

}  // namespace hx
