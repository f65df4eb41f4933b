/*
 * Sorts a command's arguments into options and operands by the rules it is given. One pass goes
 * from left to right, and the first bad argument ends it with the error text set, so a caller
 * looks at that before using the rest. Options are kept in the order given under their long names,
 * which is what the lookups compare.
 */
#include "cli/arguments.h"

#include <cstdio>

namespace cli {

bool ParsedArguments::has(std::string_view name) const {
    for (const auto& [option, value] : options)
        if (option == name) return true;
    return false;
}

std::optional<std::string> ParsedArguments::value(std::string_view name) const {
    std::optional<std::string> found;
    for (const auto& [option, value] : options)
        if (option == name) found = value;
    return found;
}

ParsedArguments parse_arguments(const std::vector<std::string>& args,
                                const std::vector<OptionRule>& rules) {
    ParsedArguments out;
    bool options_end = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty argument are operands too.
        if (options_end || arg == "-" || arg.size() < 2 || arg[0] != '-') {
            out.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_end = true;
            continue;
        }
        const OptionRule* rule = nullptr;
        std::string value;
        bool inline_value = false;
        if (arg[1] == '-') {
            // The first equals sign splits: "--output=a=b" gives the name output and the value
            // a=b.
            const size_t equals = arg.find('=');
            const std::string name =
                arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            for (const OptionRule& s : rules)
                if (name == s.long_name) rule = &s;
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
                // Tells "--note=", an empty value, from "--note", which takes the next argument.
                inline_value = true;
            }
        } else {
            for (const OptionRule& s : rules)
                if (s.short_name == arg[1]) rule = &s;
            // Whatever follows the letter is its value, so flags cannot be joined: "-ab" is an
            // error if a is a flag.
            if (arg.size() > 2) {
                value = arg.substr(2);
                inline_value = true;
            }
        }
        if (rule == nullptr) {
            out.error = "unknown option " + arg;
            return out;
        }
        if (rule->takes_value && !inline_value) {
            if (i + 1 >= args.size()) {
                out.error = "option " + arg + " needs a value";
                return out;
            }
            // The next argument is taken as it stands, even if it begins with "-", and stepping
            // over it keeps it from being parsed again.
            value = args[++i];
        } else if (!rule->takes_value && inline_value) {
            out.error = "option " + arg + " takes no value";
            return out;
        }
        out.options.emplace_back(rule->long_name, value);
    }
    return out;
}

void complain(const std::string& text) { std::fprintf(stderr, "hxcardctl: %s\n", text.c_str()); }

}  // namespace cli
