// The PinYin input method (method 1): typed letters to characters and words.
//
// The keys collect in the shared key buffer (at most 20). One syllable is
// looked up in the PinYin dictionary (with the tolerance pairs when the switch
// is on) and shown ordered by use (entry state candidates); a tone digit
// narrows it to one tone, in the dictionary's own order (state delivered). A
// letter that begins a new syllable, or an apostrophe, opens the next level:
// the second syllable forms words from the association lists of the first
// syllable's characters (state words), the third and fourth narrow those words
// (third_syllable, fourth_syllable). Keys after a leading "i" give numerals. A
// chosen candidate counts its use and, with dynamic ordering, moves forward in
// its list; lists that live in a dictionary keep the new order and are saved
// with it.
//
// A key is decided by pinyin_step, a pure function of the entry state, the key
// and what was typed; pinyin_key carries the decision out (lookups, drawing).
//
//   PinyinMethod py(rt.dictionaries);
//   pinyin_install(ctx, py);          // fills ctx.methods[1]
//   association_install(ctx, rt.dictionaries.assoc);
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "runtime/dict/dict_files.h"
#include "runtime/ime/ime_context.h"
#include "runtime/ime/pinyin_lists.h"

namespace hx {

inline constexpr const char* tone_prompt_text = "请输入音调(1-5).";
inline constexpr int32_t tone_prompt_ticks = 30;

// One level of a word of several syllables (the word states).
struct PinyinLevel {
    int start = 0;            // key-buffer position of its syllable
    uint8_t* base = nullptr;  // the list on show when the level was entered
    size_t base_length = 0;
};
inline size_t level_index(EntryState state) {
    return state <= EntryState::words ? 0 : state == EntryState::third_syllable ? 1 : 2;
}

// What the key handling looks at besides the key and the entry state.
struct PinyinTyped {
    std::string_view keys;    // the key buffer
    int level_start = 0;      // where the syllable of the state's word level begins
    bool one_letter = false;  // PinyinMethod::one_letter
    bool just_selected = false;
    bool keypad_digit = false;  // the digit came from the numeric keypad
    bool flagged = false;       // the candidate selection flag (ALT+digit, a click)
    bool tone_entry = true;     // digits after letters are tones (pinyin_no_tone off)
    bool association = true;    // the association dictionary is there
};

// What a key does, in the order pinyin_key carries it out.
enum class PinyinAction : uint8_t {
    to_field,      // not the method's key: it goes to the field
    refuse,        // an error beep; nothing changes
    select,        // the page's entry for the key goes into the field; its list learns
    select_fixed,  // the same, but the list keeps its order (a digit that might be a tone)
    page,          // ',' or '.': the page before or after
    cancel,        // the entry closes
    close_list,    // the list closes, the keys stay on the bar
    numeral,       // the key goes onto (Backspace: comes off) a numeral entry ("i...")
    letter,        // the letter goes in; the syllable of the next state's level is looked up
    apostrophe,    // the apostrophe goes in and opens the next level
    tone_prompt,   // a digit that is no tone (0, 6-9): the prompt asks for one
    tone,          // the tone narrows the syllable typed
    take_back,     // Backspace: the last key comes off, its syllable is looked up again
    level_back,    // Backspace over a level's first key: the list it began from returns
};

struct PinyinStep {
    PinyinAction action = PinyinAction::to_field;
    // The entry state the key leaves (a lookup that finds nothing may close it).
    EntryState next = EntryState::none;
    int level_start = -1;          // letter, apostrophe: a level opens at this position
    bool restart = false;          // the entry closes first and the letter begins anew
    bool clear_flag = false;       // the candidate selection flag is dropped first
    bool ends_selection = false;   // just_selected is dropped
    bool drop_apostrophe = false;  // level_back: the apostrophe before the level goes too
};

// The decision of one key (codes 32-126 or 136) in `state`; pinyin_key
// carries it out. A state of none with no keys typed is where every entry
// begins (pinyin_key makes it so for a key after an ended entry).
PinyinStep pinyin_step(EntryState state, uint16_t key, const PinyinTyped& typed);

struct PinyinMethod final : MethodHandler {
    explicit PinyinMethod(dict::Dictionaries& d) : dicts(d) {}

    KeyResult key(ImeContext& ctx, uint16_t key) override;
    void selected(ImeContext& ctx, const Selection& selection) override;
    int reading(uint8_t first, uint8_t second, char* out, int size) const override;

    dict::Dictionaries& dicts;

    // The levels of the word states (words, third_syllable, fourth_syllable).
    std::array<PinyinLevel, 3> levels{};
    PinyinLevel& level(EntryState state) { return levels[level_index(state)]; }
    const PinyinLevel& level(EntryState state) const { return levels[level_index(state)]; }
    PinyinLevel& words_level() { return level(EntryState::words); }
    // The result of a lookup from a level's start: the sorted characters of
    // that syllable (in the dictionary's copy area, the tolerance list, or the
    // dictionary itself).
    const uint8_t* current = nullptr;
    size_t current_length = 0;

    // The syllables on show are cut otherwise than the letters join by
    // themselves (no list came of that): the next key starts from the cut
    // they make by themselves again.
    bool other_cut = false;
    // The entry is one key long, or only an initial was typed: digits select.
    bool one_letter = false;
    // A selection was made; the next letter starts a new entry and Backspace
    // goes to the field.
    bool just_selected = false;
    // The selection about to be made may reorder its list (Space, or a digit
    // that selects outright; not a digit that stood for a tone).
    bool pick_reorders = true;

    // After a tone the list on show is a copy of the dictionary's own list of
    // the syllable; dynamic ordering rewrites the dictionary's list.
    bool tone_on_show = false;
    uint8_t* tone_source = nullptr;
    size_t tone_source_length = 0;

    std::array<uint8_t, pinyin_display_bytes> display{};
    size_t display_length = 0;  // its GB2312 characters: the base of a next syllable
    size_t display_shown = 0;   // with the GBK characters after them
    std::array<uint8_t, pinyin_tolerance_bytes> tolerance{};
    std::array<uint8_t, pinyin_pair_bytes> pairs{};
    std::array<uint8_t, pinyin_narrow_bytes> narrow{};
    std::array<uint8_t, 2 * pinyin_max_keys> numerals{};
    CharSet chars;             // membership of the list just looked up
    SplitParses split_parses;  // the runs of the keys last cut another way
};

// One key of codes 32-126 or 136 (Backspace).
KeyResult pinyin_key(ImeContext& ctx, PinyinMethod& py, uint16_t key);

// Looks up the syllable that begins at key-buffer position `start`. With
// start 0 it shows the display list (entry state candidates) and returns 0; with a
// later start it only makes the sorted characters py.current and returns 1.
// 0 when there are none. A negative tolerance takes pinyin_tolerance.
int pinyin_lookup(ImeContext& ctx, PinyinMethod& py, int start, int tolerance = -1);

// The method's part of a selection, after cand_select put the entry into the
// field: use counts, dynamic ordering, then association or the end of the
// entry.
void pinyin_selected(ImeContext& ctx, PinyinMethod& py, const Selection& selection);

// ALT+Z: every reading of a GB character as PinYin ("zhong1 zhong4 "),
// zero-terminated in out; its length, or 0 when the character has none.
int pinyin_reading(const dict::PinyinDictionary& d, uint8_t first, uint8_t second, char* out,
                   int size);

// Puts this method into ctx.methods[1].
void pinyin_install(ImeContext& ctx, PinyinMethod& py);

// Shared with the ZhuYin method, which runs on this engine: the list closes
// but the keys stay on the bar; the entry drawn again after its keys changed
// (the page when a list is shown, else the keys).
void pinyin_close_list(ImeContext& ctx, PinyinMethod& py);
void pinyin_redraw_entry(ImeContext& ctx);
// The characters of a syllable with its tone (from find_syllable) shown as the
// list, ready for a second syllable; digits select.
void pinyin_show_tone_list(ImeContext& ctx, PinyinMethod& py, const uint8_t* chars, size_t length);

}  // namespace hx
