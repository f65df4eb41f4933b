// Rime dictionaries (*.dict.yaml): a YAML header up to the line "...", then
// lines of "text<TAB>code[<TAB>weight[<TAB>stem]]"; "#" starts a comment line.
#pragma once

#include <string>
#include <vector>

namespace tools {

struct RimeEntry {
  std::string text;  // UTF-8
  std::string code;
  double weight = 0;
};

// Stops the builder, naming the line, on an entry line it cannot read.
std::vector<RimeEntry> read_rime_dict(const std::string& path);

}  // namespace tools
