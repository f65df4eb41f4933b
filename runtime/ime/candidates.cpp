/*
 * Runs the candidate list on the bottom row: shows it, pages through it, turns keys and clicks
 * into entries and puts the chosen one into the field. Showing a list installs it, may let the
 * association hook reorder it, and draws the first page. Drawing records the page's byte range and
 * label columns in ImeState, and picking, paging and clicking rely on these. A selection checks
 * the room in the field, picks the entry, inserts it and hands over to the input method, or else
 * to the default ending, which offers associations or closes the entry.
 */
#include "runtime/ime/candidates.h"

#include <algorithm>
#include <cstring>

#include "runtime/ime/field_editor.h"
#include "runtime/ime/input_bar.h"
#include "runtime/input/sound.h"

namespace hx {

namespace {

constexpr int max_labels = 11;  // "_", 1-9, 0

bool zhuyin(const ImeContext& ctx) {
    return ctx.io.settings.input_method == static_cast<uint8_t>(InputMethod::zhuyin);
}

// The entry index a selection key stands for, or -1.
int label_index(uint16_t key) {
    if (key == ' ') return 0;
    if (key >= '1' && key <= '9') return key - '0';
    if (key == '0') return 10;
    return -1;
}

// Offset of the entry the key chooses on the current page, or -1.
int find_on_page(const ImeState& ime, uint16_t key) {
    const int index = label_index(key);
    if (index < 0 || !ime.candidates) return -1;
    const int length = ime.candidate_length;
    const int end = std::min<int>(ime.page_next, length);
    int at = ime.page_first;
    // Entries vary in length, so the place is found by walking from the page start: '2' steps over
    // two entries, space over none. Stopping at page_next keeps keys from reaching entries that
    // are not on the bar.
    for (int k = 0; k < index && at < end; ++k) at = cand_next_entry(ime.candidates, length, at);
    if (at + 2 > end) return -1;
    return at;
}

void draw_gb(ImeContext& ctx, uint8_t first, uint8_t second, int col) {
    screen_draw_chinese(ctx.io, static_cast<uint8_t>(first | 0x80),
                        static_cast<uint8_t>(second | 0x80), ctx.io.screen.geo.bottom_row, col);
}

}  // namespace

// A first byte below 80h is a two-byte character of its own. One with bit 7 opens a word that runs
// to the next byte with bit 7, so 30 21 B0 21 31 22 B3 21 has entries at 0, 2 and 6. A lone last
// byte ends the list.
int cand_next_entry(const uint8_t* list, int length, int offset) {
    if (offset + 2 > length) return length;
    if (list[offset] < 0x80) return offset + 2;
    int at = offset + 2;
    while (at < length && list[at] < 0x80) ++at;
    return at;
}

void cand_show(ImeContext& ctx, uint8_t* list, int length, CandMode mode) {
    ImeState& ime = ctx.io.ime;
    if (!list || length < 0) length = 0;
    ime.candidates = list;
    ime.candidate_length = static_cast<uint16_t>(std::min(length, 0xFFFF));
    ime.page_number = 0;
    ime.page_starts.fill(0);
    if (mode == CandMode::assoc_base) {
        ime.assoc_base = list;
        ime.assoc_base_length = ime.candidate_length;
        // The old memo would point into the former base list.
        ime.assoc_memo = nullptr;
    } else if (mode == CandMode::reorder && ime.assoc_base_length > 0 &&
               ime.entry_state < EntryState::words && ctx.hooks.assoc_reorder) {
        // The hook works on the list just installed and may put another buffer in its place, so it
        // runs after the fields are set and before the page is drawn.
        ctx.hooks.assoc_reorder();
    }
    cand_page(ctx, 0);
}

void cand_page(ImeContext& ctx, int first) {
    ImeState& ime = ctx.io.ime;
    const SettingsRecord& s = ctx.io.settings;
    const int row = ctx.io.screen.geo.bottom_row;
    const int w = ctx.io.screen.geo.columns;
    const int limit = w - 10;
    const uint8_t separator = s.candidate_number_char;
    const int length = ime.candidates ? ime.candidate_length : 0;
    first = std::clamp(first, 0, length);

    imode_draw_keys(ctx);
    int x = separator ? 15 : 16;
    // From this state on, a long key sequence pushes the labels right: with 8 keys they start at
    // column 17, or 18 for zhuyin.
    if (ime.entry_state >= EntryState::candidates)
        x = std::max(x, ime.key_count + 9 + (zhuyin(ctx) ? 1 : 0));
    const int x0 = x;
    ime.label_column = static_cast<uint8_t>(std::min(x0, 255));
    ime.page_first = static_cast<uint16_t>(first);

    int at = first;
    int k = 0;
    if (length >= 2) {
        for (; k < max_labels && at + 2 <= length; ++k) {
            const uint8_t* entry = ime.candidates + at;
            const int next = cand_next_entry(ime.candidates, length, at);
            const int label_x = x;
            const int text_x = x + (separator ? (k == 0 ? 1 : 2) : 1);
            // A word takes one column per byte and one for the gap. With 80 columns the limit is
            // 70, so a 6-byte word still fits with its text at column 62 but not at 63.
            const bool word = entry[0] >= 0x80;
            // A word that would run into the right end waits for the next page;
            // the first two entries of a page are always shown, so every entry
            // can be reached.
            if (word && k > 1 && text_x + (next - at - 2) + 3 >= limit) break;

            ime.candidate_columns[static_cast<size_t>(k)] = static_cast<uint8_t>(label_x);
            screen_set_default_colors(ctx.io, s.message_color, false, row);
            const uint8_t label = k == 0 ? '_' : static_cast<uint8_t>(k == 10 ? '0' : '0' + k);
            screen_draw_ascii(ctx.io, label, row, label_x);
            if (separator && k != 0) screen_draw_ascii(ctx.io, separator, row, label_x + 1);
            x = text_x;

            screen_set_default_colors(ctx.io, s.bottom_line_color, false, row);
            uint8_t gbk_lead = 0, gbk_trail = 0;
            // This test comes first because such an entry is one character whose code is drawn
            // unchanged, while draw_gb sets bit 7 on both bytes.
            if (cand_gbk_entry(entry, next - at, gbk_lead, gbk_trail)) {
                screen_draw_chinese(ctx.io, gbk_lead, gbk_trail, row, x);
                x += 3;
            } else if (!word) {
                uint8_t a = entry[0], b = entry[1];
                // Zone AFh has no glyphs in the simplified font: a white square.
                if (!s.fanti && (a | 0x80) == 0xAF) a = 0x21, b = 0x75;
                draw_gb(ctx, a, b, x);
                x += 3;
            } else {
                draw_gb(ctx, entry[0], entry[1], x);
                x += 2;
                // Further characters up to the gap before the right end (a
                // character never straddles into it).
                for (int p = at + 2; p + 1 < next && x + 2 <= limit; p += 2, x += 2)
                    draw_gb(ctx, ime.candidates[p], ime.candidates[p + 1], x);
                x += 1;
            }
            at = next;
        }
    }
    ime.page_next = static_cast<uint16_t>(at);
    ime.label_count = k;
    // The unused slots hold the column after the last entry, which gives cand_click_key the right
    // edge of that entry. Eleven labels need twelve slots for this.
    for (int slot = k; slot < 12; ++slot)
        ime.candidate_columns[static_cast<size_t>(slot)] = static_cast<uint8_t>(std::min(x, 255));

    screen_set_default_colors(ctx.io, s.message_color, false, row);
    if (first > 0 && x0 >= 3) screen_draw_ascii(ctx.io, '<', row, x0 - 3);
    if (at < length && x0 >= 2) screen_draw_ascii(ctx.io, '>', row, x0 - 2);
}

uint16_t cand_page_key(ImeContext& ctx, uint16_t key) {
    ImeState& ime = ctx.io.ime;
    if (key == ',' || key == '<') {
        if (ime.page_number > 0) --ime.page_number;
        // Entries differ in width, so an earlier page cannot be worked out backwards; its start
        // was stored on the way forward.
        cand_page(ctx, ime.page_starts[ime.page_number]);
        return 0;
    }
    if (key == '.' || key == '>') {
        // After the last page, or once max_pages starts are in use, paging forward returns to the
        // first page.
        if (ime.page_next < ime.candidate_length && ime.page_number + 1 < ImeState::max_pages) {
            ++ime.page_number;
            ime.page_starts[ime.page_number] = ime.page_next;
        } else {
            ime.page_number = 0;
            ime.page_starts[0] = 0;
        }
        cand_page(ctx, ime.page_starts[ime.page_number]);
        return 0;
    }
    return key;
}

int cand_pick(ImeContext& ctx, uint16_t key) {
    ImeState& ime = ctx.io.ime;
    const int at = find_on_page(ime, key);
    if (at < 0) {
        error_beep(ctx.io);
        return -1;
    }
    // Dropping the base length here also makes the promotion test below fail, so a pick in these
    // states leaves the association list's order alone.
    if (ime.entry_state >= EntryState::words) {
        ime.entry_state = EntryState::delivered;
        ime.assoc_base_length = 0;
    }
    // The continuation that reordered this list moves to the front of its
    // association list: the dictionary learns the most recent follower.
    if (ime.assoc_memo && ime.assoc_base && ime.assoc_memo > ime.assoc_base &&
        ime.assoc_memo + 2 <= ime.assoc_base + ime.assoc_base_length) {
        // Saved first because the shift overwrites it: with entries A B C D and the memo at C,
        // offset 4, A and B move up 2 bytes and C goes in front, giving C A B D.
        uint8_t moved[2] = {ime.assoc_memo[0], ime.assoc_memo[1]};
        std::memmove(ime.assoc_base + 2, ime.assoc_base,
                     static_cast<size_t>(ime.assoc_memo - ime.assoc_base));
        ime.assoc_base[0] = moved[0];
        ime.assoc_base[1] = moved[1];
    }
    // The base serves one reordered list. Its length is cleared only now because the test above
    // needs it.
    if (ime.assoc_memo) ime.assoc_base_length = 0;
    ime.assoc_memo = nullptr;
    return at;
}

int cand_select(ImeContext& ctx, uint16_t key) {
    ImeState& ime = ctx.io.ime;
    Selection sel;
    sel.key = key;
    // Kept now because cand_pick may change entry_state, and cand_finish_selection must know which
    // state the pick came from.
    sel.from = ime.entry_state;
    sel.flagged = ime.candidate_selection_flag;
    const int found = find_on_page(ime, key);
    // The entry is looked up ahead of cand_pick because that call already changes the state and
    // may reorder the association list. A key without an entry falls through to cand_pick, which
    // beeps.
    if (found >= 0) {
        // A field without room for the entry refuses it before anything changes.
        int bytes = cand_next_entry(ime.candidates, ime.candidate_length, found) - found;
        uint8_t lead = 0, trail = 0;
        // Such an entry goes into the field as a two-byte code, so its length in the list does not
        // count for the room.
        if (cand_gbk_entry(ime.candidates + found, bytes, lead, trail)) bytes = 2;
        FieldState& f = ctx.field;
        if (!f.text || !f.fits(bytes)) {
            error_beep(ctx.io);
            return -1;
        }
    }
    const int at = cand_pick(ctx, key);
    if (at < 0) return -1;
    sel.offset = at;
    sel.length = cand_next_entry(ime.candidates, ime.candidate_length, at) - at;
    sel.bytes = ime.candidates + at;
    uint8_t code[2] = {};
    if (cand_gbk_entry(sel.bytes, sel.length, code[0], code[1]))
        field_insert(ctx, code, -2);  // the code as it is
    else field_insert(ctx, sel.bytes, sel.length);
    // A setting above 5 uses the last slot instead of reading past it.
    MethodHandler* h = ctx.methods[std::min<size_t>(ctx.io.settings.input_method, 5)];
    if (h) h->selected(ctx, sel);
    else cand_finish_selection(ctx, sel);
    return 0;
}

void cand_finish_selection(ImeContext& ctx, const Selection& sel) {
    ImeState& ime = ctx.io.ime;
    const bool from_typed_list =
        sel.from != EntryState::association && sel.from <= EntryState::candidates;
    // One character picked from a typed list leads on to its association list, unless that is
    // switched off or its first byte is D8h or above. When the hook shows a list, the entry stays
    // open for it.
    if (sel.length == 2 && from_typed_list && !ctx.io.settings.no_auto_lianxiang &&
        !ime.association_unavailable && (sel.bytes[0] | 0x80) < 0xD8 && ctx.hooks.assoc_show) {
        const uint8_t first = static_cast<uint8_t>(sel.bytes[0] | 0x80);
        const uint8_t second = static_cast<uint8_t>(sel.bytes[1] | 0x80);
        if (ctx.hooks.assoc_show(first, second) == 0) return;
    }
    // With this flag set the entry is not cancelled; it is only marked as delivered.
    if (ime.candidate_selection_flag) {
        if (ime.entry_state == EntryState::candidates) ime.entry_state = EntryState::delivered;
        return;
    }
    imode_cancel_entry(ctx);
}

bool MethodHandler::enter(ImeContext&, uint8_t) { return true; }
void MethodHandler::leave(ImeContext&) {}
void MethodHandler::selected(ImeContext& ctx, const Selection& selection) {
    cand_finish_selection(ctx, selection);
}
int MethodHandler::reading(uint8_t, uint8_t, char*, int) const { return 0; }
const char* MethodHandler::label() const { return nullptr; }

uint16_t cand_click_key(ImeContext& ctx, int column) {
    const ImeState& ime = ctx.io.ime;
    // An entry owns the columns from its label up to the next label, gap included: with labels at
    // 16 and 20, a click on 18 gives space.
    for (int i = 0; i < ime.label_count && i < max_labels; ++i) {
        if (column >= ime.candidate_columns[static_cast<size_t>(i)] &&
            column < ime.candidate_columns[static_cast<size_t>(i) + 1])
            return static_cast<uint16_t>(i == 0 ? ' ' : (i == 10 ? '0' : '0' + i));
    }
    const bool zy = zhuyin(ctx);
    // These are the columns where cand_page draws its two page marks, and cand_page_key takes
    // either pair of keys. They answer even when no mark is drawn.
    if (column == ime.label_column - 3) return zy ? '<' : ',';
    if (column == ime.label_column - 2) return zy ? '>' : '.';
    return 0;
}

}  // namespace hx
