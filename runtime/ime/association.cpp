/*
 * Connects the association dictionary to the candidate bar through two hooks. One finds the
 * followers of a character and hands them to cand_show, which also keeps them as the association
 * base; the other is called by cand_show for a later typed list and rearranges or replaces it by
 * that base. ImeState holds plain pointers into the dictionary block, so the block must not move
 * while they are in use.
 */
#include "runtime/ime/association.h"

#include <algorithm>

#include "runtime/ime/candidates.h"
#include "runtime/ime/pinyin_lists.h"

namespace hx {

int assoc_show(ImeContext& ctx, dict::AssocDictionary& assoc, uint8_t first, uint8_t second) {
    ImeState& ime = ctx.io.ime;
    if (ime.candidate_selection_flag || ime.association_unavailable || assoc.unavailable)
        return -1;
    size_t length = 0;
    const uint8_t* words = dict::find_words(assoc, first, second, length);
    if (!words || length == 0 || assoc.block.empty()) return -1;
    // The list is shown, and reordered, where it lies in the dictionary.
    uint8_t* list = assoc.block.data() + (words - assoc.block.data());
    ime.key_buffer.fill(0);
    ime.key_count = 0;
    ime.entry_state = EntryState::association;
    cand_show(ctx, list, static_cast<int>(std::min<size_t>(length, 0xFFFF)), CandMode::assoc_base);
    return 0;
}

void assoc_reorder(ImeState& ime) {
    uint8_t* base = ime.assoc_base;
    const size_t base_length = base ? ime.assoc_base_length : 0;
    uint8_t* list = ime.candidates;
    const size_t length = list ? ime.candidate_length : 0;
    // Cleared before the early return, so that cand_pick cannot promote an entry left over from an
    // earlier list.
    ime.assoc_memo = nullptr;
    if (base_length == 0 || length < 2) return;

    bool word_met = false;
    for (size_t p = 0; p < base_length;) {
        const size_t q = next_entry(base, base_length, p);
        const bool word = base[p] >= 0x80;
        if (word) {
            // From the first word on, single characters in the base are passed over.
            word_met = true;
        } else if (word_met) {
            p = q;
            continue;
        }
        if (q - p < 2) break;
        // Bit 7 of the first byte marks a word; without it the character compares equal to its
        // form in the list.
        const uint8_t first = static_cast<uint8_t>(base[p] & 0x7F);
        const uint8_t second = base[p + 1];
        for (size_t i = 0; i + 1 < length; i += 2) {
            if (list[i] != first || list[i + 1] != second) continue;
            // With i = 4, bytes 4 and 5 move to the front and the two characters before them shift
            // back by two bytes.
            if (!word) {
                // The continuation comes first; the memo promotes it at the pick.
                std::rotate(list, list + i, list + i + 2);
                ime.assoc_memo = base + p;
            } else {
                // The whole words that continue the previous character with it.
                size_t end = q;
                while (end < base_length && base[end] >= 0x80 &&
                       static_cast<uint8_t>(base[end] & 0x7F) == first && end + 1 < base_length &&
                       base[end + 1] == second)
                    end = next_entry(base, base_length, end);
                // The list on show now lies inside the base itself; the memo stays null, so a pick
                // leaves the base's order alone.
                ime.candidates = base + p;
                ime.candidate_length = static_cast<uint16_t>(end - p);
            }
            return;
        }
        p = q;
    }
}

void association_install(ImeContext& ctx, dict::AssocDictionary& assoc) {
    ctx.hooks.assoc_show = [&ctx, &assoc](uint8_t first, uint8_t second) {
        return assoc_show(ctx, assoc, first, second);
    };
    ctx.hooks.assoc_reorder = [&ctx] { assoc_reorder(ctx.io.ime); };
}

}  // namespace hx
