// The runtime's path file (HXSDK.INI or VELDOR.INI in the program directory) as
// the configuration program reads it: only the directory of the settings file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace cfg {

// Width of one read of the path file (its zero included): a key, a value as long
// as a host path and the line end. A longer line is read as further lines.
inline constexpr int path_file_read_size = 6 + static_cast<int>(pc::host_path_max) + 2;

enum class PathLine : uint8_t {
    other,  // nothing for the configuration program
    hxdic,  // "HXDIC=dir": the directory, reading goes on (a later one overrides)
    hxnet,  // "HXNET=dir": the directory, reading stops
};

// Applies one line: cut at its first character of code 32 or below, then an
// "HXDIC=" or "HXNET=" start (any case) makes the rest the configuration directory.
PathLine apply_path_file_line(std::string_view line, std::string& config_dir);

}  // namespace cfg
