// Association (联想): the words that follow a character, offered on the bar
// after it went into a field, and the reordering of the next typed list by
// them.
//
// The list of a character is its entries in the association dictionary, in
// place: picking from it, and the promotion of a used continuation, change the
// dictionary's own order, which the shutdown saves. The last list shown stays
// the association base (ImeState::assoc_base) after it left the bar, until a
// selection drops it; the next one-syllable list typed is reordered by it.
#pragma once

#include <cstdint>

#include "runtime/dict/assoc_dict.h"
#include "runtime/ime/ime_context.h"

namespace hx {

// Shows the association list of a GB character (bit 7 set or not): entry
// state association, "+ 联想" on the bar, the list installed as the association base.
// 0 when shown; -1 when the candidate selection flag is set, association is
// unavailable, or the character has no list.
int assoc_show(ImeContext& ctx, dict::AssocDictionary& assoc, uint8_t first, uint8_t second);

// Reorders the candidate list on show (a new one-syllable list, stored-form
// characters) by the association base: the first base entry whose first
// character is in the list decides. A one-character continuation moves to the
// front of the list and becomes the memo; a word continuation replaces the
// list by the run of base words that begin with that character. No match
// clears the memo.
void assoc_reorder(ImeState& ime);

// Fills the association hooks of the bar and the field editor (the automatic
// list after a selection, ALT+X, the click on bar columns 6-11, and the
// reordering of new lists) with this dictionary. The dictionary must outlive
// the context's use.
void association_install(ImeContext& ctx, dict::AssocDictionary& assoc);

}  // namespace hx
