// What the input bar, the candidate list and the field editor work on: the
// runtime's view (screen, settings, input and input-method state), the font
// sources for the FanTi/JianTi switch, the field being edited, and the one
// table through which the input methods plug in.
//
// A method is a MethodHandler in `MethodTable`, indexed by its number
// (0 ASCII, 1 PinYin, 2 GuoBiao, 3 QuWei, 4 table, 5 ZhuYin). Row 0 stays
// empty: ASCII keys go to the field. An empty row is a method that is not
// built: switching to it fails and falls back like a cancelled switch.
//
// A method implements the interface over its own state and is put into its
// row once at start-up, e.g.
//
//   struct PinyinMethod final : MethodHandler {
//       KeyResult key(ImeContext& ctx, uint16_t key) override;
//       ...
//   };
//   ctx.methods[1] = &py;
//
// and works through the operations of input_bar.h, candidates.h and
// field_editor.h. Nothing here allocates while the user types.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "runtime/core/font.h"
#include "runtime/ime/ime_state.h"
#include "runtime/input/input_state.h"

namespace hx {

inline constexpr int method_count = 6;
// Longest text a field holds.
inline constexpr int field_max_bytes = 80;

// A selection from the candidate list, as cand_select hands it to the method.
struct Selection {
    int offset = 0;                      // of the entry in the candidate list
    int length = 0;                      // bytes of the entry (2 for one character)
    uint16_t key = 0;                    // the selection key: ' ', '1'-'9' or '0'
    EntryState from = EntryState::none;  // the entry state the list was shown in
    bool flagged = false;                // the candidate selection flag was set (ALT+digit, mouse)
    const uint8_t* bytes = nullptr;      // the entry in the list, stored form
};

struct ImeContext;

// What a method made of a key.
struct KeyResult {
    enum class Kind : uint8_t {
        accepted,  // the method used it
        rejected,  // the method refused it (it gave the error beep)
        to_field,  // the key is not the method's: `key` goes into the field
    };
    Kind kind = Kind::accepted;
    uint16_t key = 0;

    static constexpr KeyResult accepted() { return {Kind::accepted, 0}; }
    static constexpr KeyResult rejected() { return {Kind::rejected, 0}; }
    static constexpr KeyResult to_field(uint16_t key) { return {Kind::to_field, key}; }
    // From a key routine that gives 0 when it used the key, or the key for the
    // field.
    static constexpr KeyResult used_or_field(uint16_t code) {
        return code == 0 ? accepted() : to_field(code);
    }
    bool operator==(const KeyResult&) const = default;
};

// An input method as the bar, the candidate list and the field editor use it.
class MethodHandler {
public:
    virtual ~MethodHandler() = default;

    // One key of codes 32-126 or 136 (Backspace).
    virtual KeyResult key(ImeContext& ctx, uint16_t key) = 0;
    // The switch's sub-method step after the prompt: for the table method the
    // letter 'A'-'Z' whose table is to be loaded ("字典不存在：［HXINPUT%c.DIC］" is
    // the loader's own message), for ZhuYin 'E', 'K' or 'N'. False when the
    // switch is to fall back.
    virtual bool enter(ImeContext& ctx, uint8_t letter);
    // Table method only: give the shared dictionary buffer back to PinYin
    // (close the phrase file, reload the PinYin dictionary, copy the set-aside
    // use counts back). Called when PinYin, QuWei or ZhuYin is switched on while
    // a table is loaded; table_loaded is cleared after it.
    virtual void leave(ImeContext& ctx);
    // The method's part of a selection, after the entry went into the field:
    // counting the use, dynamic ordering, the association step. By default
    // cand_finish_selection (association, then the entry is closed unless the
    // candidate selection flag keeps the list).
    virtual void selected(ImeContext& ctx, const Selection& selection);
    // ALT+Z: the code or reading of the GB character (first, second), written
    // zero-terminated into out (at most size bytes). Returns its length, or a
    // value below 1 when the method has nothing to show (the default).
    virtual int reading(uint8_t first, uint8_t second, char* out, int size) const;
    // The bar label (at most 5 columns); null (the default): the method's
    // usual label.
    virtual const char* label() const;
};
// Not owned: each method's state outlives the context's use.
using MethodTable = std::array<MethodHandler*, method_count>;

// Operations of later layers that the bar and the field editor call.
struct ImeHooks {
    // Shows the association list of a GB character (full GB code): 0 when a list
    // is shown (entry state association, installed with cand_show in
    // cand_assoc_base mode), -1 otherwise. Unset: association is not there.
    std::function<int(uint8_t first, uint8_t second)> assoc_show;
    // Reorders a new one-syllable list by the association base (cand_show in
    // cand_reorder mode, with a base and an entry state before words). It may move
    // characters inside ime.candidates, replace the list, and set assoc_memo.
    std::function<void()> assoc_reorder;
    // ALT+F11 (+1) and ALT+F12 (-1): add or remove the word of the field's text
    // from byte `start` to the cursor. Unset: the keys do nothing.
    std::function<void(int direction, int start, int cursor)> maintain_words;
};

// The field being edited. field_edit fills it for its run (and restores the
// one before it on return, so a nested edit, say a prompt of the word
// maintenance, leaves the outer field intact).
struct FieldState {
    char* text = nullptr;  // caller-owned, zero-terminated
    int length = 0;
    int cursor = 0;  // byte offset
    int row = 0;
    int col = 0;
    int width = 0;  // columns; the text comes in cut to this many bytes
    int fg = 15;
    int bg = 0;  // negative: a prompt on the bar row, in the bar colours

    // Host text arrives as raw GBK bytes, one key each. After a lead byte
    // (81h-FEh) comes its trail byte, whatever it looks like: `taken` when
    // the lead went in with room kept for it, `refused` when the lead found no
    // room and the trail byte is dropped with it, so no half character is left
    // in the text.
    enum class RawPair : uint8_t { none, taken, refused };
    RawPair raw_pair = RawPair::none;

    // The text is stored between quotation marks (a card's values): a '"' put
    // in goes in as the full-width one (A3A2h), counted as its two bytes, so
    // what the field shows is what is kept.
    bool full_width_quote = false;

    // Insertions keep the text at most width - 1 bytes, so a 51-column card
    // field takes exactly the 50 bytes a card holds.
    int most_bytes() const { return width > 0 ? width - 1 : 0; }
    bool fits(int bytes) const { return length + bytes <= most_bytes(); }
    bool full() const { return !fits(1); }
};

// Alternation flags of the full-width quotation marks, kept for the whole run
// of the program (across fields): true when the next one is the closing mark.
struct QuoteFlags {
    bool double_open = false;
    bool single_open = false;
};

struct ImeContext {
    Io& io;
    const FontSources& font_sources;
    MethodTable methods{};
    ImeHooks hooks{};
    FieldState field{};
    QuoteFlags quotes{};
    // The field being edited holds a person's name: its PinYin lists lead with
    // surnames and given names (pinyin_names.h). Set by the screen around the edit.
    bool name_field = false;
};

// Fills the keyboard layer's hooks (imode_redraw_bar, imode_cancel_entry,
// imode_switch, cand_click_key) with this context's operations. The context
// must outlive every later input_get_key.
void ime_bind_hooks(ImeContext& ctx);

// True when method m (0-5) can be switched to: ASCII always, others when
// their key handler is there (and, for PinYin and ZhuYin, the PinYin
// dictionary is).
bool method_available(const ImeContext& ctx, int m);

}  // namespace hx
