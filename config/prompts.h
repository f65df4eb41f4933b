// The two readers every dialog asks with: the numeric prompt and the yes/no reader.
#pragma once

#include <cstdint>

#include "config/terminal.h"

namespace cfg {

// The answer texts of the yes/no questions, for 0 and 1.
inline const char* yes_no_text(int value) { return value != 0 ? "YES" : " NO"; }

// Prints "TEXT (LOW-HIGH) [CURRENT]: " and reads digits, Backspace and Enter until
// the number lies in the range; Enter alone takes the current value. A number out
// of range is rubbed out and the question asked again.
int16_t numeric_prompt(Terminal& term, const char* text, int16_t low, int16_t high,
                       int16_t current);

// After a question ending in "[%s]? ": Y gives 1, N gives 0, Enter keeps the
// current value; the answer is printed and returned.
int yes_no(Terminal& term, int current);

}  // namespace cfg
