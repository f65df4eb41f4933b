// The state that every input method shares: the keys of the entry being typed,
// the entry state, the candidate list on the input bar and its page, and the
// flags the keyboard layer and the start-up set for the methods. One set for
// the whole run, owned by the input-method layer; the keyboard layer sees it
// as its BarEntry, to route clicks, ALT+digit keys and Escape.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/input/input_state.h"

namespace hx {

// What the input bar is doing with the current entry.
enum class EntryState : uint8_t {
    none = 0,         // no entry
    delivered = 1,    // a character was just delivered; the next code key starts anew
    association = 2,  // an association list is shown
    candidates = 3,   // a candidate list for the typed keys is shown
    // Word lists. A selection from one closes the entry, and association does
    // not follow it.
    words = 4,            // the words a second syllable forms with the first (PinYin,
                          // ZhuYin), or a table's phrases
    third_syllable = 5,   // those words narrowed by a third syllable (PinYin)
    fourth_syllable = 6,  // and by a fourth
};

// Input methods as the settings record stores them in input_method.
enum class InputMethod : uint8_t {
    ascii = 0,
    pinyin = 1,
    guobiao = 2,
    quwei = 3,
    table = 4,
    zhuyin = 5,
};

struct ImeState final : BarEntry {
    // The typed keys, NUL-terminated: at most 20 PinYin keys or 14 bytes of
    // ZhuYin symbols plus a tone mark, so 32 bytes leave room for the zero.
    static constexpr int key_buffer_size = 32;
    std::array<uint8_t, key_buffer_size> key_buffer{};
    int key_count = 0;

    EntryState entry_state = EntryState::none;

    // The candidate list: entries one after another (a one-character entry has
    // bit 7 of its first byte cleared; a word starts with a full GB code and
    // continues with bit 7 cleared in both bytes). Not owned: it points into a
    // method's display list or a dictionary, which the ordering by use and the
    // association reordering rewrite in place.
    static constexpr int max_pages = 50;
    uint8_t* candidates = nullptr;
    uint16_t candidate_length = 0;
    uint16_t page_first = 0;  // offset of the current page's first entry
    uint16_t page_next = 0;   // offset of the entry after the page's last
    uint8_t page_number = 0;  // 0-49
    std::array<uint16_t, max_pages> page_starts{};

    // Bar column where each label of the current page starts; slot 11 holds the
    // end of the last entry.
    std::array<uint8_t, 12> candidate_columns{};
    int label_count = 0;
    // Column of the first label of the page; "<" stands 3 and ">" 2 before it.
    uint8_t label_column = 16;

    // The association base: the last association list shown (it lives in the
    // association dictionary), kept for reordering the next one-syllable list
    // until a selection drops it (length 0). The memo is the base entry that
    // reordered the list on show, or null.
    uint8_t* assoc_base = nullptr;
    uint16_t assoc_base_length = 0;
    uint8_t* assoc_memo = nullptr;

    // The table method (4) whose code table sits in the shared dictionary buffer:
    // set by the table loader, cleared when the buffer goes back to PinYin.
    bool table_loaded = false;
    uint8_t table_letter = 0;          // 'A'-'Z'
    uint8_t table_selection_mode = 0;  // 0, 1 or 2 (2 swaps "," and "." with ALT forms)
    std::array<char, 8> table_name{};  // the bar label, zero-terminated

    // GuoBiao method: the code being typed (or the last one) is a QuWei code;
    // the bar label then reads "区位" and ALT+Z gives row and column.
    bool quwei_code = false;

    // Set by the keyboard layer when a candidate was chosen with ALT+digit or a
    // click on the bar; the methods read and clear it.
    bool candidate_selection_flag = false;
    // Set at start-up when the PinYin dictionary (and with it association) or the
    // association dictionary could not be had.
    bool pinyin_unavailable = false;
    bool association_unavailable = false;
    // The field being edited takes Chinese input (set by the field's caller).
    bool input_active = false;
    // A message covered the bar; the field editor redraws it.
    bool bar_redraw = false;
    // ZhuYin layout: 0 Eten (E), 1 KuoChiao (K), 2 Veldor (N).
    uint8_t zhuyin_layout = 0;

    bool entry_open() const override { return entry_state != EntryState::none; }
    // An entry is open, or keys are typed that found nothing (the state is
    // none, the keys stay on the bar).
    bool entry_unfinished() const override { return entry_open() || key_count > 0; }
    // A click chooses from a list of typed keys without closing it; in ZhuYin
    // from an association list too.
    bool click_keeps_list(uint8_t method) const override {
        return entry_state == EntryState::candidates ||
               (entry_state == EntryState::association &&
                method == static_cast<uint8_t>(InputMethod::zhuyin));
    }
    void mark_chosen() override { candidate_selection_flag = true; }
    bool pinyin_there() const override { return !pinyin_unavailable; }
    void bar_covered() override { bar_redraw = true; }

    // One key more in the key buffer, the zero after it kept; a key that would
    // leave no room for the zero is not taken (the methods' own limits are lower).
    void append_key(uint8_t key) {
        if (key_count < 0 || key_count + 1 >= key_buffer_size) return;
        key_buffer[static_cast<size_t>(key_count)] = key;
        ++key_count;
        key_buffer[static_cast<size_t>(key_count)] = 0;
    }
    // The last key taken back.
    void remove_last_key() {
        if (key_count <= 0) return;
        --key_count;
        key_buffer[static_cast<size_t>(key_count)] = 0;
    }
};

// What the input-method layer and the ones above it work on: the input
// routines' view, with the input-method state as its bar entry.
struct Io : InputIo {
    Io(const Display& display, InputState& input_state, MouseState& mouse_state,
       ImeState& ime_state)
        : InputIo{display, input_state, mouse_state, ime_state}, ime(ime_state) {}
    ImeState& ime;
};

}  // namespace hx
