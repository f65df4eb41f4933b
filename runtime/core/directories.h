// The runtime's four directories: where the program, its fonts and its
// dictionaries are, and the network directory that every data-file search tries
// first (and where the settings file and written dictionaries go). Resolved once
// at start-up from the program's own path, the path file and the environment.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos.h"

namespace hx {

// Each a path without a trailing separator ("" is the root directory).
struct Directories {
    std::string program;
    std::string font;        // 16-dot, ASCII and 24-dot print fonts
    std::string dictionary;  // input dictionaries
    std::string network;     // first place of every data-file search
};

// Path files, tried in this order in the program directory.
inline constexpr const char* path_file_names[] = {"VELDOR.INI", "HXSDK.INI"};

// "DIR/NAME" with the host separator.
std::string join_path(std::string_view directory, std::string_view name);

// The program directory is the program's path cut at its last separator ("/",
// or a backslash); the other three start as the same. A path without a
// separator names a program in the current directory: ".".
void set_program_directory(Directories& dirs, std::string_view program_path);

// One line of the path file (as fgets gives it): cut at the first byte that is
// 32 or less as a signed byte, then "HXZK=", "HXDIC=" and "HXNET=" matched
// without regard to case. A key with nothing after it changes nothing.
void apply_path_file_line(Directories& dirs, std::string_view line);

// fgets reads at most this many bytes of the path file a call (the buffer holds
// one more, the zero): the longest key, a value as long as a host path, and the
// line feed.
inline constexpr size_t path_file_line_bytes = 6 + pc::host_path_max + 1;

// A whole path file's text (after the text-mode translation), read as fgets
// would with a buffer of path_file_line_bytes and its zero: a longer line comes
// in pieces, and every piece is matched as a line of its own. Stops at a NUL byte the way
// the string functions do within each piece.
void apply_path_file_text(Directories& dirs, std::string_view text);

// The environment after the path file: HXZK, then HXDIC, then HXNET. A variable
// set to the empty text counts as unset.
void apply_environment(Directories& dirs, const pc::Dos& dos);

// One trailing separator off the font, dictionary and network directories.
void remove_trailing_separators(Directories& dirs);

// Whether the environment or the path file names the network directory: a
// path file was read, or HXNET or HXDIC (which sets it too) is set and not
// empty.
bool network_directory_named(const pc::Dos& dos, bool path_file_read);

// When nothing names the network directory and the program directory is
// shared (an installed program's, or one this process cannot write), the
// network directory becomes the user's data directory ($XDG_DATA_HOME/hxcard,
// made if missing), so that dictionaries and HXSDK.CFG are found there first
// and written there. Returns whether it did.
bool use_user_data_directory(Directories& dirs, pc::Dos& dos, bool path_file_read);

// The whole of the second start-up step: VELDOR.INI, else HXSDK.INI, in the
// program directory (no other place); then the environment; then the trailing
// separators. Returns whether a path file was read.
bool read_path_file_and_environment(Directories& dirs, pc::Dos& dos);

}  // namespace hx
