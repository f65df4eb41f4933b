/*
 * Builds printer commands from driver format strings without printf. format_command walks the
 * format once, takes one value for each conversion it knows and sends each output byte through
 * put, which keeps the result within the fixed buffer. The two helpers at the end cut a text field
 * at its zero byte and split a number into three characters.
 */
#include "runtime/print/command_format.h"

#include <algorithm>

namespace hx {

namespace {

void put(Command& c, uint8_t b) {
    // Once the 256 bytes are full, further bytes are dropped and size stays at 256.
    if (c.size < c.bytes.size()) c.bytes[c.size++] = b;
}

// The text of a number in a base, with a width, zero padding or left alignment.
void put_number(Command& c, int value, char kind, bool zero_pad, bool left, int width) {
    char digits[24];
    int n = 0;
    bool negative = false;
    unsigned long long v = 0;
    if (kind == 'd' || kind == 'i') {
        negative = value < 0;
        // Negating in unsigned arithmetic also works for the lowest int, whose magnitude does not
        // fit an int.
        v = negative ? 0ULL - static_cast<unsigned long long>(static_cast<long long>(value))
                     : static_cast<unsigned long long>(value);
    } else {
        v = static_cast<unsigned int>(value);
    }
    const unsigned base = kind == 'x' || kind == 'X' ? 16 : kind == 'o' ? 8 : 10;
    const char* set = kind == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    do {
        digits[n++] = set[v % base];
        v /= base;
    } while (v != 0 && n < 22);
    const int length = n + (negative ? 1 : 0);
    const int pad = std::max(0, width - length);
    // Spaces go before the sign and zeros after it: -42 with "%05d" gives "-0042". Left alignment
    // overrides zero padding.
    if (!left && !zero_pad)
        for (int i = 0; i < pad; ++i) put(c, ' ');
    if (negative) put(c, '-');
    if (!left && zero_pad)
        for (int i = 0; i < pad; ++i) put(c, '0');
    while (n > 0) put(c, static_cast<uint8_t>(digits[--n]));
    if (left)
        for (int i = 0; i < pad; ++i) put(c, ' ');
}

}  // namespace

Command format_command(std::span<const uint8_t> format, std::initializer_list<int> values) {
    Command c;
    const int* next = values.begin();
    auto take = [&]() {
        if (next == values.end()) return 0;
        return *next++;
    };
    const std::size_t size = format.size();
    for (std::size_t i = 0; i < size; ++i) {
        const uint8_t b = format[i];
        if (b == 0) break;
        if (b != '%') {
            put(c, b);
            continue;
        }
        std::size_t j = i + 1;
        if (j < size && format[j] == '%') {
            put(c, '%');
            i = j;
            continue;
        }
        bool zero_pad = false;
        bool left = false;
        while (j < size && (format[j] == '0' || format[j] == '-')) {
            if (format[j] == '0') zero_pad = true;
            else left = true;
            ++j;
        }
        int width = 0;
        int width_digits = 0;
        // A third digit is not taken, so in "%123d" it lands in `kind`, which no conversion
        // matches.
        while (j < size && format[j] >= '0' && format[j] <= '9' && width_digits < 2) {
            width = width * 10 + (format[j] - '0');
            ++j;
            ++width_digits;
        }
        const char kind = j < size ? static_cast<char>(format[j]) : '\0';
        if (kind == 'c') {
            put(c, static_cast<uint8_t>(take() & 0xFF));
            i = j;
        } else if (kind == 'd' || kind == 'i' || kind == 'u' || kind == 'x' || kind == 'X' ||
                   kind == 'o') {
            put_number(c, take(), kind, zero_pad, left, width);
            i = j;
        } else {
            // `i` stays on the '%', so the following bytes are copied as ordinary text, and no
            // value is used up.
            put(c, '%');  // not a conversion the engine knows: the bytes as they stand
        }
    }
    return c;
}

std::span<const uint8_t> driver_string(const uint8_t* field, std::size_t width) {
    const uint8_t* end = std::find(field, field + width, uint8_t{0});
    // The result points into the field itself, which must outlive it.
    return {field, static_cast<std::size_t>(end - field)};
}

std::array<uint8_t, 3> three_char_number(int x) {
    // Negative numbers count as 0. 1000 gives 3, 14 and 8, so the bytes are 67, 78 and 72.
    const unsigned v = static_cast<unsigned>(x < 0 ? 0 : x);
    return {static_cast<uint8_t>((v / 256 + 64) & 0xFF), static_cast<uint8_t>((v % 256) / 16 + 64),
            static_cast<uint8_t>(v % 16 + 64)};
}

}  // namespace hx
