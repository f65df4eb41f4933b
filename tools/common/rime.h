// Rime dictionaries (*.dict.yaml): a YAML header up to the line "...", then
// lines of "text<TAB>code[<TAB>weight[<TAB>stem]]"; "#" starts a comment line.
// A weight is a count, or a percentage ("12%") of the character's readings.
#pragma once

#include <string>
#include <vector>

namespace tools {

struct RimeEntry {
    std::string text;  // UTF-8
    std::string code;
    double weight = 0;
    bool has_weight = false;  // the line gave a weight (a "0%" is a weight too)
};

// Stops the builder, naming the line, on an entry line it cannot read.
std::vector<RimeEntry> read_rime_dict(const std::string& path);

// A word-frequency list of "text<TAB>weight" lines (Rime's essay.txt); the
// entries have no code. Stops the builder on a line it cannot read.
std::vector<RimeEntry> read_rime_essay(const std::string& path);

}  // namespace tools
