#include "runtime/ime/association.h"

#include <algorithm>
#include <memory>

#include "runtime/ime/candidates.h"
#include "runtime/ime/pinyin_lists.h"

namespace hx {

int assoc_show(ImeContext& ctx, dict::AssocDictionary& assoc, uint8_t first, uint8_t second) {
    ImeState& ime = ctx.io.ime;
    if (ime.candidate_selection_flag || ime.association_unavailable || assoc.unavailable) return -1;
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

namespace {

uint8_t weight_of(const dict::WordFacts* words, const uint8_t* word, size_t length) {
    dict::WordFact f;
    return words && dict::find_word_fact(*words, word, length, f) ? f.weight : 0;
}

// Where the continuation at i may move to: after the last character before
// it that is far commoner than the word of the base's character and it.
size_t continuation_place(const AssocWork& work, const uint8_t* list, size_t i) {
    if (!work.words || !work.words->available) return 0;
    const uint8_t word[4] = {work.first, work.second, list[i], list[i + 1]};
    const int word_weight = weight_of(work.words, word, 4);
    size_t place = 0;
    for (size_t k = 0; k < i; k += 2) {
        if (weight_of(work.words, list + k, 2) > word_weight + assoc_lead_steps) place = k + 2;
    }
    return place;
}

}  // namespace

void assoc_reorder(ImeState& ime, AssocWork& work) {
    uint8_t* base = ime.assoc_base;
    const size_t base_length = base ? ime.assoc_base_length : 0;
    uint8_t* list = ime.candidates;
    const size_t length = list ? ime.candidate_length : 0;
    ime.assoc_memo = nullptr;
    if (base_length == 0 || length < 2) return;

    bool word_met = false;
    for (size_t p = 0; p < base_length;) {
        const size_t q = next_entry(base, base_length, p);
        const bool word = base[p] >= 0x80;
        if (word) {
            word_met = true;
        } else if (word_met) {
            p = q;
            continue;
        }
        if (q - p < 2) break;
        const uint8_t first = static_cast<uint8_t>(base[p] & 0x7F);
        const uint8_t second = base[p + 1];
        for (size_t i = 0; i + 1 < length; i += 2) {
            if (list[i] != first || list[i + 1] != second) continue;
            if (!word) {
                // The continuation comes forward; the memo promotes it at the pick.
                const size_t place = continuation_place(work, list, i);
                if (place < i) std::rotate(list + place, list + i, list + i + 2);
                ime.assoc_memo = base + p;
            } else {
                // The whole words that continue the previous character with it,
                // then the typed syllable's own characters.
                size_t end = q;
                while (end < base_length && base[end] >= 0x80 &&
                       static_cast<uint8_t>(base[end] & 0x7F) == first && end + 1 < base_length &&
                       base[end + 1] == second)
                    end = next_entry(base, base_length, end);
                const size_t words = std::min(end - p, work.joined.size());
                const size_t chars = std::min(length, work.joined.size() - words) & ~size_t{1};
                std::copy(base + p, base + p + words, work.joined.begin());
                // After a word a character is an entry of its own only with
                // the word mark on its first byte.
                std::copy(list, list + chars,
                          work.joined.begin() + static_cast<std::ptrdiff_t>(words));
                for (size_t k = words; k < words + chars && work.joined[k] < 0x80; k += 2)
                    work.joined[k] |= 0x80;  // the GBK entries after them are marked already
                ime.candidates = work.joined.data();
                ime.candidate_length =
                    static_cast<uint16_t>(std::min<size_t>(words + chars, 0xFFFF));
            }
            return;
        }
        p = q;
    }
}

void association_install(ImeContext& ctx, dict::AssocDictionary& assoc,
                         const dict::WordFacts* words) {
    auto work = std::make_shared<AssocWork>();
    work->words = words;
    ctx.hooks.assoc_show = [&ctx, &assoc, work](uint8_t first, uint8_t second) {
        const int shown = assoc_show(ctx, assoc, first, second);
        if (shown == 0) {
            work->first = static_cast<uint8_t>(first | 0x80);
            work->second = static_cast<uint8_t>(second | 0x80);
        }
        return shown;
    };
    ctx.hooks.assoc_reorder = [&ctx, work] { assoc_reorder(ctx.io.ime, *work); };
}

}  // namespace hx
