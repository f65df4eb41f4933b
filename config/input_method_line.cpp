/*
 * Turns a typed line into a method from 0 to 5 and a letter that suits it, looking at no more than
 * the first two characters.
 */
#include "config/input_method_line.h"

namespace cfg {

std::optional<InputMethodChoice> parse_input_method_line(const char* line) {
    const auto first = static_cast<unsigned char>(line[0]);
    // Covers the empty line too, whose first character is the ending zero.
    if (first < '0') return std::nullopt;
    InputMethodChoice choice{};
    // "7" becomes method 5 and then gets N; "4b" gives 4 and B.
    choice.method = first <= '5' ? static_cast<uint8_t>(first - '0') : 5;
    uint8_t letter = static_cast<unsigned char>(line[1]);
    if (letter >= 'a' && letter <= 'z') letter = static_cast<uint8_t>(letter - 'a' + 'A');
    if (choice.method == 4 && (letter < 'A' || letter > 'Z')) letter = 'A';
    if (choice.method == 5 && letter != 'N' && letter != 'E' && letter != 'K') letter = 'N';
    choice.letter = letter;
    return choice;
}

}  // namespace cfg
