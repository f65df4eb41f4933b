#include "cli/csv_guard.h"

namespace cli {
namespace {

// Whether the value, past any ' in front, starts as a formula does.
bool formula_like(std::string_view value) {
    const size_t first = value.find_first_not_of('\'');
    if (first == std::string_view::npos) return false;
    const char c = value[first];
    return c == '=' || c == '+' || c == '-' || c == '@';
}

}  // namespace

std::string guard_csv_value(std::string_view value, bool spreadsheet) {
    const bool guard = formula_like(value) && (spreadsheet || value.starts_with('\''));
    return guard ? "'" + std::string(value) : std::string(value);
}

std::string unguard_csv_value(std::string_view value) {
    if (value.starts_with('\'') && formula_like(value)) value.remove_prefix(1);
    return std::string(value);
}

}  // namespace cli
