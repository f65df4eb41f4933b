// The data-file search through which every font, dictionary and print-font file
// is opened: the network directory first, then the directory the caller names
// (the dictionary or the font directory), then the current directory, then the
// program directory.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "runtime/core/directories.h"

namespace pc {
class Dos;
class DosStream;
}  // namespace pc

namespace hx {

// The one buffer in which the search builds each candidate path. The last path
// tried stays in it, so error messages can name the file that was looked for.
struct PathBuffer {
    std::string path;
};

// Opens the first candidate that opens, read-only, and returns its handle, or -1
// when none does.
int open_dict_file(pc::Dos& dos, const Directories& dirs, PathBuffer& buffer, std::string_view name,
                   std::string_view directory);

// The same search, opening each candidate as a binary stream; null when none opens.
std::unique_ptr<pc::DosStream> fopen_dict_file(pc::Dos& dos, const Directories& dirs,
                                               PathBuffer& buffer, std::string_view name,
                                               std::string_view directory);

}  // namespace hx
