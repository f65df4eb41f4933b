#include "cli/card_query.h"

#include <cstring>

namespace cli {
namespace {

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether position i of GB2312 text starts a character: the bytes of 80h and
// up before it pair from the start of their run.
bool starts_character(const uint8_t* text, size_t i) {
    size_t run = 0;
    while (run < i && text[i - run - 1] >= 0xA1) ++run;
    return run % 2 == 0;
}

// Whether GB2312 text holds the pattern (ASCII lower-cased) starting at a
// character, ASCII letters in any case. `upper` is the pattern's first byte
// in upper case (the same byte when it is no letter).
bool contains(const char* text, std::string_view pattern, char upper) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    const char first = pattern[0];
    for (size_t i = 0; text[i] != 0; ++i) {
        if (text[i] != first && text[i] != upper) continue;
        size_t k = 1;
        while (k < pattern.size() && fold(text[i + k]) == pattern[k]) ++k;
        if (k == pattern.size() && starts_character(bytes, i)) return true;
    }
    return false;
}

}  // namespace

CardQuery::CardQuery(std::string_view utf8_text, exchange::CardTextConverter& converter,
                     const exchange::NameReadings* readings)
    : pinyin_(exchange::is_pinyin_pattern(utf8_text)), spelled_(utf8_text), readings_(readings) {
    std::vector<std::string> notes;
    pattern_ = converter.to_gb(utf8_text, notes);
    for (const std::string& note : notes)
        if (note.starts_with("left out")) by_text_ = false;
    for (char& c : pattern_) c = fold(c);
    if (pattern_.empty()) return;
    upper_first_ = pattern_[0] >= 'a' && pattern_[0] <= 'z' ? static_cast<char>(pattern_[0] - 'a' + 'A') : pattern_[0];
}

bool CardQuery::matches(const book::CardFields& card) const {
    if (by_text_ && !pattern_.empty())
        for (const auto& text : card.text)
            if (contains(text, pattern_, upper_first_)) return true;
    return pinyin_ && readings_ != nullptr && spelled_.matches(*readings_, card.field(book::Field::name));
}

}  // namespace cli
