// Values that a spreadsheet would take for a formula (those that start with
// =, +, - or @) kept as text in a CSV file: a ' goes in front of them, the
// mark spreadsheets know, and an import takes it off again. A value that
// already starts with ' before such a character gets one more, guarded or
// not, so that every value comes back as it was.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// `spreadsheet`: every such value; else only those that start with '.
std::string guard_csv_value(std::string_view value, bool spreadsheet);
// The value as it was before guard_csv_value(); any other value as it is.
std::string unguard_csv_value(std::string_view value);

}  // namespace cli
