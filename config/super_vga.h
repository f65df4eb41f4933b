// SUPER.VGA, the table of Super VGA chip sets: one line per chip set, beginning
// with the AX and BX values of its 800x600x16 mode call, the rest of the line
// describing the card. Lines beginning with "*" are comments.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace cfg {

// A chip-set line is shown and read at most this long (the rest is skipped).
inline constexpr size_t chip_set_line_max = 119;
// The table has room for this many chip sets; further lines are not listed.
inline constexpr int chip_set_capacity = 30;

struct ModeCall {
    uint16_t ax;
    uint16_t bx;
};

bool is_chip_set_comment(const char* line);

// The two numbers at the start of a chip-set line, read as C's "%i %i" reads
// them: leading white space, an optional sign, then decimal, hexadecimal after
// "0x" or octal after a leading 0; values are kept to 16 bits. Nothing when the
// two numbers cannot be read.
std::optional<ModeCall> parse_chip_set_numbers(const char* line, size_t length);

struct ChipSetTable {
    std::array<ModeCall, chip_set_capacity> calls{};
    std::array<bool, chip_set_capacity> readable{};  // both numbers could be read
    int count = 0;
    bool more_lines = false;  // chip-set lines beyond the capacity were left out

    void clear() { *this = ChipSetTable{}; }
    // Takes one line of the file (without its line end); false for a comment.
    bool add_line(const char* line, size_t length);
};

}  // namespace cfg
