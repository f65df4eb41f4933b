// What the configuration program's console dialogs need from their console: one
// key at a time without echo, text output, and a line typed with echo.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cfg {

inline constexpr uint16_t key_backspace = 8;
inline constexpr uint16_t key_enter = 13;

class Terminal {
public:
    virtual ~Terminal() = default;
    // The next key code (never 0).
    virtual uint16_t read_key() = 0;
    virtual void write(const char* bytes, size_t count) = 0;
    // Reads one line with echo into buffer (at most size - 1 characters, zero
    // terminated; what is typed beyond that is not taken). Returns its length.
    virtual size_t read_line(char* buffer, size_t size) = 0;
};

// Formatted output; the format is always one of the program's own texts.
void print(Terminal& term, const char* format, ...) __attribute__((format(printf, 2, 3)));
void put_text(Terminal& term, const char* text);

}  // namespace cfg
