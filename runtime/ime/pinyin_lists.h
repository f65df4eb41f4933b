// The list work of the PinYin method, apart from the bar and the keys: where a
// syllable ends, the characters of a typed syllable with the tolerance pairs,
// the filtered display list, the numeral words, the words of several
// syllables built from the association dictionary, and the move of a chosen
// candidate to the front of its list.
//
// Every list is a run of entries in the candidate format: a character in
// stored form (bit 7 of both bytes cleared), or a word whose first byte has
// bit 7 set, continued by bytes below 80h. All output goes into fixed buffers
// the caller owns; nothing here allocates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "runtime/dict/assoc_dict.h"
#include "runtime/dict/pinyin_dict.h"
#include "runtime/dict/tolerance.h"
#include "runtime/dict/word_facts.h"

namespace hx {

inline constexpr size_t pinyin_display_bytes = 2000;    // filtered characters of a syllable
inline constexpr size_t pinyin_tolerance_bytes = 2000;  // groups gathered with the pairs
inline constexpr size_t pinyin_pair_bytes = 1000;       // words of two syllables
inline constexpr size_t pinyin_pair_stop = 990;         // no word starts past this
inline constexpr size_t pinyin_narrow_bytes = 2000;     // words of three, then of four syllables
inline constexpr int pinyin_max_keys = 20;
// A syllable of this many keys or more is not looked up.
inline constexpr int pinyin_syllable_keys = 7;

// Does `letter`, appended after `previous`, begin a new syllable? `position`
// is the position of the new letter in the syllable it would continue (1 for
// its second key): "er" and "lv" are syllables only where the e or the l
// begins one.
bool begins_syllable(uint8_t previous, uint8_t letter, int position);

// One way to cut typed keys into syllables: the key-buffer position where
// each syllable after the first begins (after an apostrophe, where one was
// typed).
struct KeySplit {
    std::array<uint8_t, 4> starts{};
    uint8_t count = 0;          // syllables after the first
    uint8_t initials_only = 0;  // syllables that are an initial alone
};
inline constexpr size_t pinyin_max_splits = 64;

// Do the letters begin some whole syllable that has characters in the
// dictionary ("zo" of zou, "xia" of xiang)?
bool begins_a_syllable(const dict::PinyinDictionary& d, std::string_view letters);

// Every way to cut letters (and typed apostrophes, which always cut) into at
// most four syllables or initials, fewest syllables first, then fewest
// initials alone, then the longer first syllables first. Keys that are no
// letter or apostrophe give none. Returns how many were written to out.
//
// With `kept`, the parses of the runs of letters of the keys cut last are
// taken again for the runs the new keys share with them (typing adds a key
// at a time), and the new keys' parses are kept there.
struct SplitParses {
    std::array<uint8_t, pinyin_max_keys> keys{};
    size_t count = 0;
    // What each run of letters parses as (-1 none, 0 a syllable, 1 an initial
    // alone), by start and length.
    std::array<std::array<int8_t, pinyin_syllable_keys>, pinyin_max_keys + 1> kind{};
};
size_t key_splits(std::span<const uint8_t> keys, std::span<KeySplit> out,
                  SplitParses* kept = nullptr);

// The dictionaries and switches a cut is weighed with.
struct CutLists {
    dict::PinyinDictionary& pinyin;  // sorts through its copy area
    const dict::TolerancePairs& pairs;
    const dict::AssocDictionary& assoc;
    const dict::WordFacts& words;
    int tolerance = 0;
    bool jianti = true;
};

// The list a cut of the keys gives, made as the method makes it but without
// the bar: how common its first entry is (0 when the facts do not know it),
// or -1 when the cut gives no list.
int cut_weight(const CutLists& lists, std::span<const uint8_t> keys, const KeySplit& split);

// The numeral character of a key typed after "i" (digits and letters), in
// stored form; false for any other key.
bool numeral_char(uint8_t key, uint8_t& first, uint8_t& second);
// One word entry of the numeral characters of `keys` (the keys after the
// "i"), first byte marked; returns its length (0 when a key has none).
size_t numeral_word(std::span<const uint8_t> keys, std::span<uint8_t> out);

// A set of GB2312 characters by row and column, for the "is it in that list"
// tests of word formation.
class CharSet {
public:
    void clear() { bits_.fill(0); }
    // Adds every two-byte character of a list (stored form or GB codes).
    void add_list(const uint8_t* list, size_t byte_length);
    bool add(uint8_t first, uint8_t second);  // false when it was there
    bool has(uint8_t first, uint8_t second) const;

private:
    static int slot(uint8_t first, uint8_t second);
    std::array<uint64_t, (94 * 94 + 63) / 64> bits_{};
};

// The syllables a typed syllable stands for: its initial and each initial a
// tolerance pair maps it to, with its final (any final when only an initial
// was typed) and, unless tolerance is above 1, each final a pair maps it to.
// Without tolerance only the syllable itself.
struct TypedSyllable {
    std::array<int, 1 + dict::kTolerancePairMax> initials{};
    size_t initial_count = 0;
    std::array<int, 1 + dict::kTolerancePairMax> finals{};
    size_t final_count = 0;
    bool accepts(uint8_t key, int fin) const;  // key byte 80h + initial, final 0-37
};
TypedSyllable typed_syllable(const dict::TolerancePairs& pairs, int initial, int fin,
                             int tolerance);

// The characters of one typed syllable. Without tolerance (0) one group of
// the dictionary: every tone of the syllable, or every syllable of the initial
// when `fin` is negative. With tolerance the groups of the typed initial and
// of each initial a pair maps it to, each with the typed final and, unless
// tolerance is above 1, each final a pair maps it to, gathered into `work`
// (each group cut at its size, no group begun past size - 2).
std::span<const uint8_t> gather_syllable(const dict::PinyinDictionary& d,
                                         const dict::TolerancePairs& pairs, int initial, int fin,
                                         int tolerance, std::span<uint8_t> work);

// The display list of a sorted syllable list: level-2 characters dropped when
// only an initial was typed, row-15 characters (FanTi glyphs only) in JianTi
// mode, and every character already taken. Returns its length.
size_t build_display_list(const uint8_t* sorted, size_t byte_length, bool initial_only, bool jianti,
                          std::span<uint8_t> out, CharSet& seen);

// Words of two syllables: for each character X of `base`, the entries of its
// association list whose first character is in `second` (single-character
// entries only until the first word entry), each written as X with the word
// mark and the entry with bit 7 cleared. No word begins once the output holds
// more than pinyin_pair_stop bytes. Returns its length.
//
// With the word facts the words are then ordered by how common they are (a
// stable sort, so words the facts do not know keep their place among
// themselves), and with the typed syllables a word the facts read otherwise is
// left out. A word at the front of its own group in its character's list
// (where a pick moves it) weighs at least as the one after it: learning still
// brings what the user picks forward.
struct PairFacts {
    const dict::WordFacts* words = nullptr;
    const TypedSyllable* first = nullptr;
    const TypedSyllable* second = nullptr;
};
size_t form_pairs(const dict::AssocDictionary& a, const uint8_t* base, size_t base_length,
                  const CharSet& second, std::span<uint8_t> out, const PairFacts& facts = {});

// Longer words: the words of `base` whose character at byte `char_offset`
// (4 for the third syllable, 6 for the fourth) is in `next`, copied whole.
// With the word facts and the level's typed syllable, a word whose readings
// all read that character otherwise is left out.
size_t narrow_words(const uint8_t* base, size_t base_length, size_t char_offset,
                    const CharSet& next, std::span<uint8_t> out,
                    const dict::WordFacts* words = nullptr, const TypedSyllable* typed = nullptr);

// Byte offset of the entry after the one at `offset`.
size_t next_entry(const uint8_t* list, size_t length, size_t offset);

// The entry of an association list that continues a word's first character
// with `rest` (stored form, bit 7 cleared throughout); -1 when there is none.
long find_continuation(const uint8_t* list, size_t length, std::span<const uint8_t> rest);

// Dynamic ordering of a chosen entry in its list: a word moves to the front
// of the words (which follow the characters), a level-1 character to the
// front of the list, a level-2 character to the front of the level-2
// characters. Nothing moves for an entry already there or one whose last
// character is a symbol (first byte below B0h). True when it moved.
bool move_chosen_forward(uint8_t* list, size_t length, size_t offset, size_t entry_length);

// The same for a character looked up by value in a list of characters (the
// dictionary's own list of a syllable after a tone).
bool move_character_forward(uint8_t* list, size_t length, uint8_t first, uint8_t second);

}  // namespace hx
