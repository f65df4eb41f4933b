// Characters at the edge of the card files: UTF-8 in and out, and the GB2312
// character set the cards are stored in, mapped to and from Unicode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/encoding.h"

namespace exchange {

inline constexpr char32_t replacement_character = 0xFFFD;

// Appends one character as UTF-8.
using pc::append_utf8;

// The character of the UTF-8 sequence at text[at], moving `at` past it. A byte
// that starts no well-formed sequence gives U+FFFD and moves on by one byte.
char32_t next_utf8(std::string_view text, size_t& at);

// The number of characters of UTF-8 text.
size_t utf8_length(std::string_view text);

// The Unicode character of a GB2312 code (both bytes A1h-FEh), 0 when the code
// holds no character. Where two mappings are in use the one of GB18030 is
// given (A1A4 is U+00B7 MIDDLE DOT, A1AA U+2014 EM DASH).
char32_t gb_to_unicode(uint8_t first, uint8_t second);

// The GB2312 code of a character beyond ASCII (first byte high), 0 when
// GB2312 lacks it. Both mappings in use lead to the same code.
uint16_t unicode_to_gb(char32_t c);

// Card text (GB2312 with ASCII) as UTF-8. Bytes that are no GB2312 text
// become U+FFFD; `bad` counts them.
std::string card_text_to_utf8(std::string_view gb, size_t* bad = nullptr);

}  // namespace exchange
