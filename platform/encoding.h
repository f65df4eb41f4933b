// Conversions at the edges of the programs, where their GBK text meets the
// host's UTF-8 (screen text, terminal, host input methods, logs). Through the C
// library's iconv.
#pragma once

#include <string>
#include <string_view>

#include "platform/gbk.h"

namespace pc {

// Appends one character (a Unicode code point) as UTF-8.
inline void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// values past U+10FFFF).
bool utf8_well_formed(std::string_view text);

// GBK bytes to UTF-8, walked by character: a GB2312 code means what GB2312
// says (so GB2312 text converts as it always has), another double-byte code
// what GBK says. A byte that starts no character, and a code that names none,
// becomes U+FFFD. Whatever the repertoire, every character that is there is
// shown: a book written elsewhere reads whole.
std::string gb_to_utf8(const std::string& gb);
// UTF-8 to GBK text: GB2312's code where GB2312 has the character, else GBK's
// when the repertoire is GBK. Characters the repertoire lacks are dropped;
// dropped counts them.
std::string utf8_to_gb(const std::string& utf8, int* dropped = nullptr,
                       gbk::Repertoire repertoire = gbk::Repertoire::gbk);

}  // namespace pc
