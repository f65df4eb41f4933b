/*
 * Sends text to the terminal as bytes with a length, formatting it first where needed. Output of
 * any length is written whole.
 */
#include "config/terminal.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace cfg {

void print(Terminal& term, const char* format, ...) {
    char small[256];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first formatting uses up args, so the second pass needs its own copy.
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return;
    }
    const auto count = static_cast<size_t>(length);
    // length excludes the zero: 255 characters fit, 256 take the heap buffer.
    if (count < sizeof small) {
        va_end(again);
        term.write(small, count);
        return;
    }
    std::vector<char> big(count + 1);
    std::vsnprintf(big.data(), big.size(), format, again);
    va_end(again);
    term.write(big.data(), count);
}

void put_text(Terminal& term, const char* text) { term.write(text, std::strlen(text)); }

}  // namespace cfg
