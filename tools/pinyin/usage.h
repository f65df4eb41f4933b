// Which readings of each GB2312 hanzi are in present-day use, and how often
// each is read so.
//
// The counts are those of kHanyuPinlu (Unihan: a modern corpus, counted per
// reading). Characters it does not count take their counts from Rime's word
// frequencies (essay.txt), read through the readings of the Luna PinYin
// dictionary (per word where it has the word, else by its per-reading shares
// of the character) and scaled to kHanyuPinlu's counts. Both sources are in
// traditional characters or count readings of merged characters, so a
// reading is only taken where the simplified character has it today
// (kTGHZ2013, the 2013 standard dictionary): 著 keeps zhù, 着 takes zhe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/gb_table.h"
#include "tools/common/rime.h"
#include "tools/common/unihan.h"
#include "tools/pinyin/readings.h"

namespace tools {

struct ReadingCount {
    Syllable syllable;
    double count = 0;  // how often the character is read so, on kHanyuPinlu's scale
};

struct CharacterUse {
    std::uint16_t gb = 0;
    char32_t c = 0;
    std::vector<ReadingCount> readings;  // in present-day use, most used first; never empty
    double total = 0;                    // all its readings
};

struct UsageSources {
    const UnihanFields* readings =
        nullptr;  // kHanyuPinlu kTGHZ2013 kMandarin kXHC1983 kHanyuPinyin
    const UnihanFields* variants = nullptr;  // kSimplifiedVariant
    const std::vector<RimeEntry>* luna = nullptr;
    const std::vector<RimeEntry>* essay = nullptr;
    std::string readings_path;  // for messages
    std::string variants_path;
};

// A reading stays when it has at least this share of the character's uses,
// or at least this count (了 liǎo, 2 %, is read hundreds of times).
inline constexpr double kReadingShareMin = 0.01;
inline constexpr double kReadingCountMin = 50;
// A sound the corpus does not count for a character it does count needs this
// share of the word list's.
inline constexpr double kUncountedShareMin = 0.05;

// Every GB2312 hanzi (B0A1-F7FE) in code order. Stops the builder on a
// malformed source value.
std::vector<CharacterUse> present_day_use(const GbTable& gb, const UsageSources& src);

// Every syllable any reading field of Unihan gives the character, whether in
// present-day use or not.
std::vector<Syllable> every_reading(char32_t c, const UsageSources& src);

}  // namespace tools
