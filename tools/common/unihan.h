// The Unihan database as the unicode-data package ships it: lines of
// "U+XXXX<TAB>kField<TAB>value", comment lines starting with "#".
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include "tools/common/source.h"

namespace tools {

// field name -> (code point -> value), for the fields asked for.
using UnihanFields = std::map<std::string, std::map<char32_t, std::string>, std::less<>>;

// Reads the wanted fields of one Unihan file; stops the builder, naming the
// line, on a line that is not of that form.
void read_unihan(const std::string& path, std::initializer_list<std::string_view> fields,
                 UnihanFields& out);

}  // namespace tools

#include <functional>
#include <vector>

namespace tools {

// "U+XXXX U+YYYY ..." (a "<source" tail on each is ignored); false when malformed.
bool parse_code_points(std::string_view value, std::vector<char32_t>& out);

// The traditional form a traditional-character font shows for c: the first of
// its kTraditionalVariant forms that can be drawn, unless c is itself one of
// them (then c). Stops the builder on a malformed value.
char32_t traditional_of(char32_t c, const UnihanFields& variants, const std::string& path,
                        const std::function<bool(char32_t)>& drawable);

}  // namespace tools
