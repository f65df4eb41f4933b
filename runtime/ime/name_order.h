// The name field knows names. At the start of the name field a syllable's
// list leads with its commonest surname (zhang: 张, not 长); after a surname
// the characters of given names lead, commonest in names first; and a whole
// name typed at once (zhangsan, ouyangna) is offered first as the surname and
// a given-name character for each later syllable (张三, 欧阳娜). The tables
// are made at build time from data/surnames.txt, data/compound_surnames.txt
// and data/given_name_characters.txt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace hx::names {

struct Surname {
    const char* name;     // one GB2312 character
    const char* reading;  // as a surname, toneless ("zeng" for 曾)
};
struct CompoundSurname {
    const char* name;  // two GB2312 characters
    const char* first;
    const char* second;  // the toneless readings of the two
};
extern const Surname surname_table[];
extern const size_t surname_count;
extern const CompoundSurname compound_surname_table[];
extern const size_t compound_surname_count;
extern const char given_name_characters[];  // GB2312, commonest first

// Where the cursor of the name field stands, for the order of its lists.
enum class NamePlace : uint8_t {
    elsewhere,      // not the name field, or past the Chinese name's start
    start,          // nothing before the cursor
    after_surname,  // a surname, and perhaps given-name characters, before it
};
// The place for the text before the cursor (GB2312 bytes) of the name field.
NamePlace name_place(std::string_view before_cursor);

// The commonest surname read `syllable` (toneless), or nullptr.
const char* commonest_surname(std::string_view syllable);
// The rank of a character among the given-name characters (0 the commonest),
// or -1. Bytes in either form (bit 7 set or cleared).
int given_name_rank(uint8_t first, uint8_t second);

// Reorders a one-syllable list of characters in stored form (two bytes each,
// bit 7 cleared) for the place: at the start the commonest surname of
// `syllable` goes first; after a surname the given-name characters go first,
// commonest in names first; the others keep their order behind them.
void order_list(std::span<uint8_t> list, NamePlace place, std::string_view syllable);

// The whole name the syllables spell, in GB2312: a compound surname for the
// first two syllables, else the commonest surname of the first, then for each
// later syllable the given-name character of the commonest rank among
// `characters_of(syllable)` (GB2312 codes, either form), else its first
// character. "" when the first syllable is no surname or a syllable has no
// character.
std::string whole_name(
    std::span<const std::string> syllables,
    const std::function<std::span<const uint8_t>(const std::string&)>& characters_of);

}  // namespace hx::names
