// Narrow literals are GB2312 in this project; UTF-8 that tests compare screen
// text and host text with is built from UTF-32 literals.
#pragma once

#include <string>

namespace hxtest {

inline std::string utf8(const char32_t* s) {
    std::string out;
    for (; *s; ++s) {
        const char32_t c = *s;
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
    return out;
}

// A UTF-8 literal (u8"...") as a std::string.
inline std::string u8s(const char8_t* s) { return reinterpret_cast<const char*>(s); }

}  // namespace hxtest
