// Names found by their PinYin: the toneless readings of the characters from
// the runtime's PinYin dictionary (korinpy.dic), with Unihan's readings for the
// GBK characters the dictionary lacks and the surname readings of a name's
// first characters, and the match of a typed pattern such as "zs",
// "zhangsan" or "zhang san" against a name.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/dict/pinyin_dict.h"

namespace pc {
class Dos;
}
namespace hx {
struct Directories;
}

namespace exchange {

class NameReadings {
public:
    // Every syllable the dictionary lists a character under, without its
    // tone, once; the symbols of the pseudo-initial v are no readings. A
    // reading with ü ("luu", "nuu") can also be typed with v or u ("lv", "lu").
    // A GBK character the dictionary lists under no syllable is read as
    // Unihan reads it.
    static NameReadings from_dictionary(const dict::PinyinDictionary& d);

    bool empty() const { return syllables_.empty(); }
    // The readings of a double-byte character, as indexes for syllable().
    std::span<const uint16_t> of(uint8_t lead, uint8_t trail) const;
    const std::string& syllable(uint16_t index) const { return syllables_[index]; }
    // The first letters of a character's readings, one bit a letter (a = bit 0).
    uint32_t first_letters(uint8_t lead, uint8_t trail) const;

    // How a name's surname is read where that differs from the ordinary
    // readings' order (单 shan, 查 zha, 万俟 moqi): for each of the name's
    // first one or two characters, its readings with the surname reading
    // first. Empty when the name starts with no such surname.
    struct Surname {
        std::string text;                             // its one or two characters
        std::vector<std::vector<uint16_t>> readings;  // per character
        uint32_t first_letters = 0;
    };
    const Surname* surname_of(std::string_view name) const;

private:
    using SyllableIndex = std::unordered_map<std::string, uint16_t>;
    uint16_t syllable_index(const std::string& text, SyllableIndex& known);
    void add_reading(size_t place, const std::string& text, SyllableIndex& known);

    std::vector<std::string> syllables_;
    std::vector<std::vector<uint16_t>> by_character_;  // by GBK code, from 8140h
    std::vector<uint32_t> first_letters_;              // the same places
    std::vector<Surname> surnames_;
    std::vector<uint8_t> surname_starts_;  // by place: a surname starts with this character
};

// korinpy.dic found as the runtime finds it: the program directory of
// `program_path`, VELDOR.INI or HXSDK.INI there, HXZK / HXDIC / HXNET, the
// user's data directory when nothing names the network directory and the
// program's is shared (an installed program), then the data-file search
// (network directory, dictionary directory, current directory, program
// directory): so the dictionary hxcard saved with the user's words comes first. Empty when no
// usable file is found; then `looked_in` names the directories searched.
std::optional<NameReadings> load_name_readings(pc::Dos& dos, const std::string& program_path,
                                               std::string* looked_in = nullptr);
// The same with the directories already resolved (a running runtime's).
std::optional<NameReadings> load_name_readings(pc::Dos& dos, const hx::Directories& dirs,
                                               std::string* looked_in = nullptr);

// A typed pattern: ASCII letters, blanks allowed between them.
bool is_pinyin_pattern(std::string_view text);

class PinyinPattern {
public:
    explicit PinyinPattern(std::string_view text);  // letters lower-cased, blanks left out

    // Whether the pattern matches characters in a row of a name (GBK), each
    // character by its whole toneless reading or a start of it (its initial
    // letter, "zh", ...), anywhere in the name; a name's surname by its
    // surname reading too. A word of ASCII letters is matched like a
    // character, by itself or a start of it, in any letter case ("js" finds
    // John Smith); blanks and the middle dot in the name are passed over;
    // anything else ends a row.
    bool matches(const NameReadings& readings, std::string_view name) const;

private:
    std::string letters_;
    mutable std::vector<uint8_t> failed_;  // (unit, pattern position) known not to match
};

}  // namespace exchange
