/*
 * Builds tables of toneless readings from the PinYin dictionary and matches typed letters against
 * names with them. from_dictionary fills the tables in a fixed order: the dictionary's readings,
 * Unihan's for places still empty, then the surnames, which copy the finished lists. A syllable is
 * stored once and named by its index, and the two bytes of a character give its place in the
 * tables kept by character. PinyinPattern::matches first turns down names by their first letters,
 * then cuts a name into units and tries the pattern from each unit on.
 */
#include "exchange/name_readings.h"

#include <algorithm>
#include <unordered_map>

#include "exchange/gbk_unihan.h"
#include "platform/dos.h"
#include "platform/gbk.h"
#include "runtime/core/dict_file.h"
#include "runtime/core/directories.h"
#include "runtime/dict/byte_io.h"
#include "runtime/dict/dict_files.h"
#include "runtime/dict/syllable_text.h"

namespace exchange {
namespace {

// The places of the double-byte codes: lead bytes 81h-FEh, trail bytes 40h-FEh.
constexpr size_t trail_count = 0xFE - 0x40 + 1;
// 126 lead bytes by 191 trail bytes make 24066 places.
constexpr size_t place_count = (0xFE - 0x81 + 1) * trail_count;
// B0A1h, for example, lies at 47 * 191 + 97 = 9074. A byte below its range would give a wrong or
// huge index, so of(), first_letters() and surname_of() ask gbk::is_double first.
constexpr size_t place_of(uint8_t lead, uint8_t trail) {
    return static_cast<size_t>(lead - 0x81) * trail_count + static_cast<size_t>(trail - 0x40);
}

// A name of 50 bytes has at most 50 pieces.
constexpr size_t max_units = 64;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// A trail byte of 41h-5Ah or 61h-7Ah passes as a letter too, so a name has to be stepped through
// by whole characters before this is asked.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Surnames read otherwise than their characters' commonest readings, and the
// reading of each of their characters as a surname. The texts are GB2312.
struct SurnameReading {
    const char* text;
    const char* readings;  // one syllable per character, blank between them
};
constexpr SurnameReading surname_readings[] = {
    {"单", "shan"},        {"查", "zha"},       {"解", "xie"},       {"区", "ou"},
    {"曾", "zeng"},        {"乐", "yue"},       {"仇", "qiu"},       {"朴", "piao"},
    {"盖", "ge"},          {"缪", "miao"},      {"覃", "qin"},       {"翟", "zhai"},
    {"召", "shao"},        {"种", "chong"},     {"秘", "bi"},        {"黑", "he"},
    {"能", "nai"},         {"员", "yun"},       {"折", "she"},       {"繁", "po"},
    {"任", "ren"},         {"华", "hua"},       {"宓", "fu"},        {"句", "gou"},
    {"隗", "wei"},         {"那", "na"},        {"过", "guo"},       {"莘", "shen"},
    {"沈", "shen"},        {"尉", "wei"},       {"朝", "chao"},      {"乜", "nie"},
    {"阚", "kan"},         {"蕃", "pi"},        {"长", "chang"},     {"薄", "bo"},
    {"祭", "zhai"},        {"洗", "xian"},      {"粘", "nian"},      {"贲", "ben"},
    {"谌", "chen"},        {"牟", "mou"},       {"柏", "bai"},       {"费", "fei"},
    {"盛", "sheng"},       {"万俟", "mo qi"},   {"尉迟", "yu chi"},  {"单于", "chan yu"},
    {"长孙", "zhang sun"}, {"令狐", "ling hu"}, {"澹台", "tan tai"}, {"东郭", "dong guo"},
    {"皇甫", "huang fu"},
};

// A piece of a name: a character with its readings, a word of ASCII
// letters, or an end of a row (neither).
struct Unit {
    std::span<const uint16_t> readings;
    std::string_view word;  // letters as in the name, in any case
};

}  // namespace

// The index handed out is the size of syllables_ before the push, so map and vector stay in step
// only while one `known` serves the whole build.
uint16_t NameReadings::syllable_index(const std::string& text, SyllableIndex& known) {
    auto [found, added] = known.try_emplace(text, static_cast<uint16_t>(syllables_.size()));
    if (added) syllables_.push_back(text);
    return found->second;
}

// Files a reading under each way of typing it: "luu" goes in as "luu", "lv" and "lu".
void NameReadings::add_reading(size_t place, const std::string& text, SyllableIndex& known) {
    std::vector<std::string> forms = {text};
    if (const size_t uu = text.find("uu"); uu != std::string::npos) {
        forms.push_back(std::string(text).replace(uu, 2, "v"));
        forms.push_back(std::string(text).replace(uu, 2, "u"));
    }
    for (const std::string& form : forms) {
        const uint16_t index = syllable_index(form, known);
        std::vector<uint16_t>& list = by_character_[place];
        if (std::find(list.begin(), list.end(), index) == list.end()) list.push_back(index);
        // One bit a letter, so "zha" sets bit 25; the form has to start with a lower-case letter.
        first_letters_[place] |= 1u << (form[0] - 'a');
    }
}

NameReadings NameReadings::from_dictionary(const dict::PinyinDictionary& d) {
    NameReadings r;
    r.by_character_.resize(place_count);
    r.first_letters_.resize(place_count);
    // The result then has no syllables, so empty() is true, and surname_starts_ stays empty, which
    // surname_of checks before it indexes.
    if (!d.plain || d.active_table != 0 || d.entry_count < 1) return r;
    // The syllables, looked up by their text while they are gathered.
    SyllableIndex known;
    const auto add = [&](size_t at, const std::string& text) {
        const uint16_t index = r.syllable_index(text, known);
        std::vector<uint16_t>& list = r.by_character_[at];
        if (std::find(list.begin(), list.end(), index) == list.end()) list.push_back(index);
        r.first_letters_[at] |= 1u << (text[0] - 'a');
    };
    const uint8_t* index = d.index();
    // An entry's characters end where the next entry's begin, so the last entry only supplies an
    // end.
    for (uint32_t e = 0; e + 1 < d.entry_count; ++e) {
        const uint8_t* entry = index + e * dict::kIndexEntrySize;
        const uint8_t key = entry[0];
        if (key < dict::key_byte(0) || key >= dict::key_byte(dict::kInitialV)) continue;
        const uint32_t start = dict::load_u16(entry + 2);
        // Capped at the character count, so that a larger offset does not lead past the
        // characters.
        const uint32_t end =
            std::min<uint32_t>(dict::load_u16(entry + 2 + dict::kIndexEntrySize), d.char_count);
        std::string text(dict::spell_pinyin(key, entry[1]).view());
        // Trailing digits and blanks go, so spellings that differ only in them become one
        // syllable.
        while (!text.empty() && (text.back() == ' ' || (text.back() >= '0' && text.back() <= '9')))
            text.pop_back();
        if (text.empty()) continue;
        std::vector<std::string> forms = {text};
        if (const size_t uu = text.find("uu"); uu != std::string::npos) {
            forms.push_back(std::string(text).replace(uu, 2, "v"));
            forms.push_back(std::string(text).replace(uu, 2, "u"));
        }
        for (uint32_t c = start; c < end; ++c) {
            // With the high bit set on both bytes, 30h 21h and B0h A1h name the same character.
            const uint8_t first = static_cast<uint8_t>(d.characters()[2 * c] | 0x80);
            const uint8_t second = static_cast<uint8_t>(d.characters()[2 * c + 1] | 0x80);
            if (!gbk::is_double(first, second)) continue;
            const size_t at = place_of(first, second);
            for (const std::string& form : forms) add(at, form);
        }
    }
    // Stops before Unihan's readings are added: otherwise a dictionary that yielded nothing would
    // no longer count as empty, and load_name_readings would accept it.
    if (r.syllables_.empty()) return r;
    // GBK characters the dictionary lists under no syllable: Unihan's readings.
    for (size_t k = 0; k < unihan::gbk_reading_count; ++k) {
        const unihan::GbkReadings& g = unihan::gbk_readings[k];
        const uint8_t lead = static_cast<uint8_t>(g.code >> 8),
                      trail = static_cast<uint8_t>(g.code & 0xFF);
        if (!gbk::is_double(lead, trail)) continue;
        const size_t at = place_of(lead, trail);
        // The dictionary's readings win; Unihan only fills gaps.
        if (!r.by_character_[at].empty()) continue;
        std::string_view rest(g.syllables);
        while (!rest.empty()) {
            // Without a further blank the rest is the last syllable. Both cuts are held to the
            // size, so the loop ends on an empty rest.
            const size_t blank = std::min(rest.find(' '), rest.size());
            std::string syllable(rest.substr(0, blank));
            // Brought to the dictionary's spelling, from which add_reading makes all three forms
            // again.
            if (const size_t v = syllable.find('v'); v != std::string::npos)
                syllable.replace(v, 1, "uu");
            if (!syllable.empty()) r.add_reading(at, syllable, known);
            rest.remove_prefix(std::min(blank + 1, rest.size()));
        }
    }
    // Surnames: the surname reading first, then the character's own.
    for (const SurnameReading& s : surname_readings) {
        Surname surname;
        surname.text = s.text;
        std::string_view rest(s.readings);
        // Two bytes a character, in step with one syllable of `rest` each.
        for (size_t at = 0; at + 1 < surname.text.size(); at += 2) {
            const size_t blank = std::min(rest.find(' '), rest.size());
            const std::string syllable(rest.substr(0, blank));
            rest.remove_prefix(std::min(blank + 1, rest.size()));
            // The surname syllable may be one the dictionary lacks; it then gets an index of its
            // own here.
            std::vector<uint16_t> list = {r.syllable_index(syllable, known)};
            // Only the surname syllables are marked, "mo qi" as m and q; the characters' own
            // readings are already in first_letters_.
            surname.first_letters |= 1u << (syllable[0] - 'a');
            for (const uint16_t own : r.of(static_cast<uint8_t>(surname.text[at]),
                                           static_cast<uint8_t>(surname.text[at + 1])))
                if (own != list.front()) list.push_back(own);
            surname.readings.push_back(std::move(list));
        }
        r.surnames_.push_back(std::move(surname));
    }
    // Two-character surnames first: 单于 before 单.
    std::stable_sort(
        r.surnames_.begin(), r.surnames_.end(),
        [](const Surname& a, const Surname& b) { return a.text.size() > b.text.size(); });
    // A flag says only that the search of surnames_ is worth making: 万 is flagged because of 万俟,
    // though it is no surname in the list by itself.
    r.surname_starts_.assign(place_count, 0);
    for (const Surname& surname : r.surnames_)
        r.surname_starts_[place_of(static_cast<uint8_t>(surname.text[0]),
                                   static_cast<uint8_t>(surname.text[1]))] = 1;
    return r;
}

uint32_t NameReadings::first_letters(uint8_t lead, uint8_t trail) const {
    if (!gbk::is_double(lead, trail) || first_letters_.empty()) return 0;
    return first_letters_[place_of(lead, trail)];
}

// The span points into by_character_ and must not outlive this object. It is empty for a character
// without readings.
std::span<const uint16_t> NameReadings::of(uint8_t lead, uint8_t trail) const {
    if (!gbk::is_double(lead, trail) || by_character_.empty()) return {};
    return by_character_[place_of(lead, trail)];
}

const NameReadings::Surname* NameReadings::surname_of(std::string_view name) const {
    // Most names start with no such surname: one look at the first character tells.
    if (name.size() < 2 || surname_starts_.empty()) return nullptr;
    const auto lead = static_cast<uint8_t>(name[0]), trail = static_cast<uint8_t>(name[1]);
    if (!gbk::is_double(lead, trail) || !surname_starts_[place_of(lead, trail)]) return nullptr;
    // The first hit is returned, so this relies on the longer surnames standing first.
    for (const Surname& s : surnames_)
        if (name.starts_with(s.text)) return &s;
    return nullptr;
}

// Resolves the directories, then leaves the search to the other overload. What reading the path
// file returned is passed to use_user_data_directory, so that call has to come second.
std::optional<NameReadings> load_name_readings(pc::Dos& dos, const std::string& program_path,
                                               std::string* looked_in) {
    hx::Directories dirs;
    hx::set_program_directory(dirs, program_path);
    const bool path_file = hx::read_path_file_and_environment(dirs, dos);
    hx::use_user_data_directory(dirs, dos, path_file);
    return load_name_readings(dos, dirs, looked_in);
}

std::optional<NameReadings> load_name_readings(pc::Dos& dos, const hx::Directories& dirs,
                                               std::string* looked_in) {
    hx::PathBuffer paths;
    dict::Dictionaries dictionaries;
    // The readings returned hold their own strings and indexes, so they do not depend on this
    // buffer once the call ends.
    std::vector<uint8_t> buffer(dict::kSharedBufferSize);
    dictionaries.pinyin.buffer = buffer;
    if (dict::load_pinyin_dictionary(dos, dirs, paths, dictionaries, 0) == 0) {
        NameReadings readings = NameReadings::from_dictionary(dictionaries.pinyin);
        // A dictionary that loads but gives no syllables is treated like one not found.
        if (!readings.empty()) return readings;
    }
    if (looked_in != nullptr)
        *looked_in = dirs.network + ", " + dirs.dictionary + ", . and " + dirs.program;
    return std::nullopt;
}

// At least one letter is required, so empty or blank text is no pattern; "zs1" is refused for its
// digit.
bool is_pinyin_pattern(std::string_view text) {
    bool letter = false;
    for (const char c : text) {
        if (is_letter(c)) letter = true;
        else if (c != ' ') return false;
    }
    return letter;
}

// Other characters are dropped here, not refused; is_pinyin_pattern is the test that refuses them.
PinyinPattern::PinyinPattern(std::string_view text) {
    for (const char c : text)
        if (is_letter(c)) letters_ += lower(c);
}

// Rewrites failed_ although it is const, so one pattern object must not serve two threads at once.
bool PinyinPattern::matches(const NameReadings& readings, std::string_view name) const {
    // The first letter is read below, so an empty pattern has to leave here.
    if (letters_.empty() || readings.empty()) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
    const NameReadings::Surname* surname = readings.surname_of(name);
    // Most names have no piece whose readings begin with the pattern's first
    // letter: a look at the first letters alone tells them.
    const uint32_t first_bit = 1u << (letters_[0] - 'a');
    // The surname's letters are asked separately because first_letters() knows only the ordinary
    // readings.
    bool can_start = surname != nullptr && (surname->first_letters & first_bit) != 0;
    for (size_t i = 0; i < name.size() && !can_start;) {
        const size_t length = gbk::char_length(bytes, i, name.size());
        if (length == 2)
            can_start = (readings.first_letters(bytes[i], bytes[i + 1]) & first_bit) != 0;
        else can_start = lower(name[i]) == letters_[0];
        i += length;
    }
    // Passing proves nothing yet: "o" gets through on "John" by its second letter, though a word
    // is matched only from its start.
    if (!can_start) return false;

    Unit units[max_units];
    size_t count = 0;
    for (size_t i = 0; i < name.size() && count < std::size(units);) {
        const size_t length = gbk::char_length(bytes, i, name.size());
        if (length == 2) {
            const uint8_t lead = bytes[i], trail = bytes[i + 1];
            // Taken before `i` moves on. It counts characters correctly only inside the surname,
            // which starts the name and is all double-byte: for 万俟 it is 0, then 1.
            const size_t character = i / 2;
            i += 2;
            // No unit is made, so the characters on both sides of the dot stay neighbours in a
            // row.
            if (lead == 0xA1 && trail == 0xA4) continue;  // the middle dot of foreign names
            if (surname != nullptr && i <= surname->text.size())
                units[count++].readings = surname->readings[character];
            else units[count++].readings = readings.of(lead, trail);
            continue;
        }
        if (is_letter(name[i])) {
            // The whole run of letters is one unit, so "John Smith" gives two, and "js" takes one
            // letter from each.
            const size_t start = i;
            while (i < name.size() && is_letter(name[i])) ++i;
            units[count++].word = name.substr(start, i - start);
            continue;
        }
        ++i;
        // The unit keeps no word and no readings, so no match can cross it; a blank leaves no unit
        // at all.
        if (name[i - 1] != ' ') ++count;  // a unit that matches nothing
    }

    const size_t m = letters_.size();
    // One row a unit and one column a pattern position, cleared for each name because its units
    // differ.
    failed_.assign(count * (m + 1), 0);
    // How many letters of the pattern from `at` on a text's start has in common with it.
    const auto common_start = [&](std::string_view text, size_t at) {
        size_t common = 0;
        while (common < text.size() && at + common < m &&
               lower(text[common]) == letters_[at + common])
            ++common;
        return common;
    };
    // Whether the pattern from `at` on matches the units from `u` on.
    const auto match = [&](const auto& self, size_t u, size_t at) -> bool {
        // Asked before the units run out, so a pattern that ends on the last unit still matches.
        if (at == m) return true;
        if (u == count) return false;
        uint8_t& failed = failed_[u * (m + 1) + at];
        // Only failures are noted, since a success ends the whole search.
        if (failed) return false;
        const Unit& unit = units[u];
        if (!unit.word.empty()) {
            // At least one letter must be taken, so no unit in a row is skipped.
            for (size_t length = common_start(unit.word, at); length > 0; --length)
                if (self(self, u + 1, at + length)) return true;
        } else {
            // Shorter starts are tried after the longest: for "chenan" on the readings "chen" and
            // "nan", taking "chen" leaves "an", which fails, but taking "che" leaves "nan".
            for (const uint16_t r : unit.readings)
                for (size_t length = common_start(readings.syllable(r), at); length > 0; --length)
                    if (self(self, u + 1, at + length)) return true;
        }
        failed = 1;
        return false;
    };
    // The failures noted from one start hold for the next, as they do not depend on how a unit was
    // reached.
    for (size_t u = 0; u < count; ++u)
        if (match(match, u, 0)) return true;
    return false;
}

}  // namespace exchange
