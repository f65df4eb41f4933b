// Characters at the edge of the card files: UTF-8 in and out, and the GBK
// character set the cards are stored in (GB2312 within it), mapped to and from
// Unicode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/encoding.h"
#include "platform/gbk.h"

namespace exchange {

inline constexpr char32_t replacement_character = 0xFFFD;

// Appends one character as UTF-8.
using pc::append_utf8;

// The character of the UTF-8 sequence at text[at], moving `at` past it. A byte
// that starts no well-formed sequence gives U+FFFD and moves on by one byte.
char32_t next_utf8(std::string_view text, size_t& at);

// The number of characters of UTF-8 text.
size_t utf8_length(std::string_view text);

// The Unicode character of a double-byte GBK code, 0 when the code holds no
// character (a user-defined code, which no font or other program shares, is
// none). The mapping is GB18030's, which modern text uses (A1A4 is U+00B7
// MIDDLE DOT, A1AA U+2014 EM DASH).
char32_t gbk_to_unicode(uint8_t lead, uint8_t trail);

// The code of a character beyond ASCII that the repertoire stores, 0 when it
// has none. GB2312's older mapping leads to the same codes (U+30FB and U+2015
// to A1A4 and A1AA) where the repertoire has no code of its own for them.
uint16_t unicode_to_gbk(char32_t c, gbk::Repertoire repertoire = gbk::Repertoire::gbk);

// Card text (GBK with ASCII) as UTF-8. Bytes that are no GBK text become
// U+FFFD; `bad` counts them (a character of two bytes once).
std::string card_text_to_utf8(std::string_view gb, size_t* bad = nullptr);

}  // namespace exchange
