// hxwords.dic, a file of our own beside korinlx.dic: how common each word of
// the association dictionary (and each character) is, and how the word is
// read. korinlx.dic files a word under its first character only, so the words
// of two typed syllables would otherwise come in the order of their first
// characters, and match every reading their characters have (寄给 under jiji,
// since 给 also reads ji). The runtime orders the words it forms by these
// weights and keeps a word only under a reading it has. A word or character
// the file does not know (one a user added) has weight 0 and any reading.
//
// Layout (little-endian): "HXWORDS" 1Ah, u32 record count, then the records
// in ascending order of their characters' bytes (a shorter word before the
// longer ones it begins):
//   u8 n (characters, 1 to 8), u8 weight (weight_class of the count),
//   u8 r (readings, 0 to 4), 2n bytes of GB2312 (bit 7 set),
//   r times n syllables of two bytes: the key byte (80h + initial) and the
//   final (0 to 37), no tone.
//
//   dict::WordFacts f;  dict::word_facts_load(f, file_bytes);
//   dict::WordFact w;   if (dict::find_word_fact(f, bytes, 4, w)) ... w.weight
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dict {

inline constexpr size_t kWordFactsHeaderSize = 12;
inline constexpr size_t kWordFactsMaxChars = 8;
inline constexpr size_t kWordFactsMaxReadings = 4;
inline constexpr uint32_t kWordFactsMaxBytes = 4u << 20;  // most bytes read of the file

struct WordFact {
    uint8_t weight = 0;
    uint8_t chars = 0;
    uint8_t readings = 0;
    const uint8_t* syllables = nullptr;  // readings x chars x (key byte, final)
};

struct WordFacts {
    std::vector<uint8_t> image;
    std::vector<uint32_t> records;   // offset of each record in image
    std::vector<uint32_t> by_first;  // per GB2312 first character (94 x 94 + 1): first record
    bool available = false;
};

// Takes a copy of the file's bytes. 0, or -1 (nothing available) when they
// are no well-formed, ordered file.
int word_facts_load(WordFacts& f, std::span<const uint8_t> file);

// The facts of a word (two bytes a character, bit 7 set or not; a word mark
// on the first byte is ignored). False when the file does not know it.
bool find_word_fact(const WordFacts& f, const uint8_t* word, size_t byte_length, WordFact& out);

// Does some reading of the word give character k the syllable (key byte,
// final)? True when the word is unknown or has no reading.
bool word_reads(const WordFact& w, size_t k, uint8_t key, int fin);

// A count (occurrences in a corpus) on the file's scale: twelve steps for each
// doubling, so two weights apart by 24 are about four times as common.
uint8_t weight_class(double count);
inline constexpr int kWeightStepsPerDoubling = 12;

// --- writer for the builder -------------------------------------------------------

struct WordFactEntry {
    std::string gb;  // GB2312 bytes, bit 7 set
    uint8_t weight = 0;
    std::vector<std::vector<uint8_t>> readings;  // each: (key byte, final) per character
};

// The file image; entries in any order, without repeats. False with a reason
// when an entry is invalid.
bool build_word_facts(std::vector<WordFactEntry> entries, std::vector<uint8_t>& image,
                      std::string& error);

}  // namespace dict
