/*
 * Cuts typed letters into syllables and builds the candidate lists for them. key_splits proposes
 * the cuts, and cut_weight rates one by running the chain: gather_syllable, build_display_list,
 * form_pairs for the first two syllables, then narrow_words for each later one. The lists are byte
 * strings in which bit 7 of a first byte marks a word and plain characters have it clear;
 * next_entry is the walker that understands this. Any code that writes a list has to keep that
 * marking, and plain characters have to stand before the words.
 */
#include "runtime/ime/pinyin_lists.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "runtime/dict/syllable_text.h"

namespace hx {

namespace {

// Only the first byte of a word carries this bit, so it also shows where the word before it ends.
constexpr uint8_t word_mark = 0x80;
constexpr uint8_t level2_first = 0xD8;  // first byte of the level-2 characters
constexpr uint8_t symbol_limit = 0xB0;  // rows below are symbols
constexpr uint8_t fanti_row = 0xAF;     // glyphs of the FanTi font only

bool is_vowel(uint8_t c) {
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'v';
}

// The numeral characters, GB2312 (bit 7 set): digits 0-9, then letters a-z.
constexpr const char* numeral_digits = "○一二三四五六七八九";
constexpr const char* numeral_letters = "吨百尺点廿分个号亿斤克里米年零页千日升台人元万十月只";

}  // namespace

// Decides from the previous letter whether a letter opens a new syllable. In "xian" the i and a
// are refused as vowels and the n as following a vowel, so the letters stay together. The order
// matters: the doubled-letter test comes first, so "aa" splits although a vowel otherwise never
// does.
bool begins_syllable(uint8_t previous, uint8_t letter, int position) {
    if (letter == previous && letter != 'u') return true;
    if (letter == 'r' && previous == 'e' && position == 1) return false;  // er
    if (letter == 'v' && (previous == 'l' || previous == 'n') && position == 1)
        return false;  // lv, nv
    if (letter == 'a' || letter == 'e' || letter == 'i' || letter == 'o' || letter == 'u')
        return false;
    if (letter == 'h' && (previous == 'c' || previous == 's' || previous == 'z')) return false;
    if (letter == 'n' && is_vowel(previous)) return false;
    if (letter == 'g' && previous == 'n') return false;
    return true;
}

namespace {

// Depth-first over the cuts: each syllable from `at` is every parsable run of
// letters up to the next apostrophe, the longer ones first.
void split_from(std::span<const uint8_t> keys, const SplitParses& runs, size_t at,
                KeySplit& current, std::span<KeySplit> out, size_t& found) {
    // A cut is complete only when the letters are used up exactly; one that arrives when out is
    // full is dropped.
    if (at == keys.size()) {
        if (found < out.size()) out[found++] = current;
        return;
    }
    size_t end = at;
    while (end < keys.size() && keys[end] != '\'') ++end;
    // The upper bound matches the run lengths key_splits fills in, so runs.kind is not read beyond
    // them.
    for (size_t stop = std::min(end, at + pinyin_syllable_keys - 1); stop > at; --stop) {
        const int parsed = runs.kind[at][stop - at];
        if (parsed < 0) continue;
        size_t next = stop;
        if (next < keys.size() && keys[next] == '\'') {
            if (next + 1 >= keys.size())
                continue;  // a trailing apostrophe: the next syllable is not typed yet
            // The apostrophe belongs to neither syllable: in "xi'an" the run "xi" ends at 2 and
            // the next syllable starts at 3. Two apostrophes in a row leave an empty run, which
            // gives no cut.
            ++next;
        }
        const bool last = next == keys.size();
        // With starts full there is no room for another syllable, but a run that reaches the end
        // of the keys is still allowed.
        if (!last && current.count >= current.starts.size()) continue;
        // Each branch works on its own copy, so a shorter run does not inherit the starts of a
        // longer one.
        KeySplit deeper = current;
        if (parsed == 1) ++deeper.initials_only;
        if (!last) deeper.starts[deeper.count++] = static_cast<uint8_t>(next);
        split_from(keys, runs, next, deeper, out, found);
        if (found >= out.size()) return;
    }
}

}  // namespace

// Tries each initial with each final and asks whether some spelling that begins with the letters
// has characters in the dictionary. Empty letters match any spelling, so they succeed as soon as
// one syllable has a character.
bool begins_a_syllable(const dict::PinyinDictionary& d, std::string_view letters) {
    static constexpr std::string_view initials[] = {"",  "b",  "c", "ch", "d", "f", "g", "h",
                                                    "j", "k",  "l", "m",  "n", "p", "q", "r",
                                                    "s", "sh", "t", "w",  "x", "y", "z", "zh"};
    static constexpr std::string_view extra_finals[] = {"v", "ve", "ng"};
    char spelling[16];
    auto whole = [&](std::string_view ini, std::string_view fin) {
        if (ini.size() + fin.size() >= sizeof spelling || ini.size() + fin.size() < letters.size())
            return false;
        // Does the initial and the final begin with the letters?
        const size_t in_initial = std::min(letters.size(), ini.size());
        if (letters.substr(0, in_initial) != ini.substr(0, in_initial) ||
            letters.substr(in_initial) != fin.substr(0, letters.size() - in_initial))
            return false;
        size_t n = 0;
        for (char c : ini) spelling[n++] = c;
        for (char c : fin) spelling[n++] = c;
        int initial = 0, fin_index = 0;
        if (dict::parse_pinyin(std::string_view(spelling, n), initial, fin_index) != 0)
            return false;
        size_t length = 0;
        // A spelling that parses is not enough: its group must hold at least one two-byte
        // character.
        return dict::find_initial_group(d, initial, fin_index, length) != nullptr && length >= 2;
    };
    for (std::string_view ini : initials) {
        // The empty initial is tried for all letters, since a syllable can consist of a final
        // alone.
        if (!letters.empty() && !ini.empty() && ini[0] != letters[0]) continue;
        for (std::string_view fin : dict::kFinals)
            if (whole(ini, fin)) return true;
        for (std::string_view fin : extra_finals)
            if (whole(ini, fin)) return true;
    }
    return false;
}

size_t key_splits(std::span<const uint8_t> keys, std::span<KeySplit> out, SplitParses* kept) {
    if (keys.empty() || keys[0] == '\'') return 0;
    for (uint8_t k : keys)
        if (!(k >= 'a' && k <= 'z') && k != '\'') return 0;
    if (keys.size() > pinyin_max_keys) return 0;
    // Found once for all the cuts; a run the keys cut last began the same
    // way parses as it did.
    SplitParses own;
    SplitParses& runs = kept ? *kept : own;
    // Counts the leading keys shared with the previous call, whose parses are still in runs.
    size_t same = 0;
    while (same < runs.count && same < keys.size() && runs.keys[same] == keys[same]) ++same;
    for (size_t at = 0; at < keys.size(); ++at) {
        for (size_t n = 1; n < pinyin_syllable_keys && at + n <= keys.size(); ++n) {
            // A run that ends within the shared keys keeps its old result. After "zhan", typing
            // "zhang" gives same = 4, and only the runs ending at 5 are parsed again.
            if (at + n <= same) continue;
            int initial = 0, fin = 0;
            const std::string_view letters(reinterpret_cast<const char*>(keys.data()) + at, n);
            // A run across an apostrophe is stored as -1, so it cannot form a syllable.
            int parsed = letters.find('\'') == std::string_view::npos
                             ? dict::parse_pinyin(letters, initial, fin)
                             : -1;
            if (parsed == 0 && initial == dict::kInitialV) parsed = -1;
            runs.kind[at][n] = static_cast<int8_t>(parsed);
        }
    }
    // The keys are saved only now because the comparison above needed the earlier ones. Without
    // this the next call would reuse parses that belong to other letters.
    std::copy(keys.begin(), keys.end(), runs.keys.begin());
    runs.count = keys.size();
    // The cuts are collected here and sorted before out is filled, so a small out receives the
    // best of them and not the first found.
    std::array<KeySplit, 256> all{};
    size_t found = 0;
    KeySplit start;
    split_from(keys, runs, 0, start, all, found);
    // Fewer syllables come first, then fewer bare initials; ties keep the search order with longer
    // runs first. For "xian" the single syllable therefore precedes "xi" and "an".
    std::stable_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(found),
                     [](const KeySplit& a, const KeySplit& b) {
                         if (a.count != b.count) return a.count < b.count;
                         return a.initials_only < b.initials_only;
                     });
    const size_t n = std::min(found, out.size());
    std::copy(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n), out.begin());
    return n;
}

namespace {

// The characters of one typed syllable, copied into out, sorted by use when
// their order counts (the first syllable's list) and not when they are only
// asked whether they hold a character (a later syllable's); their length.
size_t syllable_chars(const CutLists& lists, std::string_view letters, int tolerance,
                      bool& initial_only, int& initial, int& fin, std::span<uint8_t> out,
                      bool by_use) {
    const int parsed = dict::parse_pinyin(letters, initial, fin);
    if (parsed < 0 || (parsed == 0 && initial == dict::kInitialV)) return 0;
    initial_only = parsed == 1;
    // A bare initial has no final. The value -1 makes TypedSyllable::accepts take any final.
    if (initial_only) fin = -1;
    std::array<uint8_t, pinyin_tolerance_bytes> work;  // written before read
    const std::span<const uint8_t> found =
        gather_syllable(lists.pinyin, lists.pairs, initial, fin, tolerance, work);
    if (found.size() < 2) return 0;
    // The length is rounded down to an even number so that a full buffer does not end in half a
    // character.
    const size_t n = std::min({found.size(), dict::kSortCopyBytes, out.size()}) & ~size_t{1};
    // The copy is needed because gather_syllable may return the dictionary's own bytes, and the
    // sort below works in place.
    std::memcpy(out.data(), found.data(), n);
    if (by_use) dict::sort_by_use(lists.pinyin, out.data(), n, true);
    return n;
}

}  // namespace

// Rates a cut by the entry that would lead its list. It returns -1 when a syllable has no
// characters or no word fits the cut, 0 when the leading entry has no known weight, and that
// weight otherwise.
int cut_weight(const CutLists& lists, std::span<const uint8_t> keys, const KeySplit& split) {
    // The syllables' letters, without the apostrophes.
    std::array<std::string_view, 5> syllables{};
    size_t count = 0;
    size_t from = 0;
    for (size_t c = 0; c <= split.count && c < syllables.size(); ++c) {
        size_t to = c < split.count ? split.starts[c] : keys.size();
        // A start that does not lie after the one before it, or lies past the keys, makes the cut
        // invalid.
        if (to > keys.size() || to <= from) return -1;
        // The slice up to the next start still contains the apostrophe: for "xi'an" it is "xi'",
        // trimmed here to "xi".
        size_t end = to;
        while (end > from && keys[end - 1] == '\'') --end;
        syllables[count++] = {reinterpret_cast<const char*>(keys.data()) + from, end - from};
        from = to;
    }
    std::array<uint8_t, pinyin_display_bytes> sorted;  // written before read: not cleared
    std::array<uint8_t, pinyin_display_bytes> display;
    bool initial_only = false;
    TypedSyllable typed[2];
    int initial = 0, fin = 0;
    size_t n = syllable_chars(lists, syllables[0], lists.tolerance, initial_only, initial, fin,
                              sorted, true);
    if (n < 2) return -1;
    typed[0] = typed_syllable(lists.pairs, initial, fin, lists.tolerance);
    CharSet seen;
    // The filtered list keeps the order by use, so its first two bytes are the leading character.
    n = build_display_list(sorted.data(), n, initial_only, lists.jianti, display, seen);
    if (n < 2) return -1;
    dict::WordFact f;
    if (count == 1) return dict::find_word_fact(lists.words, display.data(), 2, f) ? f.weight : 0;

    // The order of this list does not matter, since it only fills a set that is asked for
    // membership.
    size_t m = syllable_chars(lists, syllables[1], lists.tolerance, initial_only, initial, fin,
                              sorted, false);
    if (m < 2) return -1;
    typed[1] = typed_syllable(lists.pairs, initial, fin, lists.tolerance);
    CharSet next;
    next.add_list(sorted.data(), m);
    std::array<uint8_t, pinyin_pair_bytes> pairs;
    const PairFacts facts{&lists.words, &typed[0], &typed[1]};
    size_t words = form_pairs(lists.assoc, display.data(), n, next, pairs, facts);
    std::array<uint8_t, pinyin_narrow_bytes> narrow;
    const uint8_t* list = pairs.data();
    // An exact search is loosened from the third syllable on: tolerance 2 adds the paired initials
    // but not the paired finals.
    const int narrow_tolerance = lists.tolerance == 0 ? 2 : lists.tolerance;
    // Each character takes two bytes, so syllable index 2 is checked at byte offset 4 of the
    // words.
    for (size_t c = 2; c < count && words > 0; ++c) {
        m = syllable_chars(lists, syllables[c], narrow_tolerance, initial_only, initial, fin,
                           sorted, false);
        if (m < 2) return -1;
        next.clear();
        next.add_list(sorted.data(), m);
        std::array<uint8_t, pinyin_narrow_bytes> out;  // written before read
        const TypedSyllable level = typed_syllable(lists.pairs, initial, fin, narrow_tolerance);
        words = narrow_words(list, words, 2 * c, next, out, &lists.words, &level);
        // The words were written to a separate array because list may be narrow itself; now they
        // become the input of the next round.
        std::memcpy(narrow.data(), out.data(), words);
        list = narrow.data();
    }
    if (words < 2) return -1;
    const size_t first = next_entry(list, words, 0);
    return dict::find_word_fact(lists.words, list, first, f) ? f.weight : 0;
}

bool numeral_char(uint8_t key, uint8_t& first, uint8_t& second) {
    const char* at = nullptr;
    if (key >= '0' && key <= '9') {
        // Two bytes per character: '3' points at byte 6, which is 三.
        at = numeral_digits + 2 * (key - '0');
    } else if (key >= 'a' && key <= 'z') {
        // 'c' points at byte 4, which is 尺.
        at = numeral_letters + 2 * (key - 'a');
    } else {
        return false;
    }
    first = static_cast<uint8_t>(static_cast<uint8_t>(at[0]) & 0x7F);
    second = static_cast<uint8_t>(static_cast<uint8_t>(at[1]) & 0x7F);
    return true;
}

// Spells the keys as one word entry. One key without a numeral character, or too little room,
// gives 0 for the whole input.
size_t numeral_word(std::span<const uint8_t> keys, std::span<uint8_t> out) {
    size_t n = 0;
    for (uint8_t key : keys) {
        uint8_t first = 0, second = 0;
        if (!numeral_char(key, first, second) || n + 2 > out.size()) return 0;
        out[n++] = first;
        out[n++] = second;
    }
    // Marking only the first byte makes next_entry read all the characters as a single word.
    if (n > 0) out[0] = static_cast<uint8_t>(out[0] | word_mark);
    return n;
}

// Maps a character to its bit in a 94 by 94 grid, with bit 7 ignored. The bytes 0x30 0x21 give row
// 15 and column 0, so slot 1410.
int CharSet::slot(uint8_t first, uint8_t second) {
    const int row = (first & 0x7F) - 0x21;
    const int column = (second & 0x7F) - 0x21;
    if (row < 0 || row >= 94 || column < 0 || column >= 94) return -1;
    return row * 94 + column;
}

// Returns true when the character was not in the set before, which lets build_display_list filter
// duplicates in one pass.
bool CharSet::add(uint8_t first, uint8_t second) {
    const int s = slot(first, second);
    if (s < 0) return true;  // no GB2312 character: never counted as seen
    uint64_t& word = bits_[static_cast<size_t>(s) / 64];
    const uint64_t bit = uint64_t{1} << (s % 64);
    if (word & bit) return false;
    word |= bit;
    return true;
}

bool CharSet::has(uint8_t first, uint8_t second) const {
    const int s = slot(first, second);
    // Outside the grid add reports a character as new but stores nothing, so it is never found
    // here.
    if (s < 0) return false;
    return (bits_[static_cast<size_t>(s) / 64] >> (s % 64)) & 1;
}

void CharSet::add_list(const uint8_t* list, size_t byte_length) {
    for (size_t i = 0; i + 1 < byte_length; i += 2) add(list[i], list[i + 1]);
}

// Tells whether a stored syllable fits what was typed: its initial, kept with 0x80 added, must be
// listed, and then its final must be listed or a negative entry must allow any.
bool TypedSyllable::accepts(uint8_t key, int fin) const {
    const int initial = key - 0x80;
    bool initial_ok = false;
    for (size_t i = 0; i < initial_count; ++i) initial_ok = initial_ok || initials[i] == initial;
    if (!initial_ok) return false;
    for (size_t f = 0; f < final_count; ++f)
        if (finals[f] < 0 || finals[f] == fin) return true;
    return false;
}

TypedSyllable typed_syllable(const dict::TolerancePairs& pairs, int initial, int fin,
                             int tolerance) {
    TypedSyllable t;
    // The typed initial and final take index 0, so gather_syllable finds exact matches before
    // tolerated ones.
    t.initials[t.initial_count++] = initial;
    t.finals[t.final_count++] = fin;
    if (tolerance == 0) return t;
    for (size_t k = 0; k < pairs.initial_count && k < pairs.initial_from.size(); ++k)
        if (pairs.initial_from[k] == initial) t.initials[t.initial_count++] = pairs.initial_to[k];
    // Paired finals are added only for tolerance 1 and a typed final; tolerance 2 widens the
    // initials alone.
    if (fin >= 0 && tolerance <= 1) {
        for (size_t k = 0; k < pairs.final_count && k < pairs.final_from.size(); ++k)
            if (pairs.final_from[k] == fin) t.finals[t.final_count++] = pairs.final_to[k];
    }
    return t;
}

// Collects the characters of a syllable. With tolerance 0 the result points into the dictionary
// and work stays unused; otherwise it points into work, so that buffer must live as long as the
// result.
std::span<const uint8_t> gather_syllable(const dict::PinyinDictionary& d,
                                         const dict::TolerancePairs& pairs, int initial, int fin,
                                         int tolerance, std::span<uint8_t> work) {
    size_t length = 0;
    if (tolerance == 0) {
        const uint8_t* chars = dict::find_initial_group(d, initial, fin, length);
        if (!chars) return {};
        return {chars, length};
    }
    const TypedSyllable t = typed_syllable(pairs, initial, fin, tolerance);
    size_t n = 0;
    // Groups are joined without removing repeats; build_display_list drops them later through its
    // CharSet.
    for (size_t i = 0; i < t.initial_count; ++i) {
        for (size_t f = 0; f < t.final_count; ++f) {
            // A full buffer ends the gathering with what was found so far, which is the part
            // closest to the typed syllable.
            if (n + 2 > work.size()) return {work.data(), n};
            size_t group_length = 0;
            const uint8_t* group =
                dict::find_initial_group(d, t.initials[i], t.finals[f], group_length);
            if (!group) continue;
            const size_t take = std::min(group_length, work.size() - n) & ~size_t{1};
            std::memcpy(work.data() + n, group, take);
            n += take;
        }
    }
    return {work.data(), n};
}

size_t build_display_list(const uint8_t* sorted, size_t byte_length, bool initial_only, bool jianti,
                          std::span<uint8_t> out, CharSet& seen) {
    size_t n = 0;
    for (size_t i = 0; i + 1 < byte_length && n + 2 <= out.size(); i += 2) {
        const uint8_t first = static_cast<uint8_t>(sorted[i] & 0x7F);
        const uint8_t second = static_cast<uint8_t>(sorted[i + 1] & 0x7F);
        const uint8_t row = static_cast<uint8_t>(first | 0x80);
        // With only an initial typed the list is long, so the level-2 characters are left out.
        if (initial_only && row >= level2_first) continue;
        if (jianti && row == fanti_row) continue;
        // This test comes last because add also records the character, and one filtered out above
        // must not count as seen.
        if (!seen.add(first, second)) continue;
        out[n++] = first;
        out[n++] = second;
    }
    return n;
}

// Returns the offset behind the entry at offset. A plain character is two bytes; a word runs to
// the next marked byte or the end. In 30 21 B0 22 31 23 the entries start at 0 and 2. The result
// is larger than any offset inside the list, so loops over entries finish.
size_t next_entry(const uint8_t* list, size_t length, size_t offset) {
    if (offset >= length) return length;
    size_t q = offset + 2;
    if (list[offset] >= word_mark) {
        while (q < length && list[q] < word_mark) ++q;
    }
    return std::min(q, length);
}

namespace {

// The word of X (stored form) and a continuation entry of its list, bit 7
// cleared, into word; its length, 0 when it is too long to be known.
size_t word_of(uint8_t x0, uint8_t x1, const uint8_t* entry, size_t length, uint8_t* word) {
    // The two bytes of X count too, and the limit is the size of the callers' word buffers.
    if (length + 2 > 2 * dict::kWordFactsMaxChars) return 0;
    word[0] = x0;
    word[1] = x1;
    for (size_t k = 0; k < length; ++k) word[2 + k] = static_cast<uint8_t>(entry[k] & 0x7F);
    return length + 2;
}

uint8_t weight_of(const dict::WordFacts& words, const uint8_t* word, size_t length) {
    dict::WordFact f;
    return length && dict::find_word_fact(words, word, length, f) ? f.weight : 0;
}

// Is the word the facts know read with the typed syllables (as far as they
// go)?
bool read_as_typed(const PairFacts& facts, const dict::WordFact& f) {
    // Without both typed syllables there is nothing to compare, so the word is accepted.
    if (!facts.first || !facts.second) return true;
    const TypedSyllable* typed[2] = {facts.first, facts.second};
    for (size_t r = 0; r < f.readings; ++r) {
        bool all = true;
        for (size_t k = 0; k < 2 && all; ++k) {
            // A reading stores two bytes per character, the readings one after another. For a
            // three-character word, reading 1 begins at byte 6.
            const uint8_t* s = f.syllables + 2 * (r * f.chars + k);
            all = typed[k]->accepts(s[0], s[1]);
        }
        // Both syllables have to fit within the same reading; a mix of two readings does not
        // count.
        if (all) return true;
    }
    // A word without recorded readings passes, while one whose readings all failed is refused.
    return f.readings == 0;
}

struct Formed {
    uint16_t offset;
    uint16_t length;
    uint8_t weight;
};

// Orders the formed words by weight, keeping the order of equal weights.
void order_by_weight(std::span<uint8_t> out, size_t n, std::span<Formed> formed, size_t count) {
    std::stable_sort(formed.begin(), formed.begin() + static_cast<std::ptrdiff_t>(count),
                     [](const Formed& a, const Formed& b) { return a.weight > b.weight; });
    // The words are put back from a copy, because moving them within out would overwrite words
    // still to be moved.
    std::array<uint8_t, pinyin_pair_bytes> copy;  // written before read
    const size_t bytes = std::min(n, copy.size());
    std::memcpy(copy.data(), out.data(), bytes);
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(out.data() + at, copy.data() + formed[i].offset, formed[i].length);
        at += formed[i].length;
    }
}

}  // namespace

// Joins each base character X with those entries of its association list whose first character is
// in second. Each result is written as one marked word, so next_entry and narrow_words can read
// it.
size_t form_pairs(const dict::AssocDictionary& a, const uint8_t* base, size_t base_length,
                  const CharSet& second, std::span<uint8_t> out, const PairFacts& facts) {
    const size_t cap = std::min(out.size(), pinyin_pair_bytes);
    const bool weighed = facts.words && facts.words->available;
    // A formed word takes at least 4 bytes, X and one more character, so this many records cover a
    // full output.
    std::array<Formed, pinyin_pair_bytes / 4 + 1> formed;  // written before read
    size_t formed_count = 0;
    uint8_t word[2 * dict::kWordFactsMaxChars];
    size_t n = 0;
    for (size_t b = 0; b + 1 < base_length; b += 2) {
        const uint8_t x0 = static_cast<uint8_t>(base[b] & 0x7F);
        const uint8_t x1 = static_cast<uint8_t>(base[b + 1] & 0x7F);
        size_t length = 0;
        const uint8_t* words = dict::find_words(a, x0, x1, length);
        if (!words) continue;
        bool word_met = false;
        for (size_t p = 0; p < length;) {
            const size_t q = next_entry(words, length, p);
            const bool is_word = words[p] >= word_mark;
            const bool group_front = is_word ? !word_met : p == 0;
            if (is_word) {
                word_met = true;
            } else if (word_met) {
                p = q;
                continue;
            }
            if (q - p >= 2 && second.has(static_cast<uint8_t>(words[p] & 0x7F), words[p + 1])) {
                dict::WordFact f;
                bool known = false;
                if (weighed) {
                    const size_t wl = word_of(x0, x1, words + p, q - p, word);
                    known = wl && dict::find_word_fact(*facts.words, word, wl, f);
                    // A known word that is read differently from the typed syllables is dropped;
                    // an unknown one stays, with weight 0.
                    if (known && !read_as_typed(facts, f)) {
                        p = q;
                        continue;
                    }
                }
                if (n > pinyin_pair_stop || n + 2 > cap) break;
                const size_t start = n;
                out[n++] = static_cast<uint8_t>(x0 | word_mark);
                out[n++] = x1;
                for (size_t k = p; k < q && n < cap; ++k)
                    out[n++] = static_cast<uint8_t>(words[k] & 0x7F);
                if (weighed && formed_count < formed.size()) {
                    uint8_t w = known ? f.weight : 0;
                    // What a pick moved to the front of its group weighs as
                    // the word it moved ahead of.
                    const size_t r = next_entry(words, length, q);
                    if (group_front && q < length && (words[q] >= word_mark) == is_word) {
                        uint8_t next_word[2 * dict::kWordFactsMaxChars];
                        // If the front entry weighs 3 and the one behind it 9, the front counts as
                        // 9 too, and the stable sort keeps it ahead.
                        w = std::max(w, weight_of(*facts.words, next_word,
                                                  word_of(x0, x1, words + q, r - q, next_word)));
                    }
                    formed[formed_count++] = {static_cast<uint16_t>(start),
                                              static_cast<uint16_t>(n - start), w};
                }
            }
            p = q;
        }
        // The break above leaves only the list of one character; the same test here ends the outer
        // loop too.
        if (n > pinyin_pair_stop || n + 2 > cap) break;
    }
    // Without word facts the words stay in the order of the base characters and their lists.
    if (weighed) order_by_weight(out, n, formed, formed_count);
    return n;
}

// Keeps the words whose character at byte char_offset is in next and, where readings are known, is
// read as typed. The order stays as it was, so a list sorted by weight remains sorted.
size_t narrow_words(const uint8_t* base, size_t base_length, size_t char_offset,
                    const CharSet& next, std::span<uint8_t> out, const dict::WordFacts* words,
                    const TypedSyllable* typed) {
    size_t n = 0;
    for (size_t p = 0; p < base_length;) {
        const size_t q = next_entry(base, base_length, p);
        const size_t length = q - p;
        // The word must reach past the offset: with char_offset 4 it needs 6 bytes, or three
        // characters.
        if (base[p] >= word_mark && length >= char_offset + 2 &&
            next.has(base[p + char_offset], base[p + char_offset + 1])) {
            dict::WordFact f;
            bool read = true;
            // Words that the facts do not know, or that have no readings, are judged by their
            // characters alone.
            if (words && typed && dict::find_word_fact(*words, base + p, length, f) &&
                f.readings > 0) {
                read = false;
                for (size_t r = 0; r < f.readings && !read; ++r) {
                    const uint8_t* sy = f.syllables + 2 * (r * f.chars + char_offset / 2);
                    read = typed->accepts(sy[0], sy[1]);
                }
            }
            if (read) {
                // A word that no longer fits ends the list, so out never holds part of an entry.
                if (n + length > out.size()) return n;
                std::memcpy(out.data() + n, base + p, length);
                n += length;
            }
        }
        p = q;
    }
    return n;
}

// Finds the byte offset of rest, given with bit 7 cleared, or -1. Two bytes are looked for among
// the plain characters before the first word, longer input among the words.
long find_continuation(const uint8_t* list, size_t length, std::span<const uint8_t> rest) {
    if (rest.size() < 2) return -1;
    bool word_met = false;
    for (size_t p = 0; p < length;) {
        const size_t q = next_entry(list, length, p);
        const size_t size = q - p;
        if (list[p] >= word_mark) {
            word_met = true;
            if (rest.size() > 2 && size == rest.size() &&
                static_cast<uint8_t>(list[p] & 0x7F) == rest[0] &&
                std::equal(list + p + 1, list + q, rest.begin() + 1))
                return static_cast<long>(p);
        } else if (!word_met && rest.size() == 2 && size == 2 && list[p] == rest[0] &&
                   list[p + 1] == rest[1]) {
            return static_cast<long>(p);
        }
        p = q;
    }
    return -1;
}

// Moves a chosen entry to the front of its own group: words before other words, level-2 characters
// before other level-2 ones, the rest before the first plain character. The groups thus keep their
// order, which next_entry relies on.
bool move_chosen_forward(uint8_t* list, size_t length, size_t offset, size_t entry_length) {
    if (offset == 0 || entry_length < 2 || offset + entry_length > length) return false;
    // Looks at the last character of the entry; if that is a symbol, the entry stays where it is.
    if ((list[offset + entry_length - 2] | 0x80) < symbol_limit) return false;
    const bool word = list[offset] >= word_mark;
    const bool level2 = !word && (list[offset] | 0x80) >= level2_first;
    size_t dest = offset;
    for (size_t p = 0; p < offset; p = next_entry(list, length, p)) {
        const bool entry_word = list[p] >= word_mark;
        if (word ? entry_word : (!entry_word && (!level2 || (list[p] | 0x80) >= level2_first))) {
            dest = p;
            break;
        }
    }
    // No earlier entry of the group was found, so this one already leads it and nothing changes.
    if (dest >= offset) return false;
    // The rotation shifts the entries between by the length of the chosen one and keeps their
    // order: A B C D with D chosen becomes D A B C.
    std::rotate(list + dest, list + offset, list + offset + entry_length);
    return true;
}

bool move_character_forward(uint8_t* list, size_t length, uint8_t first, uint8_t second) {
    first = static_cast<uint8_t>(first & 0x7F);
    second = static_cast<uint8_t>(second & 0x7F);
    // The fixed step of two bytes suits lists made up of plain characters; words of odd byte
    // length would break it.
    for (size_t i = 0; i + 1 < length; i += 2) {
        if (list[i] == first && list[i + 1] == second)
            return move_chosen_forward(list, length, i, 2);
    }
    return false;
}

}  // namespace hx
