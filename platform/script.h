// The headless script: one input event per line, read from HXPC_SCRIPT.
//
//   type TEXT            each ASCII character of TEXT (no NUL) as the US-keyboard key
//   key K ...            named keys with Shift+ / Ctrl+ / Alt+ prefixes
//   raw HH ...           bytes (hex) into the keyboard buffer with scan code 0
//   text UTF8            host input-method text (valid UTF-8), entered as GBK
//                        raw characters
//   wait N               N ticks pass with no input
//   mouse X Y            the pointer moves to pixel (X, Y)
//   click B [ROW COL]    left / right / middle pressed and released (at a cell centre)
//   both [ROW COL]       left and right pressed together, then released
//   snapshot NAME        NAME.png and NAME.txt into HXPC_OUT
//   expect ROW TEXT      screen row ROW must contain TEXT, else exit code 4
//   break                Ctrl+Break / the interrupt signal
//   close                the user closes the window
//
// Lines starting with "#" (after blanks) and blank lines are skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_decode.h"

namespace pc {

struct ScriptEvent {
    enum class Kind : uint8_t {
        type,
        key,
        raw,
        text,
        wait,
        mouse,
        click,
        both,
        snapshot,
        expect,
        brk,
        close
    };
    Kind kind = Kind::wait;
    int line = 0;                 // line number in the script, from 1
    std::vector<KeyStroke> keys;  // type, key
    std::vector<uint8_t> bytes;   // raw
    std::string text;             // text (UTF-8), snapshot name, expect text
    int n = 0;                    // wait ticks, expect row
    int x = 0, y = 0;             // mouse pixel; click/both cell (row in y, column in x)
    bool at_cell = false;         // click/both: move to the cell first
    int button = 0;               // click: 0 left, 1 right, 2 middle
};

struct Script {
    std::vector<ScriptEvent> events;
};

// A named key of the script ("Enter", "Ctrl+Alt+Esc", "F11", "a", "KpEnter").
std::optional<KeyStroke> parse_key_name(std::string_view name);

// Parses script text; false with "line N: reason" in error for a malformed line.
bool parse_script(std::string_view text, Script& out, std::string& error);
// Reads and parses a script file (at most 16 MB).
bool load_script(const std::string& path, Script& out, std::string& error);

}  // namespace pc
