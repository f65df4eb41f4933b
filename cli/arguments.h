// Command-line options of one command: "-o FILE", "--output FILE",
// "--output=FILE", flags, and "--" before arguments that begin with "-".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct OptionRule {
    char short_name;  // 0: none
    const char* long_name;
    bool takes_value;
};

struct ParsedArguments {
    std::vector<std::pair<std::string, std::string>> options;  // long name, value ("" for a flag)
    std::vector<std::string> operands;
    std::string error;  // not empty: the arguments are bad

    bool has(std::string_view name) const;
    std::optional<std::string> value(std::string_view name) const;  // the last one given
};

ParsedArguments parse_arguments(const std::vector<std::string>& args,
                                const std::vector<OptionRule>& rules);

// "hxcardctl: TEXT" on standard error.
void complain(const std::string& text);

}  // namespace cli
