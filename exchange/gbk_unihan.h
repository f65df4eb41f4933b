// What Unihan says of the GBK characters beyond GB2312, made into tables at
// build time (tools/gbkdata): the present-day standard list's characters and
// each character's toneless readings; the plain forms of Latin letters; and
// the commonest characters of traditional and simplified text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace exchange::unihan {

// The characters of the present-day standard list (kTGHZ2013) that GBK has
// beyond GB2312, in ascending order: stored as they are, never simplified.
extern const char32_t standard_characters[];
extern const size_t standard_character_count;

struct GbkReadings {
    uint16_t code;          // the GBK code, lead byte high
    const char* syllables;  // toneless readings, blank between them; u-umlaut as "v"
};
// One entry for each GBK character beyond GB2312 with a reading, by code.
extern const GbkReadings gbk_readings[];
extern const size_t gbk_reading_count;

// Latin letters with marks and their plain forms (É "E", Æ "AE", ß "ss"), by
// letter, for storing a letter GBK lacks in the form readers still know.
struct PlainLetter {
    char32_t letter;
    const char* plain;
};
extern const PlainLetter plain_letters[];
extern const size_t plain_letter_count;

// The 2000 commonest characters of traditional text and their simplified
// forms, each list in ascending order: what tells GBK text from Big5.
extern const char32_t common_traditional[];
extern const size_t common_traditional_count;
extern const char32_t common_simplified[];
extern const size_t common_simplified_count;

}  // namespace exchange::unihan
