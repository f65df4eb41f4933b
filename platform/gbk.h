// The one walk over the programs' text. Text is GBK (code page 936): ASCII
// bytes, and double-byte characters of a lead byte 81h-FEh and a trail byte
// 40h-7Eh or 80h-FEh. GB2312's characters are the GBK codes whose two bytes
// are both A1h-FEh, so GB2312 text is GBK text byte for byte.
//
// A trail byte can look like an ASCII letter, a digit or a backslash, so where
// a character starts is known only by walking from the start of the text: a
// lead byte followed by a trail byte is one character, any other byte is one
// character of its own (a lone lead byte at the end, or before a byte that
// cannot trail, stays a byte of its own so that nothing is swallowed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace gbk {

constexpr bool is_lead(uint8_t b) { return b >= 0x81 && b <= 0xFE; }
constexpr bool is_trail(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE); }

// Whether the two bytes are a GB2312 character (both in A1h-FEh).
constexpr bool is_gb2312(uint8_t lead, uint8_t trail) { return lead >= 0xA1 && trail >= 0xA1; }
// Whether the two bytes are a double-byte GBK character.
constexpr bool is_double(uint8_t lead, uint8_t trail) { return is_lead(lead) && is_trail(trail); }

// The length (1 or 2) of the character that starts at text[i]; i < length.
constexpr size_t char_length(const uint8_t* text, size_t i, size_t length) {
    return (i + 1 < length && is_double(text[i], text[i + 1])) ? 2 : 1;
}
inline size_t char_length(std::string_view text, size_t i) {
    return char_length(reinterpret_cast<const uint8_t*>(text.data()), i, text.size());
}

// Whether a double-byte character starts at text[i], i being a character start.
constexpr bool double_at(const uint8_t* text, size_t i, size_t length) {
    return char_length(text, i, length) == 2;
}

// The start of the character that holds byte `i` (i <= length), walking from
// the start: i itself when i is a character start, else i - 1.
constexpr size_t char_start(const uint8_t* text, size_t i, size_t length) {
    size_t at = 0;
    while (at < i && at < length) {
        const size_t n = char_length(text, at, length);
        if (at + n > i) return at;
        at += n;
    }
    return i;
}
inline size_t char_start(std::string_view text, size_t i) {
    return char_start(reinterpret_cast<const uint8_t*>(text.data()), i, text.size());
}

// The start of the character before the one at `i` (a character start, > 0).
constexpr size_t previous_start(const uint8_t* text, size_t i, size_t length) {
    return i == 0 ? 0 : char_start(text, i - 1, length);
}

// How many of the first `length` bytes fit in `limit` bytes without splitting
// a character: the cut falls before a character that would not fit.
constexpr size_t fit(const uint8_t* text, size_t length, size_t limit) {
    size_t at = 0;
    while (at < length) {
        const size_t n = char_length(text, at, length);
        if (at + n > limit) break;
        at += n;
    }
    return at;
}
inline size_t fit(std::string_view text, size_t limit) {
    return fit(reinterpret_cast<const uint8_t*>(text.data()), text.size(), limit);
}

// Whether the text is GB2312 through and through: ASCII and GB2312 pairs only.
constexpr bool all_gb2312(const uint8_t* text, size_t length) {
    for (size_t at = 0; at < length;) {
        if (text[at] < 0x80) {
            ++at;
        } else if (at + 1 < length && is_gb2312(text[at], text[at + 1])) {
            at += 2;
        } else {
            return false;
        }
    }
    return true;
}

// Which characters a run stores (HXPC_TEXT): every GBK character (the
// default), or GB2312's alone, for a book shared with an old install that
// reads nothing else.
enum class Repertoire { gbk, gb2312 };

// The setting's value ("gbk", "gb2312"; empty is the default); nothing for
// another value.
inline std::optional<Repertoire> parse_repertoire(std::string_view value) {
    if (value.empty() || value == "gbk") return Repertoire::gbk;
    if (value == "gb2312") return Repertoire::gb2312;
    return std::nullopt;
}

// Whether a double-byte character may be stored under the repertoire.
constexpr bool storable(Repertoire r, uint8_t lead, uint8_t trail) {
    return r == Repertoire::gbk ? is_double(lead, trail) : is_gb2312(lead, trail);
}

}  // namespace gbk
