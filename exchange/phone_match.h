// A telephone number looked for by its digits: "13900001111" finds
// "139 0000 1111", "5550100" finds "+1 555 0100", and a number written with
// its country code (+86 ..., 0086 ...) finds the same number written without
// it, and the other way round ("010 ..." and "+86 10 ..."). What is written
// between the digits (blanks, dashes, brackets, dots, slashes) does not count.
#pragma once

#include <string>
#include <string_view>

namespace exchange {

class NumberPattern {
public:
    // The text looked for; no number (empty()) when it holds anything but
    // digits and those marks, or fewer than four digits.
    explicit NumberPattern(std::string_view text);
    bool empty() const { return digits_.empty(); }
    // Whether a card's telephone or fax field holds the number.
    bool in(std::string_view field) const;

private:
    std::string digits_;
    bool international_ = false;  // it started with + or 00: a country code follows
};

}  // namespace exchange
