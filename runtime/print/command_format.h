// Formatting of the driver's command strings. The strings come from a driver
// file the user installed, so they are never handed to printf: the engine
// formats the conversions it knows itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace hx {

// The bytes of one formatted command.
struct Command {
    std::array<uint8_t, 256> bytes{};
    std::size_t size = 0;
};

// Formats `format` (raw bytes, cut at a zero byte) with the values in order:
// "%c" gives the value's low byte; "%d", "%i", "%u", "%x", "%X", "%o" with the
// flags "0" and "-" and a width of up to two digits give the number's text;
// "%%" gives "%". A conversion without a value takes 0, values without a
// conversion are ignored, and any other "%" sequence is copied as it stands,
// so no format can read or write beyond what it is given.
Command format_command(std::span<const uint8_t> format, std::initializer_list<int> values);

// A driver string field: its bytes up to the first zero or the field's end.
std::span<const uint8_t> driver_string(const uint8_t* field, std::size_t width);

// The three-character number form of the 24-pin variant that takes numbers as
// three characters of four bits: x / 256 + 64, (x mod 256) / 16 + 64, x mod 16 + 64.
std::array<uint8_t, 3> three_char_number(int x);

}  // namespace hx
