#include "runtime/ime/pinyin_method.h"

#include <algorithm>
#include <cstring>

#include "platform/gbk.h"
#include "platform/machine.h"
#include "runtime/dict/syllable_text.h"
#include "runtime/ime/candidates.h"
#include "runtime/ime/gbk_reading.h"
#include "runtime/ime/input_bar.h"
#include "runtime/ime/pinyin_names.h"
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
    if (ime.candidates && ime.candidate_length >= 2) cand_page(ctx, ime.page_first);
    else imode_draw_keys(ctx);
}

// The characters of one syllable with its tone, shown from a copy (the
// association reordering then changes only the bar) while a selection still
// reorders the dictionary's own list; the list is the base of a second
// syllable, and digits select (entry state delivered).
void pinyin_show_tone_list(ImeContext& ctx, PinyinMethod& py, const uint8_t* chars, size_t length) {
    ImeState& ime = ctx.io.ime;
    const size_t n = std::min(length, py.display.size()) & ~size_t{1};
    std::memcpy(py.display.data(), chars, n);
    py.display_length = n;
    py.display_shown = n;
    py.levels.fill(PinyinLevel{});
    ime.entry_state = EntryState::candidates;
    cand_show(ctx, py.display.data(), static_cast<int>(n), CandMode::reorder);
    py.words_level().base = py.display.data();
    py.words_level().base_length = n;
    py.tone_source = py.dicts.pinyin.buffer.data() + (chars - py.dicts.pinyin.buffer.data());
    py.tone_source_length = length;
    py.tone_on_show = true;
    ime.entry_state = EntryState::delivered;
}

namespace {

bool is_letter(uint16_t key) { return key >= 'a' && key <= 'z'; }
bool is_digit(uint16_t key) { return key >= '0' && key <= '9'; }

// Words come from the association dictionary. Without it letter_key stays at the first syllable
// and apostrophe_key beeps.
bool association_there(const ImeContext& ctx, const PinyinMethod& py) {
    return !ctx.io.ime.association_unavailable && !py.dicts.assoc.unavailable;
}

void clear_levels(PinyinMethod& py) { py.levels.fill(PinyinLevel{}); }

// Closes the entry. The association base outlives it: the next typed list is
// still reordered by it.
void cancel_entry(ImeContext& ctx, PinyinMethod& py) {
    imode_cancel_entry(ctx);
    clear_levels(py);
    py.other_cut = false;
    py.tone_on_show = false;
    py.one_letter = false;
}

void show(ImeContext& ctx, PinyinMethod& py, uint8_t* list, size_t length, CandMode mode) {
    // Any list shown this way replaces a tone list, so a selection must no longer reorder
    // tone_source. show_base sets the flag again when it returns to a tone list.
    py.tone_on_show = false;
    cand_show(ctx, list, static_cast<int>(std::min<size_t>(length, 0xFFFF)), mode);
}

// The list on show as the base of a new level (the words level takes its base
// from the first syllable's list, set where that list is shown).
void enter_level(ImeContext& ctx, PinyinMethod& py, EntryState level, int start) {
    const ImeState& ime = ctx.io.ime;
    PinyinLevel& l = py.level(level);
    l.start = start;
    if (level > EntryState::words) {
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

KeyResult select(ImeContext& ctx, PinyinMethod& py, uint16_t key, bool reorders) {
    py.pick_reorders = reorders;
    const int picked = cand_select(ctx, key);
    py.pick_reorders = true;
    ctx.io.ime.candidate_selection_flag = false;
    return picked < 0 ? KeyResult::rejected() : KeyResult::accepted();
}

// The words level: the words of the base's characters continued by a character
// of the second syllable (py.current).
void show_pairs(ImeContext& ctx, PinyinMethod& py) {
    const PinyinLevel& l = py.words_level();
    const ImeState& ime = ctx.io.ime;
    py.chars.clear();
    py.chars.add_list(py.current, py.current_length);
    // The two typed syllables, for the words' own readings: the first ends
    // before an apostrophe or a tone digit.
    int first_end = l.start;
    while (first_end > 0 && !is_letter(ime.key_buffer[static_cast<size_t>(first_end - 1)]))
        --first_end;
    const int tolerance = ctx.io.settings.pinyin_tolerance;
    int initial[2] = {0, 0}, fin[2] = {0, 0};
    const int parsed[2] = {parse_keys(ime, 0, first_end, initial[0], fin[0]),
                           parse_keys(ime, l.start, ime.key_count, initial[1], fin[1])};
    TypedSyllable typed[2];
    PairFacts facts{&py.dicts.words, nullptr, nullptr};
    if (parsed[0] >= 0 && parsed[1] >= 0) {
        for (int k = 0; k < 2; ++k)
            typed[k] = typed_syllable(py.dicts.tolerance, initial[k], parsed[k] == 1 ? -1 : fin[k],
                                      tolerance);
        facts.first = &typed[0];
        facts.second = &typed[1];
    }
    size_t n = form_pairs(py.dicts.assoc, l.base, l.base_length, py.chars, py.pairs, facts);
    n = pinyin_names_word(ctx, py, py.pairs.data(), n, py.pairs.size());
    ctx.io.ime.assoc_memo = nullptr;
    show(ctx, py, py.pairs.data(), n, CandMode::plain);
}

// The third and fourth syllables: the base's words narrowed by the level's
// syllable. Initial pairs are always tried here, so a slip in a long word still
// finds it.
void narrow_level(ImeContext& ctx, PinyinMethod& py, EntryState level) {
    const PinyinLevel& l = py.level(level);
    const int tolerance =
        ctx.io.settings.pinyin_tolerance == 0 ? 2 : ctx.io.settings.pinyin_tolerance;
    if (!pinyin_lookup(ctx, py, l.start, tolerance)) {
        pinyin_redraw_entry(ctx);
        return;
    }
    py.chars.clear();
    py.chars.add_list(py.current, py.current_length);
    // Third-syllable words fill the area from its start, fourth-syllable words
    // follow them.
    size_t at = 0;
    if (level == EntryState::fourth_syllable && l.base >= py.narrow.data() &&
        l.base < py.narrow.data() + py.narrow.size())
        at = static_cast<size_t>(l.base - py.narrow.data()) + l.base_length;
    at = std::min(at, py.narrow.size());
    const size_t syllable_bytes = level == EntryState::third_syllable ? 4 : 6;
    // The level's typed syllable, for the words' own readings.
    int initial = 0, fin = 0;
    const int parsed = parse_keys(ctx.io.ime, l.start, ctx.io.ime.key_count, initial, fin);
    const TypedSyllable typed =
        typed_syllable(py.dicts.tolerance, initial, parsed == 1 ? -1 : fin, tolerance);
    size_t n = narrow_words(l.base, l.base_length, syllable_bytes, py.chars,
                            std::span<uint8_t>(py.narrow).subspan(at), &py.dicts.words,
                            parsed >= 0 ? &typed : nullptr);
    n = pinyin_names_word(ctx, py, py.narrow.data() + at, n, py.narrow.size() - at);
    show(ctx, py, py.narrow.data() + at, n, CandMode::plain);
}

// The list of a level shown again after its syllable was taken back: the
// first syllable's list (candidates, or delivered after a tone) or the words
// of the level before.
void show_base(ImeContext& ctx, PinyinMethod& py, EntryState level, EntryState new_state) {
    PinyinLevel& l = py.level(level);
    uint8_t* base = l.base;
    const size_t length = l.base_length;
    l = PinyinLevel{};
    const bool first_syllable = new_state <= EntryState::candidates;
    ctx.io.ime.entry_state = first_syllable ? EntryState::candidates : new_state;
    // The first syllable's list comes back with its GBK characters.
    const size_t shown = first_syllable && base == py.display.data() &&
                                 length == py.display_length && py.display_shown > length
                             ? py.display_shown
                             : length;
    show(ctx, py, base, shown, first_syllable ? CandMode::reorder : CandMode::plain);
    if (first_syllable) py.words_level().base = base, py.words_level().base_length = length;
    if (new_state == EntryState::delivered) {
        ctx.io.ime.entry_state = EntryState::delivered;
        py.tone_on_show = py.tone_source != nullptr;
    }
}

void lookup_second(ImeContext& ctx, PinyinMethod& py) {
    const PinyinLevel& l = py.words_level();
    const ImeState& ime = ctx.io.ime;
    if (l.base_length >= 2 && ime.key_count - l.start < pinyin_syllable_keys) {
        // A syllable with no characters has closed the list already.
        if (pinyin_lookup(ctx, py, l.start)) show_pairs(ctx, py);
    } else {
        pinyin_redraw_entry(ctx);
    }
}

// A key onto (Backspace: off) a numeral entry: one word of numeral characters
// for the keys after the leading "i".
void numeral_key(ImeContext& ctx, PinyinMethod& py, uint16_t key) {
    ImeState& ime = ctx.io.ime;
    if (key == key::backspace) ime.remove_last_key();
    else ime.append_key(static_cast<uint8_t>(key));
    py.one_letter = false;
    const size_t n = numeral_word(
        std::span<const uint8_t>(ime.key_buffer.data() + 1, static_cast<size_t>(ime.key_count - 1)),
        py.numerals);
    if (n == 0) {
        ime.entry_state = EntryState::none;
        pinyin_close_list(ctx, py);
        return;
    }
    ime.entry_state = EntryState::candidates;
    show(ctx, py, py.numerals.data(), n, CandMode::plain);
}

KeyResult tone_key(ImeContext& ctx, PinyinMethod& py, uint16_t key) {
    ImeState& ime = ctx.io.ime;
    const int start = ime.entry_state == EntryState::words ? py.words_level().start : 0;
    int initial = 0, fin = 0;
    if (parse_keys(ime, start, ime.key_count, initial, fin) != 0) {
        cancel_entry(ctx, py);
        error_beep(ctx.io);
        return KeyResult::rejected();
    }
    size_t length = 0;
    const uint8_t* chars = dict::find_syllable(py.dicts.pinyin, initial,
                                               dict::final_tone_byte(fin, key - '0'), length);
    if (!chars || length < 2) {
        error_beep(ctx.io);
        return KeyResult::rejected();
    }
    ime.append_key(static_cast<uint8_t>(key));
    // Shown through a copy, so that the association reordering touches only
    // the bar; a selection reorders the dictionary's own list.
    pinyin_show_tone_list(ctx, py, chars, length);
    return KeyResult::accepted();
}

// The syllable of `state`'s level looked up after its keys changed.
void look_up_level(ImeContext& ctx, PinyinMethod& py, EntryState state) {
    const ImeState& ime = ctx.io.ime;
    if (state <= EntryState::candidates) {
        if (ime.key_count < pinyin_syllable_keys) pinyin_lookup(ctx, py, 0);
        else pinyin_redraw_entry(ctx);
    } else if (state == EntryState::words) {
        lookup_second(ctx, py);
    } else {
        const PinyinLevel& l = py.level(state);
        if (l.base_length >= 2 && ime.key_count - l.start < pinyin_syllable_keys)
            narrow_level(ctx, py, state);
        else pinyin_redraw_entry(ctx);
    }
}

void letter_key(ImeContext& ctx, PinyinMethod& py, uint16_t key, const PinyinStep& step) {
    ImeState& ime = ctx.io.ime;
    ime.append_key(static_cast<uint8_t>(key));
    if (step.level_start >= 0) {
        ime.entry_state = step.next;
        enter_level(ctx, py, step.next, step.level_start);
    }
    look_up_level(ctx, py, ime.entry_state);
}

void apostrophe_key(ImeContext& ctx, PinyinMethod& py, const PinyinStep& step) {
    ImeState& ime = ctx.io.ime;
    ime.entry_state = step.next;
    ime.append_key('\'');
    enter_level(ctx, py, step.next, step.level_start);
    if (step.next == EntryState::words) {
        py.words_level().base = py.display.data();
        py.words_level().base_length = py.display_length;
    }
    pinyin_redraw_entry(ctx);
}

// Backspace that leaves keys of its level: the syllable is looked up again.
void take_back(ImeContext& ctx, PinyinMethod& py) {
    ImeState& ime = ctx.io.ime;
    ime.remove_last_key();
    if (ime.entry_state <= EntryState::candidates) pinyin_lookup(ctx, py, 0);
    else if (ime.entry_state == EntryState::words) lookup_second(ctx, py);
    else narrow_level(ctx, py, ime.entry_state);
}

// The level's syllable is gone: back to the list it began from. A trailing
// apostrophe goes with it, so the next letter begins the level again.
void level_back(ImeContext& ctx, PinyinMethod& py, const PinyinStep& step) {
    ImeState& ime = ctx.io.ime;
    const EntryState level = ime.entry_state;
    ime.remove_last_key();
    if (level == EntryState::words) py.one_letter = false;
    if (step.drop_apostrophe) ime.remove_last_key();
    show_base(ctx, py, level, step.next);
}

EntryState level_before(EntryState state) {
    switch (state) {
    case EntryState::fourth_syllable: return EntryState::third_syllable;
    case EntryState::third_syllable: return EntryState::words;
    default: return EntryState::candidates;
    }
}

EntryState level_after(EntryState state) {
    switch (state) {
    case EntryState::candidates: return EntryState::words;
    case EntryState::words: return EntryState::third_syllable;
    default: return EntryState::fourth_syllable;
    }
}

bool word_state(EntryState state) { return state >= EntryState::words; }

}  // namespace

namespace {

PinyinTyped typed_now(const ImeContext& ctx, const PinyinMethod& py) {
    const ImeState& ime = ctx.io.ime;
    const EntryState state = ime.entry_state;
    PinyinTyped typed;
    typed.keys = {reinterpret_cast<const char*>(ime.key_buffer.data()),
                  static_cast<size_t>(std::max(ime.key_count, 0))};
    typed.level_start = state >= EntryState::words ? py.level(state).start : 0;
    typed.one_letter = py.one_letter;
    typed.just_selected = py.just_selected;
    typed.keypad_digit = ctx.io.input.keypad_digit;
    typed.flagged = ime.candidate_selection_flag;
    typed.tone_entry = ctx.io.settings.pinyin_no_tone == 0;
    typed.association = association_there(ctx, py);
    return typed;
}

// The keys typed again from an empty entry, the syllables cut where `split`
// says (as they join by themselves when it is null). The association base
// stays, so the first list is reordered as it was.
void retype(ImeContext& ctx, PinyinMethod& py, std::span<const uint8_t> keys,
            const KeySplit* split) {
    ImeState& ime = ctx.io.ime;
    ime.key_buffer.fill(0);
    ime.key_count = 0;
    ime.entry_state = EntryState::none;
    ime.candidate_length = 0;
    clear_levels(py);
    py.tone_on_show = false;
    py.one_letter = false;
    size_t cut = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        const uint8_t k = keys[i];
        PinyinStep step = pinyin_step(ime.entry_state, k, typed_now(ctx, py));
        if (step.action == PinyinAction::apostrophe) {
            apostrophe_key(ctx, py, step);
            if (split && cut < split->count && split->starts[cut] == i + 1) ++cut;
            continue;
        }
        if (step.action != PinyinAction::letter) {
            // The keys stay even where this cut gives no list to go on from.
            if (ime.key_count < pinyin_max_keys) ime.append_key(k);
            continue;
        }
        if (split && i > 0 && keys[i - 1] != '\'' && ime.entry_state >= EntryState::candidates) {
            const bool cut_here = cut < split->count && split->starts[cut] == i;
            if (cut_here) {
                ++cut;
                step.next = level_after(ime.entry_state);
                step.level_start = static_cast<int>(i);
            } else {
                step.next = ime.entry_state;
                step.level_start = -1;
            }
        }
        letter_key(ctx, py, k, step);
    }
}

// The letters after the last apostrophe: the syllable typed last when no
// list stands (the entry found nothing from its first syllable on).
std::string_view typed_tail(std::span<const uint8_t> keys) {
    size_t start = keys.size();
    while (start > 0 && keys[start - 1] != '\'') --start;
    return {reinterpret_cast<const char*>(keys.data()) + start, keys.size() - start};
}

constexpr int max_cuts_weighed = 12;

// When the keys as they join give no list, or leave the r of er as an
// initial alone (die'r), the other ways to cut them are tried: fewest
// syllables first, then fewest initials alone; of the first kind that gives a
// list, the one whose first entry is the commonest. A typed apostrophe always
// cuts; tones and numerals are not cut again.
void try_other_splits(ImeContext& ctx, PinyinMethod& py) {
    ImeState& ime = ctx.io.ime;
    if (!association_there(ctx, py) || ime.key_count < 2 || ime.key_buffer[0] == 'i') {
        py.other_cut = false;
        return;
    }
    std::array<uint8_t, pinyin_max_keys> keys{};
    const size_t count = static_cast<size_t>(ime.key_count);
    std::copy(ime.key_buffer.begin(), ime.key_buffer.begin() + static_cast<std::ptrdiff_t>(count),
              keys.begin());
    const std::span<const uint8_t> typed(keys.data(), count);
    for (size_t i = 0; i < count; ++i)
        if (!is_letter(keys[i]) && keys[i] != '\'') return;  // a tone: the cut stays as typed
    // Each key is judged on the cut the letters make by themselves.
    if (py.other_cut) retype(ctx, py, typed, nullptr);
    py.other_cut = false;
    const bool empty =
        !ime.candidates || ime.candidate_length < 2 || ime.entry_state == EntryState::none;
    int levels_now = 0;
    // Where the last syllable may only be unfinished (zo of zou: more keys
    // come), only cuts into whole syllables are taken.
    bool whole_only = false;
    if (empty) {
        const int start = word_state(ime.entry_state) ? py.level(ime.entry_state).start : 0;
        const std::string_view last(reinterpret_cast<const char*>(keys.data()) + start,
                                    count - static_cast<size_t>(start));
        whole_only = begins_a_syllable(
            py.dicts.pinyin, ime.entry_state == EntryState::none ? typed_tail(typed) : last);
        // The first syllable, unfinished: nothing to cut yet.
        if (whole_only && ime.entry_state == EntryState::none && typed_tail(typed).size() == count)
            return;
        // All four syllables are cut already: no other cut has fewer.
        if (ime.entry_state == EntryState::fourth_syllable) return;
    } else {
        // The one initial alone the letters leave where a whole syllable
        // could be: the r of er after another syllable's e (die'r, di'er).
        if (!word_state(ime.entry_state)) return;
        const int start = py.level(ime.entry_state).start;
        if (ime.key_count - start != 1 || keys[static_cast<size_t>(start)] != 'r' || start < 1 ||
            keys[static_cast<size_t>(start - 1)] != 'e')
            return;
        levels_now = ime.entry_state == EntryState::words            ? 1
                     : ime.entry_state == EntryState::third_syllable ? 2
                                                                     : 3;
    }
    std::array<KeySplit, pinyin_max_splits> splits{};
    const size_t n = key_splits(typed, splits, &py.split_parses);
    int best = -1, best_weight = -1;
    const CutLists lists{py.dicts.pinyin,
                         py.dicts.tolerance,
                         py.dicts.assoc,
                         py.dicts.words,
                         ctx.io.settings.pinyin_tolerance,
                         ctx.io.settings.fanti == 0};
    // A handful of cuts at most: a typist who meant something else types an
    // apostrophe.
    int weighed = 0;
    for (size_t i = 0; i < n && weighed < max_cuts_weighed; ++i) {
        const KeySplit& k = splits[i];
        if (best >= 0 && (k.count != splits[static_cast<size_t>(best)].count ||
                          k.initials_only != splits[static_cast<size_t>(best)].initials_only))
            break;
        if (!empty && (k.initials_only > 0 || k.count > levels_now)) continue;
        if (whole_only && k.initials_only > 0) continue;
        const int w = cut_weight(lists, typed, k);
        ++weighed;
        if (w > best_weight) {
            best_weight = w;
            best = static_cast<int>(i);
        }
    }
    if (best >= 0) {
        retype(ctx, py, typed, &splits[static_cast<size_t>(best)]);
        py.other_cut = true;
    }
}

}  // namespace

PinyinStep pinyin_step(EntryState state, uint16_t key, const PinyinTyped& typed) {
    using A = PinyinAction;
    PinyinStep step;
    step.next = state;
    std::string_view keys = typed.keys;
    const bool digit = is_digit(key);
    const bool letter = is_letter(key);
    const bool backspace = key == key::backspace;
    const bool apostrophe = key == '\'';
    auto act = [&step](A action) {
        step.action = action;
        return step;
    };

    if (state != EntryState::none) {
        if (key == ' ') return act(A::select);
        if (key == ',' || key == '.') return act(A::page);
        if (key == '/') return act(A::cancel);
        if (digit) {
            if (state != EntryState::candidates || typed.keypad_digit || typed.one_letter)
                return act(A::select);
            // In a list of typed keys a main-keyboard digit is a tone while tone
            // entry is on; ALT+digit and the mouse still select, but then the
            // list closes and nothing is reordered.
            step.clear_flag = typed.tone_entry;
            const bool numeral = !keys.empty() && keys[0] == 'i';
            if (typed.flagged || (!typed.tone_entry && !numeral)) return act(A::select_fixed);
        }
        if (backspace) {
            if (typed.just_selected || state == EntryState::association) return act(A::to_field);
            if (state == EntryState::delivered) {
                step.next = EntryState::none;
                return act(A::close_list);
            }
        }
        if (letter && (state == EntryState::association || typed.just_selected)) {
            step.restart = true;
            state = step.next = EntryState::none;
            keys = {};
        }
    }

    if (!digit) {
        if (apostrophe && (state < EntryState::candidates || state > EntryState::third_syllable))
            return act(A::to_field);
        if (!apostrophe && !letter && !backspace) return act(A::to_field);
        step.ends_selection = true;
    }

    const int count = static_cast<int>(keys.size());
    const bool full = count >= pinyin_max_keys;
    const uint8_t last = keys.empty() ? 0 : static_cast<uint8_t>(keys.back());
    if (!keys.empty() && keys[0] == 'i') {
        if (digit || letter) return act(full ? A::refuse : A::numeral);
        if (!backspace) return act(A::to_field);
        if (count == 1) return act(A::cancel);
        return act(A::numeral);
    }

    if (apostrophe) {
        if (full || last == '\'' || !typed.association) return act(A::refuse);
        step.next = level_after(state);
        step.level_start = count + 1;
        return act(A::apostrophe);
    }

    if (letter) {
        if (full) return act(A::refuse);
        if (typed.association && count > 0) {
            const bool opens =
                state == EntryState::delivered ||
                (state >= EntryState::candidates && state <= EntryState::third_syllable &&
                 last != '\'' &&
                 begins_syllable(last, static_cast<uint8_t>(key), count - typed.level_start));
            if (opens) {
                step.next = state == EntryState::delivered ? EntryState::words : level_after(state);
                step.level_start = count;
            }
        }
        return act(A::letter);
    }

    if (digit) {
        if (count == 0) return act(A::to_field);  // no letters: the digit is text
        if (key < '1' || key > '5') return act(A::tone_prompt);
        if (!is_letter(last) || full) return act(A::refuse);
        return act(A::tone);
    }

    // Backspace.
    if (count == 0) return act(A::to_field);
    const int left = count - 1;
    if (!word_state(state)) return act(left == 0 ? A::cancel : A::take_back);
    if (left > typed.level_start) return act(A::take_back);
    const uint8_t before = left > 0 ? static_cast<uint8_t>(keys[static_cast<size_t>(left - 1)]) : 0;
    if (state == EntryState::words && before >= '1' && before <= '5') {
        step.next = EntryState::delivered;
    } else {
        step.next = level_before(state);
        step.drop_apostrophe = before == '\'';
    }
    return act(A::level_back);
}

int pinyin_lookup(ImeContext& ctx, PinyinMethod& py, int start, int tolerance) {
    ImeState& ime = ctx.io.ime;
    const SettingsRecord& s = ctx.io.settings;
    dict::PinyinDictionary& d = py.dicts.pinyin;
    int initial = 0, fin = 0;
    const int parsed = parse_keys(ime, start, ime.key_count, initial, fin);
    py.one_letter = ime.key_count == 1 || parsed == 1;
    py.current = nullptr;
    py.current_length = 0;

    std::span<const uint8_t> found;
    if (parsed >= 0) {
        const int t = tolerance >= 0 ? tolerance : s.pinyin_tolerance;
        found = gather_syllable(d, py.dicts.tolerance, initial, parsed == 1 ? -1 : fin, t,
                                py.tolerance);
    }
    if (found.size() < 2) {
        if (start == 0) {
            ime.entry_state = EntryState::none;
            pinyin_close_list(ctx, py);
        } else if (ime.entry_state < EntryState::third_syllable) {
            pinyin_close_list(ctx, py);
        }
        return 0;
    }

    // A group of the dictionary is sorted through the copy area (at most 2000
    // bytes of it); the tolerance list is ours and is sorted where it is. A
    // later syllable's characters are only asked whether they hold one, so
    // they stay in the order they were found.
    const bool ours = found.data() == py.tolerance.data();
    uint8_t* list = ours ? py.tolerance.data() : d.buffer.data() + (found.data() - d.buffer.data());
    const size_t length = std::min(found.size(), dict::kSortCopyBytes) & ~size_t{1};
    if (start > 0) {
        py.current = list;
        py.current_length = length;
        return 1;
    }
    const std::span<uint8_t> sorted = dict::sort_by_use(d, list, length, ours);

    ime.entry_state = EntryState::candidates;
    py.chars.clear();
    size_t n = 0;
    if (initial == dict::kInitialV) {
        n = std::min(sorted.size(), py.display.size()) & ~size_t{1};
        std::memcpy(py.display.data(), sorted.data(), n);
    } else {
        n = build_display_list(sorted.data(), sorted.size(), parsed == 1, s.fanti == 0, py.display,
                               py.chars);
    }
    py.display_length = n;
    if (n < 2) {
        ime.entry_state = EntryState::none;
        pinyin_close_list(ctx, py);
        return 0;
    }
    // In the name field a name leads; association does not reorder it.
    const bool named = pinyin_names_order(ctx, py, n);
    // The GBK characters of a whole syllable follow its GB2312 ones, where
    // the run stores them; the words of a next syllable come from the GB2312
    // ones alone (the association dictionary has no others).
    size_t shown = n;
    if (parsed == 0 && initial != dict::kInitialV &&
        ctx.io.pc.config().text == gbk::Repertoire::gbk) {
        const std::span<const uint8_t> codes =
            dict::gbk_characters(py.dicts.gbk, dict::key_byte(initial), fin);
        for (size_t k = 0; k + 1 < codes.size() &&
                           shown + static_cast<size_t>(cand_gbk_entry_bytes) <= py.display.size();
             k += 2) {
            cand_put_gbk(codes[k], codes[k + 1], py.display.data() + shown);
            shown += static_cast<size_t>(cand_gbk_entry_bytes);
        }
    }
    py.display_shown = shown;
    show(ctx, py, py.display.data(), shown, named ? CandMode::plain : CandMode::reorder);
    py.words_level().base = py.display.data();
    py.words_level().base_length = n;
    return 0;
}

KeyResult pinyin_key(ImeContext& ctx, PinyinMethod& py, uint16_t key) {
    ImeState& ime = ctx.io.ime;
    if (ime.entry_state != EntryState::association && ime.key_count == 0) {
        // An entry that does not begin from an association list on show is
        // not reordered by the last one: leaving an entry (Escape, Backspace
        // to nothing, a pick without a list) ends the reordering.
        ime.entry_state = EntryState::none;
        ime.assoc_base_length = 0;
        ime.assoc_memo = nullptr;
        for (PinyinLevel& l : py.levels) l.start = 0;
    }
    const EntryState state = ime.entry_state;
    const PinyinStep step = pinyin_step(state, key, typed_now(ctx, py));

    if (step.clear_flag) ime.candidate_selection_flag = false;
    if (step.restart) cancel_entry(ctx, py);
    if (step.ends_selection) py.just_selected = false;
    switch (step.action) {
    case PinyinAction::to_field: return KeyResult::to_field(key);
    case PinyinAction::refuse: error_beep(ctx.io); return KeyResult::rejected();
    case PinyinAction::select: return select(ctx, py, key, true);
    case PinyinAction::select_fixed: return select(ctx, py, key, false);
    case PinyinAction::page: return KeyResult::used_or_field(cand_page_key(ctx, key));
    case PinyinAction::cancel: cancel_entry(ctx, py); break;
    case PinyinAction::close_list:
        ime.entry_state = step.next;
        pinyin_close_list(ctx, py);
        break;
    case PinyinAction::numeral: numeral_key(ctx, py, key); break;
    case PinyinAction::letter:
        letter_key(ctx, py, key, step);
        try_other_splits(ctx, py);
        break;
    case PinyinAction::apostrophe: apostrophe_key(ctx, py, step); break;
    case PinyinAction::tone_prompt: tone_prompt(ctx); return KeyResult::rejected();
    case PinyinAction::tone: return tone_key(ctx, py, key);
    case PinyinAction::take_back:
        take_back(ctx, py);
        try_other_splits(ctx, py);
        break;
    case PinyinAction::level_back: level_back(ctx, py, step); break;
    }
    return KeyResult::accepted();
}

void pinyin_selected(ImeContext& ctx, PinyinMethod& py, const Selection& sel) {
    ImeState& ime = ctx.io.ime;
    const SettingsRecord& s = ctx.io.settings;
    if (!sel.bytes || sel.length < 2) return;
    const EntryState from = sel.from;
    const bool word = sel.bytes[0] >= 0x80;
    const uint8_t first = sel.bytes[0];
    const uint8_t second = sel.bytes[1];
    uint8_t gbk_lead = 0, gbk_trail = 0;
    // A GBK character has no use count (its entry bytes are no GB codes).
    if (!cand_gbk_entry(sel.bytes, sel.length, gbk_lead, gbk_trail))
        dict::count_use(py.dicts.pinyin, sel.bytes, static_cast<size_t>(sel.length));

    if (s.dynamic_order && (from >= EntryState::words || (py.pick_reorders && !sel.flagged))) {
        bool done = false;
        if (from >= EntryState::words && word) {
            // A word of several syllables: its continuation moves forward in the
            // association list of its first character, in the dictionary.
            size_t length = 0;
            const uint8_t* words = dict::find_words(py.dicts.assoc, first, second, length);
            if (words) {
                uint8_t* list = py.dicts.assoc.block.data() + (words - py.dicts.assoc.block.data());
                const std::span<const uint8_t> rest(sel.bytes + 2,
                                                    static_cast<size_t>(sel.length - 2));
                const long at = find_continuation(list, length, rest);
                if (at >= 0) {
                    move_chosen_forward(list, length, static_cast<size_t>(at), rest.size());
                    done = true;
                }
            }
        } else if (gbk_lead != 0) {
            // A GBK character moves forward in its syllables' lists of
            // hxpygbk.dic (and on the bar, below).
            dict::gbk_move_forward(py.dicts.gbk, gbk_lead, gbk_trail);
        } else if (word && from <= EntryState::candidates && ime.assoc_base &&
                   ime.assoc_base_length > 0) {
            // A word that continued the character before, shown ahead of the
            // typed syllable's characters: it moves forward in that
            // character's association list, as when the list was the words
            // alone.
            const size_t length = ime.assoc_base_length;
            for (size_t p = 0; p < length; p = next_entry(ime.assoc_base, length, p)) {
                const size_t q = next_entry(ime.assoc_base, length, p);
                if (q - p == static_cast<size_t>(sel.length) &&
                    std::equal(ime.assoc_base + p, ime.assoc_base + q, sel.bytes)) {
                    move_chosen_forward(ime.assoc_base, length, p, q - p);
                    done = true;
                    break;
                }
            }
        } else if (py.tone_on_show && !word && py.tone_source) {
            move_character_forward(py.tone_source, py.tone_source_length, first, second);
            done = true;
        }
        if (!done && ime.candidates)
            move_chosen_forward(ime.candidates, ime.candidate_length,
                                static_cast<size_t>(sel.offset), static_cast<size_t>(sel.length));
    }

    bool associated = false;
    if (sel.length == 2 && from <= EntryState::candidates && sel.from != EntryState::association &&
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
    if (from >= EntryState::words || sel.flagged) ime.assoc_memo = nullptr;
    if (sel.flagged) ime.assoc_base_length = 0;
    if (ime.entry_state == EntryState::candidates) ime.entry_state = EntryState::delivered;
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

KeyResult PinyinMethod::key(ImeContext& ctx, uint16_t key) { return pinyin_key(ctx, *this, key); }

void PinyinMethod::selected(ImeContext& ctx, const Selection& selection) {
    pinyin_selected(ctx, *this, selection);
}

int PinyinMethod::reading(uint8_t first, uint8_t second, char* out, int size) const {
    if (!gbk::is_gb2312(first, second))
        return gbk_reading(dicts.gbk, first, second, false, out, size);
    return pinyin_reading(dicts.pinyin, first, second, out, size);
}

void pinyin_install(ImeContext& ctx, PinyinMethod& py) {
    ctx.methods[static_cast<size_t>(InputMethod::pinyin)] = &py;
}

}  // namespace hx
