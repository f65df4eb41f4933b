// The DOS console: standard output as teletype onto the text screen (CR, LF,
// BS, bell, scrolling), line input with echo (AH=0Ah) and key input without echo
// (AH=07h/08h), and the key-waiting check (AH=0Bh).
#pragma once

#include <cstdint>
#include <string>

namespace pc {

class Machine;

class Console {
public:
    explicit Console(Machine& machine);

    void write(const char* text);               // AH=09h/40h on handle 1
    void write(const char* bytes, size_t count);
    void putc(uint8_t ch);                      // AH=02h
    // AH=0Ah: reads a line of at most max_chars characters with echo, Backspace
    // rubbing out; Enter ends it (not stored). Returns the number of characters.
    int read_line(char* buffer, int max_chars);
    uint8_t getch();                            // AH=07h: waits, no echo
    bool key_waiting();                         // AH=0Bh (also a Ctrl-C check point)

    // Console output also goes to the host's standard output as UTF-8 when the
    // front-end does not own the terminal (headless, sdl).
    void set_mirror_to_host(bool on) { mirror_ = on; }

private:
    Machine& machine_;
    bool mirror_ = false;
};

}  // namespace pc
