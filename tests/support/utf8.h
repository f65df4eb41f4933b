// Narrow literals are GB2312 in this project; UTF-8 that tests compare screen
// text and host text with is built from UTF-32 literals.
#pragma once

#include <string>

#include "platform/encoding.h"

namespace hxtest {

inline std::string utf8(const char32_t* s) {
    std::string out;
    for (; *s; ++s) pc::append_utf8(out, *s);
    return out;
}

// A UTF-8 literal (u8"...") as a std::string.
inline std::string u8s(const char8_t* s) { return reinterpret_cast<const char*>(s); }

}  // namespace hxtest
