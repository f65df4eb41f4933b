#include "exchange/name_readings.h"

#include <algorithm>
#include <unordered_map>

#include "platform/dos.h"
#include "platform/gbk.h"
#include "runtime/core/dict_file.h"
#include "runtime/core/directories.h"
#include "runtime/dict/byte_io.h"
#include "runtime/dict/dict_files.h"
#include "runtime/dict/syllable_text.h"

namespace exchange {
namespace {

constexpr int square = 94;  // rows and cells of GB2312
// A name of 50 bytes has at most 50 pieces.
constexpr size_t max_units = 64;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A piece of a name: a character with its readings, an ASCII letter, or an
// end of a row (no readings).
struct Unit {
    std::span<const uint16_t> readings;
    char letter = 0;
};

}  // namespace

NameReadings NameReadings::from_dictionary(const dict::PinyinDictionary& d) {
    NameReadings r;
    r.by_character_.resize(square * square);
    r.first_letters_.resize(square * square);
    if (!d.plain || d.active_table != 0 || d.entry_count < 1) return r;
    std::unordered_map<std::string, uint16_t> known;
    const auto add = [&](size_t at, const std::string& text) {
        auto [found, added] = known.try_emplace(text, static_cast<uint16_t>(r.syllables_.size()));
        if (added) r.syllables_.push_back(text);
        const uint16_t index = found->second;
        std::vector<uint16_t>& list = r.by_character_[at];
        if (std::find(list.begin(), list.end(), index) == list.end()) list.push_back(index);
        r.first_letters_[at] |= 1u << (text[0] - 'a');
    };
    const uint8_t* index = d.index();
    for (uint32_t e = 0; e + 1 < d.entry_count; ++e) {
        const uint8_t* entry = index + e * dict::kIndexEntrySize;
        const uint8_t key = entry[0];
        if (key < dict::key_byte(0) || key >= dict::key_byte(dict::kInitialV)) continue;
        const uint32_t start = dict::load_u16(entry + 2);
        const uint32_t end = std::min<uint32_t>(dict::load_u16(entry + 2 + dict::kIndexEntrySize), d.char_count);
        std::string text(dict::spell_pinyin(key, entry[1]).view());
        while (!text.empty() && (text.back() == ' ' || (text.back() >= '0' && text.back() <= '9'))) text.pop_back();
        if (text.empty()) continue;
        std::vector<std::string> forms = {text};
        if (const size_t uu = text.find("uu"); uu != std::string::npos) {
            forms.push_back(std::string(text).replace(uu, 2, "v"));
            forms.push_back(std::string(text).replace(uu, 2, "u"));
        }
        for (uint32_t c = start; c < end; ++c) {
            const uint8_t first = static_cast<uint8_t>(d.characters()[2 * c] | 0x80);
            const uint8_t second = static_cast<uint8_t>(d.characters()[2 * c + 1] | 0x80);
            if (first < 0xA1 || first > 0xFE || second < 0xA1 || second > 0xFE) continue;
            const size_t at = static_cast<size_t>((first - 0xA1) * square + (second - 0xA1));
            for (const std::string& form : forms) add(at, form);
        }
    }
    return r;
}

uint32_t NameReadings::first_letters(uint8_t first, uint8_t second) const {
    if (first < 0xA1 || first > 0xFE || second < 0xA1 || second > 0xFE || first_letters_.empty()) return 0;
    return first_letters_[static_cast<size_t>((first - 0xA1) * square + (second - 0xA1))];
}

std::span<const uint16_t> NameReadings::of(uint8_t first, uint8_t second) const {
    if (first < 0xA1 || first > 0xFE || second < 0xA1 || second > 0xFE || by_character_.empty()) return {};
    return by_character_[static_cast<size_t>((first - 0xA1) * square + (second - 0xA1))];
}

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
    std::vector<uint8_t> buffer(dict::kSharedBufferSize);
    dictionaries.pinyin.buffer = buffer;
    if (dict::load_pinyin_dictionary(dos, dirs, paths, dictionaries, 0) == 0) {
        NameReadings readings = NameReadings::from_dictionary(dictionaries.pinyin);
        if (!readings.empty()) return readings;
    }
    if (looked_in != nullptr) *looked_in = dirs.network + ", " + dirs.dictionary + ", . and " + dirs.program;
    return std::nullopt;
}

bool is_pinyin_pattern(std::string_view text) {
    bool letter = false;
    for (const char c : text) {
        if (is_letter(c)) letter = true;
        else if (c != ' ') return false;
    }
    return letter;
}

PinyinPattern::PinyinPattern(std::string_view text) {
    for (const char c : text)
        if (is_letter(c)) letters_ += lower(c);
}

bool PinyinPattern::matches(const NameReadings& readings, std::string_view name) const {
    if (letters_.empty() || readings.empty()) return false;
    // Most names have no piece whose readings begin with the pattern's first
    // letter: a look at the first letters alone tells them.
    const uint32_t first_bit = 1u << (letters_[0] - 'a');
    bool can_start = false;
    for (size_t i = 0; i < name.size() && !can_start;) {
        const auto b = static_cast<uint8_t>(name[i]);
        // By character: a trail byte may look like a letter.
        if (gbk::char_length(name, i) == 2) {
            can_start = (readings.first_letters(b, static_cast<uint8_t>(name[i + 1])) & first_bit) != 0;
            i += 2;
        } else {
            can_start = lower(static_cast<char>(b)) == letters_[0];
            ++i;
        }
    }
    if (!can_start) return false;

    Unit units[max_units];
    size_t count = 0;
    for (size_t i = 0; i < name.size() && count < std::size(units);) {
        const auto b = static_cast<uint8_t>(name[i]);
        if (gbk::char_length(name, i) == 2) {
            const auto second = static_cast<uint8_t>(name[i + 1]);
            i += 2;
            if (b == 0xA1 && second == 0xA4) continue;  // the middle dot of foreign names
            units[count++].readings = readings.of(b, second);
            continue;
        }
        ++i;
        if (b == ' ') continue;
        const char letter = is_letter(static_cast<char>(b)) ? lower(static_cast<char>(b)) : 0;
        units[count++].letter = letter;
    }

    const size_t m = letters_.size();
    failed_.assign(count * (m + 1), 0);
    // Whether the pattern from `at` on matches the units from `u` on.
    const auto match = [&](const auto& self, size_t u, size_t at) -> bool {
        if (at == m) return true;
        if (u == count) return false;
        uint8_t& failed = failed_[u * (m + 1) + at];
        if (failed) return false;
        const Unit& unit = units[u];
        if (unit.letter != 0) {
            if (letters_[at] == unit.letter && self(self, u + 1, at + 1)) return true;
        } else {
            for (const uint16_t r : unit.readings) {
                const std::string& syllable = readings.syllable(r);
                size_t common = 0;
                while (common < syllable.size() && at + common < m && syllable[common] == letters_[at + common])
                    ++common;
                for (size_t length = common; length > 0; --length)
                    if (self(self, u + 1, at + length)) return true;
            }
        }
        failed = 1;
        return false;
    };
    for (size_t u = 0; u < count; ++u)
        if (match(match, u, 0)) return true;
    return false;
}

}  // namespace exchange
