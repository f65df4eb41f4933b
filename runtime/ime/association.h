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

#include <array>
#include <cstdint>
#include <span>

#include "runtime/dict/assoc_dict.h"
#include "runtime/dict/word_facts.h"
#include "runtime/ime/ime_context.h"

namespace hx {

// Shows the association list of a GB character (bit 7 set or not): entry
// state association, "+ 联想" on the bar, the list installed as the association base.
// 0 when shown; -1 when the candidate selection flag is set, association is
// unavailable, or the character has no list.
int assoc_show(ImeContext& ctx, dict::AssocDictionary& assoc, uint8_t first, uint8_t second);

// A continuation may move ahead of a character only when the character is at
// most this many weight steps (four times, word_facts.h) commoner than the
// word: 的士 does not push 是 back after 的.
inline constexpr int assoc_lead_steps = 2 * dict::kWeightStepsPerDoubling;
inline constexpr size_t assoc_joined_bytes = 4000;

// What the reordering works with: the character whose list is the base, the
// weights of words and characters (none: a continuation always comes first),
// and the room where a word continuation joins the typed list.
struct AssocWork {
    uint8_t first = 0, second = 0;  // the base's character, bit 7 set
    const dict::WordFacts* words = nullptr;
    std::array<uint8_t, assoc_joined_bytes> joined{};
};

// Reorders the candidate list on show (a new one-syllable list, stored-form
// characters) by the association base: the first base entry whose first
// character is in the list decides. A one-character continuation moves
// forward, to the front unless a character far commoner than the word stands
// there (it then follows the last such character), and becomes the memo; a
// word continuation puts the run of base words that begin with that
// character before the list, whose own characters all stay. No match clears
// the memo.
void assoc_reorder(ImeState& ime, AssocWork& work);

// Fills the association hooks of the bar and the field editor (the automatic
// list after a selection, ALT+X, the click on bar columns 6-11, and the
// reordering of new lists) with this dictionary. The dictionary must outlive
// the context's use, and so must the word facts when given.
void association_install(ImeContext& ctx, dict::AssocDictionary& assoc,
                         const dict::WordFacts* words = nullptr);

}  // namespace hx
