// The user's own directory for what a program may not keep beside itself.
//
// An installed program's directory is shared by every user and written by
// none, so the user's dictionaries and settings go to $XDG_DATA_HOME/hxcard
// (~/.local/share/hxcard by default), and cards kept for the desktop to
// its "cards" folder.
#pragma once

#include <optional>
#include <string>

namespace pc {

class Dos;

// $XDG_DATA_HOME/hxcard, or $HOME/.local/share/hxcard when XDG_DATA_HOME is
// unset, empty or not an absolute path (the XDG base directory rules); ""
// when HOME is not an absolute path either. Given the two variables' values
// (null when unset), or read from the environment.
std::string user_data_directory(const char* data_home, const char* home);
std::string user_data_directory(const Dos& dos);

// Makes the directory and those above it that are missing, each new one
// private to the user (mode 0700). True when the path is a directory now.
bool make_directories(const std::string& path);

// Whether the user's data must not go into the program directory: it is an
// installed program's data directory, or this process cannot write into it.
bool program_directory_shared(const Dos& dos, const std::string& program_dir);

// The network directory to take when neither the environment nor a path file
// names one: for a shared program directory the user data directory, made
// if it is missing; nothing when the program directory serves (or the user
// directory cannot be had).
std::optional<std::string> user_network_directory(const Dos& dos, const std::string& program_dir);

// The warning for a directory that every user may write into (a card or
// data directory others could plant files in, or empty of the user's own):
// "" when only its owner and group may. `what` names it ("card directory").
std::string open_directory_warning(const std::string& what, const std::string& directory);

}  // namespace pc
