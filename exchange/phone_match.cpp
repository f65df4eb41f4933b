#include "exchange/phone_match.h"

namespace exchange {
namespace {

// A number's digits, with what is written between them (blanks, dashes,
// brackets, dots, slashes) left out; empty when anything else is in it.
std::string number_digits(std::string_view text, bool* plus) {
    std::string digits;
    size_t at = 0;
    while (at < text.size() && text[at] == ' ') ++at;
    if (plus != nullptr) *plus = at < text.size() && text[at] == '+';
    if (at < text.size() && text[at] == '+') ++at;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c >= '0' && c <= '9') digits += c;
        else if (c != ' ' && c != '-' && c != '(' && c != ')' && c != '.' && c != '/') return {};
    }
    return digits;
}

// Fewer digits than this are no telephone number to look for.
constexpr size_t least_number_digits = 4;

}  // namespace

NumberPattern::NumberPattern(std::string_view text) {
    digits_ = number_digits(text, &international_);
    if (digits_.starts_with("00")) {
        digits_.erase(0, 2);
        international_ = true;
    }
    if (digits_.size() < least_number_digits) digits_.clear();
}

bool NumberPattern::in(std::string_view field) const {
    // The card's number with its own marks left out; one that holds more
    // than a number (an extension "ext. 12", a note) by its digits alone.
    std::string digits;
    for (const char c : field)
        if (c >= '0' && c <= '9') digits += c;
    const bool field_international = field.find_first_not_of(' ') != std::string_view::npos &&
                                     field[field.find_first_not_of(' ')] == '+';
    if (digits.size() < least_number_digits) return false;
    if (digits.find(digits_) != std::string::npos) return true;
    // +86 139... sought, 139... written: the country code (one to three
    // digits) and a 0 before the area code are the same number.
    if (international_ && !field_international) {
        for (size_t code = 1; code <= 3 && code + least_number_digits <= digits_.size(); ++code) {
            std::string_view national = std::string_view(digits_).substr(code);
            if (digits.find(national) != std::string::npos) return true;
            if (digits.starts_with('0') && digits.find(national, 1) == 1) return true;
        }
    } else if (field_international && digits_.starts_with('0') &&
               digits_.size() > least_number_digits) {
        // 010 6275 1234 sought, +86 10 6275-1234 written.
        if (digits.find(std::string_view(digits_).substr(1)) != std::string::npos) return true;
    }
    return false;
}

}  // namespace exchange
