// The candidate list on the input bar.
//
// A list is entries one after another. An entry whose first byte is below 80h
// is one character in stored form (bit 7 of both bytes cleared). An entry
// whose first byte is 80h or above is a word: a full GB code, then further
// characters with bit 7 cleared, up to the next byte of 80h or above or the
// end of the list. An entry of FFh and three bytes below 80h is one GBK
// character outside GB2312 (cand_gbk_entry), which stored form cannot hold.
//
// A page shows up to 11 entries with the labels "_" (Space), 1-9 and 0, each
// followed by candidate_number_char when it is set; "<" before the first
// label when earlier pages exist, ">" when later entries follow. "," and "."
// page (ZhuYin: "<" and ">"), over at most 50 pages.
//
// Methods set the entry state first (3 or above for lists of typed keys, 2
// for association), then call cand_show; a selection key goes to cand_select.
#pragma once

#include <cstdint>

#include "runtime/ime/ime_context.h"

namespace hx {

// How cand_show installs a list.
enum class CandMode : uint8_t {
    plain = 0,       // just show it
    reorder = 1,     // a new one-syllable list: reorder it by the association base first
    assoc_base = 2,  // an association list: it becomes the association base
};

// Installs `length` bytes of `list` as the candidate list (page 0) and draws
// its first page. The list must stay in place while it is shown.
void cand_show(ImeContext& ctx, uint8_t* list, int length, CandMode mode);
// Draws the page that starts at byte offset `first` of the list.
void cand_page(ImeContext& ctx, int first);
// "," or "<" pages back, "." or ">" forward (past the last page, or the 50th,
// to the first). Returns 0; any other key is returned.
uint16_t cand_page_key(ImeContext& ctx, uint16_t key);
// Offset of the entry a selection key (Space, "1"-"9", "0") chooses on the
// page. A key with no entry behind it beeps and gives -1. A successful pick
// promotes the association memo, drops the association base, and turns the
// word states (words and the syllables after) into delivered.
int cand_pick(ImeContext& ctx, uint16_t key);
// cand_pick, then the entry into the field (field_insert) and the method's
// `selected` handler. 0, or -1 when nothing was selected.
int cand_select(ImeContext& ctx, uint16_t key);
// The generic end of a selection: a one-character selection from a list of
// typed keys starts association when it is on and available (first byte below
// D8h); otherwise the entry closes, unless the candidate selection flag keeps
// the list (candidates then becomes delivered).
void cand_finish_selection(ImeContext& ctx, const Selection& selection);
// The selection or paging key of a click on bar column `column`, or 0.
uint16_t cand_click_key(ImeContext& ctx, int column);

// Byte offset of the entry after the one at `offset` in a list of `length`.
int cand_next_entry(const uint8_t* list, int length, int offset);

// A GBK character outside GB2312 as an entry: FFh, the lead and the trail
// with bit 7 cleared, then the trail's bit 7 (the lead's is always set).
inline constexpr uint8_t cand_gbk_mark = 0xFF;
inline constexpr int cand_gbk_entry_bytes = 4;
inline void cand_put_gbk(uint8_t lead, uint8_t trail, uint8_t* out) {
    out[0] = cand_gbk_mark;
    out[1] = static_cast<uint8_t>(lead & 0x7F);
    out[2] = static_cast<uint8_t>(trail & 0x7F);
    out[3] = static_cast<uint8_t>(trail >> 7);
}
// The character of such an entry of `length` bytes; false for any other entry.
inline bool cand_gbk_entry(const uint8_t* entry, int length, uint8_t& lead, uint8_t& trail) {
    if (length != cand_gbk_entry_bytes || entry[0] != cand_gbk_mark || entry[3] > 1) return false;
    lead = static_cast<uint8_t>(entry[1] | 0x80);
    trail = static_cast<uint8_t>(entry[2] | (entry[3] << 7));
    return true;
}

}  // namespace hx
