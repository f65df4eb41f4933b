// The words of an editor setting ($VISUAL, $EDITOR) for starting it without a
// shell: split at blanks; '...' keeps what it holds as it is, "..." too but
// for \" and \\, and a backslash outside quotes keeps the next character.
// Anything else a shell would do ($VAR, `...`, ;, |, *) is not done: those
// characters are taken as they are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The words; empty with `error` set for an unclosed quote or no word at all.
std::vector<std::string> editor_words(std::string_view setting, std::string& error);

}  // namespace cli
