#include "config/path_file.h"

namespace cfg {
namespace {

bool starts_with_key(std::string_view line, std::string_view key) {
    if (line.size() < key.size()) return false;
    for (size_t i = 0; i < key.size(); ++i) {
        char c = line[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != key[i]) return false;
    }
    return true;
}

}  // namespace

PathLine apply_path_file_line(std::string_view line, std::string& config_dir) {
    size_t end = 0;
    while (end < line.size() && static_cast<unsigned char>(line[end]) > 32) ++end;
    line = line.substr(0, end);
    constexpr std::string_view hxdic = "HXDIC=";
    constexpr std::string_view hxnet = "HXNET=";
    // A key without a value names no directory; the line counts as not there,
    // the same as in the runtime's reading of the file.
    if (line.size() == hxdic.size()) return PathLine::other;
    if (starts_with_key(line, hxdic)) {
        config_dir = std::string(line.substr(hxdic.size()));
        return PathLine::hxdic;
    }
    if (starts_with_key(line, hxnet)) {
        config_dir = std::string(line.substr(hxnet.size()));
        return PathLine::hxnet;
    }
    return PathLine::other;
}

}  // namespace cfg
