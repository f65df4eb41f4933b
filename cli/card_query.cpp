#include "cli/card_query.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/gbk.h"

namespace cli {
namespace {

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The first place in [from, end) of text that holds byte a or byte b, or end.
// Values are a few bytes each: eight are looked at in one step.
size_t find_either(const char* text, size_t from, size_t end, char a, char b) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t ones = 0x0101010101010101u;
        constexpr uint64_t highs = 0x8080808080808080u;
        const uint64_t pattern_a = ones * static_cast<uint8_t>(a);
        const uint64_t pattern_b = ones * static_cast<uint8_t>(b);
        for (; end - from >= 8; from += 8) {
            uint64_t word;
            std::memcpy(&word, text + from, sizeof word);
            const uint64_t xa = word ^ pattern_a;
            const uint64_t xb = word ^ pattern_b;
            // The lowest byte flagged in either is the first one sought.
            const uint64_t marks = ((xa - ones) & ~xa & highs) | ((xb - ones) & ~xb & highs);
            if (marks != 0) return from + static_cast<size_t>(std::countr_zero(marks) >> 3);
        }
    }
    while (from < end && text[from] != a && text[from] != b) ++from;
    return from;
}

// The first place from `from` on where text holds the pattern (ASCII
// lower-cased), ASCII letters in any case, or npos. `upper` is the pattern's
// first byte in upper case (the same byte when it is no letter).
size_t find_folded(std::string_view text, size_t from, std::string_view pattern, char upper) {
    if (text.size() < pattern.size()) return std::string_view::npos;
    const size_t starts = text.size() - pattern.size() + 1;  // the places a match can start
    for (size_t i = from; (i = find_either(text.data(), i, starts, pattern[0], upper)) < starts;
         ++i) {
        size_t k = 1;
        while (k < pattern.size() && fold(text[i + k]) == pattern[k]) ++k;
        if (k == pattern.size()) return i;
    }
    return std::string_view::npos;
}

// Whether card text holds the pattern starting at a character: a trail byte
// can be an ASCII letter, so where a character starts is known only by
// walking from the start.
// `pattern` is lower-cased byte by byte for the search, `exact` as it is:
// a double-byte character matches only itself, an ASCII letter in any case.
bool contains(std::string_view text, std::string_view pattern, std::string_view exact, bool ascii,
              char upper) {
    const auto same_at = [&](size_t at) {
        for (size_t k = 0; k < exact.size();) {
            const size_t length = gbk::char_length(exact, k);
            if (gbk::char_length(text, at + k) != length) return false;
            if (length == 2 ? text.compare(at + k, 2, exact.substr(k, 2)) != 0
                            : fold(text[at + k]) != fold(exact[k]))
                return false;
            k += length;
        }
        return true;
    };
    // After an ASCII character every byte below 80h starts a character of
    // its own: a pattern of ASCII that starts at a character needs no more.
    for (size_t i = 0; (i = find_folded(text, i, pattern, upper)) != std::string_view::npos; ++i)
        if (gbk::char_start(text, i) == i && (ascii || same_at(i))) return true;
    return false;
}

}  // namespace

CardQuery::CardQuery(std::string_view utf8_text, exchange::CardTextConverter& converter,
                     const exchange::NameReadings* readings)
    : pinyin_(exchange::is_pinyin_pattern(utf8_text)),
      number_(utf8_text),
      spelled_(utf8_text),
      readings_(readings) {
    std::vector<std::string> notes;
    pattern_ = converter.to_gb(utf8_text, notes);
    for (const std::string& note : notes)
        if (note.starts_with("left out")) by_text_ = false;
    exact_ = pattern_;
    exact_ascii_ = std::all_of(exact_.begin(), exact_.end(),
                               [](char c) { return static_cast<uint8_t>(c) < 0x80; });
    for (char& c : pattern_) c = fold(c);
    if (pattern_.empty()) return;
    upper_first_ = pattern_[0] >= 'a' && pattern_[0] <= 'z'
                       ? static_cast<char>(pattern_[0] - 'a' + 'A')
                       : pattern_[0];
}

bool CardQuery::matches(const book::DbsRecord& record) const {
    if (by_text_ && !pattern_.empty() && could_hold(record.text))
        for (const std::string_view text : record.values)
            if (contains(text, pattern_, exact_, exact_ascii_, upper_first_)) return true;
    static_assert(book::file_field_order[0] == book::Field::name);
    if (!number_.empty())
        for (const book::Field f : {book::Field::telephone, book::Field::fax})
            if (number_.in(record.values[book::file_position(f)])) return true;
    return pinyin_ && readings_ != nullptr && spelled_.matches(*readings_, record.values[0]);
}

bool CardQuery::could_hold(std::string_view record_text) const {
    // Most records hold the pattern nowhere: one look through the whole
    // record tells them without a look into each value. Without the record's
    // text, each value is looked at.
    return record_text.empty() ||
           find_folded(record_text, 0, pattern_, upper_first_) != std::string_view::npos;
}

}  // namespace cli
