// The DOS console: standard output as teletype onto the text screen (CR, LF,
// BS, bell, scrolling, and a tab as blanks to the next multiple of 8), line input with echo
// (AH=0Ah) and key input without echo (AH=07h/08h), and the key-waiting check (AH=0Bh).
#pragma once

#include <cstdint>
#include <string>

namespace pc {

class Machine;

class Console {
public:
    explicit Console(Machine& machine);

    void write(const char* text);  // AH=09h/40h on handle 1
    void write(const char* bytes, size_t count);
    void putc(uint8_t ch);  // AH=02h
    // AH=0Ah: reads a line of at most max_chars characters with echo, Backspace
    // rubbing out, Esc clearing the line; Enter ends it (not stored; echoed as
    // CR LF). A key beyond max_chars rings the bell. buffer gets the characters
    // and a terminating zero (so it holds max_chars + 1 bytes). Ctrl-C raises the
    // DOS break. Returns the number of characters, or -1 (buffer holding what was
    // typed) when the program was asked to end while it waited.
    int read_line(char* buffer, int max_chars);
    // AH=07h: waits, no echo. An extended key gives 0 and its scan code at the
    // next call, as DOS does. 0 also when the wait ended because the program was
    // asked to end (Machine::quit_requested).
    uint8_t getch();
    bool key_waiting();  // AH=0Bh (also a Ctrl-C check point)

    // Console output also goes to the host's standard output as UTF-8 when the
    // front-end does not own the terminal (headless, sdl).
    void set_mirror_to_host(bool on) { mirror_ = on; }

    static constexpr int tab_width = 8;

private:
    void mirror(uint8_t ch);
    static void write_out(const std::string& out);
    Machine& machine_;
    bool mirror_ = false;
    uint8_t mirror_lead_ = 0;  // lead byte of a double-byte character on its way out
    int pending_scan_ = -1;    // second byte of an extended key for getch
};

}  // namespace pc
