// The plain 80x25 text screen: clear it, place the cursor, and write text with
// an attribute straight into text memory.
#pragma once

#include <cstdint>

namespace pc {
class Machine;
}

namespace txt {

inline constexpr int screen_columns = 80;
inline constexpr int screen_rows = 25;

// Attribute every write uses when the monochrome override is on: bright white.
inline constexpr uint8_t mono_attribute = 0x0F;

struct TextScreen {
    // When set, every attribute written is replaced by mono_attribute.
    bool mono_override = false;
};

// The whole screen becomes blanks in attribute 07h (BIOS scroll up, AL=0).
void clear_screen(pc::Machine& machine);

// BIOS cursor of page 0.
void place_cursor(pc::Machine& machine, int column, int row);

// Writes the zero-terminated text from (row, column) on, each character with the
// attribute; text past column 79 goes on at column 0 of the next row. The cursor
// does not move. Cells beyond text memory are not written.
void write_text(pc::Machine& machine, const TextScreen& screen, const char* text, uint8_t attribute,
                int row, int column);

}  // namespace txt
