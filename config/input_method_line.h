// The answer to "Enter Default Input Method": a method digit and a letter.
#pragma once

#include <cstdint>
#include <optional>

namespace cfg {

struct InputMethodChoice {
    uint8_t method;
    uint8_t letter;  // table letter for 4, ZhuYin layout for 5, else what was typed
};

// Nothing for an empty line (both fields stay) and for a line that does not
// begin with a digit or a character above "5".
std::optional<InputMethodChoice> parse_input_method_line(const char* line);

}  // namespace cfg
