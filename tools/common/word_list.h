// Our own word lists in data/ (surnames, given-name words, words kept out of
// the word lists): UTF-8 text, one entry a line, its fields separated by
// blanks or tabs; "#" starts a comment line and blank lines are free.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "tools/common/gb_table.h"

namespace tools {

struct WordLine {
    std::vector<std::string> fields;  // at least one
    std::size_t line = 0;             // 1-based, for messages
};

// Stops the builder, naming the line, on text that is not UTF-8.
std::vector<WordLine> read_word_list(const std::string& path);

// Every field of a word list as the GB2312 bytes of a word of at least
// min_chars hanzi; stops the builder, naming the line, on any other field.
std::set<std::string> read_word_set(const GbTable& gb, const std::string& path,
                                    std::size_t min_chars);

// The GB2312 bytes of a text of GB2312 hanzi (rows B0h-F7h); empty when any
// character is something else.
std::string hanzi_gb(const GbTable& gb, const std::string& utf8);

}  // namespace tools
