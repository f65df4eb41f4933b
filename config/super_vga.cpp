/*
 * Turns the text lines of the chip-set table into register pairs. add_line filters out comments
 * and has the two leading numbers read one after the other with a shared position, so the second
 * starts where the first stopped. Whatever follows them is ignored here.
 */
#include "config/super_vga.h"

namespace cfg {
namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int digit_value(char c, int base) {
    // 99 is above every base used, so a character that is no digit fails the same comparison as a
    // digit too large for the base.
    int value = 99;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    return value < base ? value : -1;
}

// One "%i" conversion from line[at]; moves at past it.
std::optional<uint16_t> read_integer(const char* line, size_t length, size_t& at) {
    while (at < length && is_space(line[at])) ++at;
    bool negative = false;
    if (at < length && (line[at] == '+' || line[at] == '-')) {
        negative = line[at] == '-';
        ++at;
    }
    int base = 10;
    if (at < length && line[at] == '0') {
        base = 8;
        // The prefix counts only when a hexadecimal digit follows. Otherwise the 0 itself is read
        // as an octal digit, so "0" is a valid number and "08" gives 0 and stops at the 8.
        if (at + 2 < length && (line[at + 1] == 'x' || line[at + 1] == 'X') &&
            digit_value(line[at + 2], 16) >= 0) {
            base = 16;
            at += 2;
        }
    }
    size_t digits = 0;
    uint32_t value = 0;
    for (; at < length; ++at, ++digits) {
        const int d = digit_value(line[at], base);
        if (d < 0) break;
        // Kept to 16 bits as it goes: only the low word is stored.
        value = (value * static_cast<uint32_t>(base) + static_cast<uint32_t>(d)) & 0xFFFFu;
    }
    if (digits == 0) return std::nullopt;
    // Two's complement in 16 bits: "-1" becomes FFFFh. The mask brings "-0" back from 10000h to 0.
    if (negative) value = (0x10000u - value) & 0xFFFFu;
    return static_cast<uint16_t>(value);
}

}  // namespace

bool is_chip_set_comment(const char* line) { return line[0] == '*'; }

std::optional<ModeCall> parse_chip_set_numbers(const char* line, size_t length) {
    size_t at = 0;
    const std::optional<uint16_t> ax = read_integer(line, length, at);
    if (!ax) return std::nullopt;
    const std::optional<uint16_t> bx = read_integer(line, length, at);
    if (!bx) return std::nullopt;
    return ModeCall{*ax, *bx};
}

bool ChipSetTable::add_line(const char* line, size_t length) {
    // Comments are tested before the capacity, so one after the thirtieth chip set does not set
    // more_lines.
    if (length > 0 && is_chip_set_comment(line)) return false;
    if (count >= chip_set_capacity) {
        more_lines = true;
        return true;
    }
    const std::optional<ModeCall> call = parse_chip_set_numbers(line, length);
    // An unreadable line still takes an entry, with zeros for its call, so entry numbers follow
    // the order of the non-comment lines.
    readable[static_cast<size_t>(count)] = call.has_value();
    calls[static_cast<size_t>(count)] = call.value_or(ModeCall{0, 0});
    ++count;
    return true;
}

}  // namespace cfg
