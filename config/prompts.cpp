/*
 * Turns single key presses into checked answers for the dialogs. Keys arrive without echo, so both
 * readers print what they accept and silently drop the rest. Neither returns until it has a valid
 * answer.
 */
#include "config/prompts.h"

namespace cfg {
namespace {

// Digits beyond this value are not taken, so the number can never overflow;
// every range a dialog asks for is far below it.
constexpr int32_t largest_number = 99999999;

uint16_t upper(uint16_t key) {
    return key >= 'a' && key <= 'z' ? static_cast<uint16_t>(key - 'a' + 'A') : key;
}

}  // namespace

int16_t numeric_prompt(Terminal& term, const char* text, int16_t low, int16_t high,
                       int16_t current) {
    for (;;) {
        int32_t number = 0;
        bool nothing_typed = true;
        // A current value outside the range is shown too, but Enter then fails the check below and
        // the question returns.
        print(term, "%s (%d-%3d) [%3d]: ", text, low, high, current);
        for (;;) {
            const uint16_t key = term.read_key();
            if (key == key_enter) {
                if (nothing_typed) {
                    number = current;
                    print(term, "%d", number);
                }
                break;
            }
            if (key >= '0' && key <= '9') {
                const int32_t digit = key - '0';
                // Tested before multiplying: 9999999 followed by 9 still gives 99999999, and a
                // ninth digit is dropped without echo.
                if (number > (largest_number - digit) / 10) continue;
                nothing_typed = false;
                number = number * 10 + digit;
                print(term, "%c", key);
            } else if (key == key_backspace && number > 0) {
                put_text(term, "\b \b");
                number /= 10;
                if (number == 0) nothing_typed = true;
            }
        }
        if (number >= low && number <= high) {
            put_text(term, "\n");
            return static_cast<int16_t>(number);
        }
        // Ends with a carriage return and no line feed, so the repeated question overwrites the
        // same line.
        put_text(term, "\b\b\b\b\b     \r");
    }
}

int yes_no(Terminal& term, int current) {
    // Any non-zero stored value counts as yes, so the result is 0 or 1.
    int value = current != 0 ? 1 : 0;
    for (;;) {
        const uint16_t key = upper(term.read_key());
        if (key == 'Y') value = 1;
        else if (key == 'N') value = 0;
        else if (key != key_enter) continue;
        break;
    }
    print(term, "%s\n", yes_no_text(value));
    return value;
}

}  // namespace cfg
