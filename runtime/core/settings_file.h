// Loading the settings record from HXSDK.CFG at start-up and writing it back at
// the end of the run.
#pragma once

#include <optional>
#include <string>

#include "runtime/core/dict_file.h"
#include "runtime/core/directories.h"
#include "settings/settings_record.h"

namespace pc {
class Dos;
}

namespace hx {

struct SettingsFile {
    // The full path under which HXSDK.CFG was found; only a record that came from
    // a file is written back.
    std::optional<std::string> path;
};

// Finds HXSDK.CFG through the data-file search (the network directory first) and
// reads up to 944 bytes at offset 64 over `record`: a short file leaves the rest
// of the record as it was, and the marker is not checked. Without a file the
// record stays as it is and nothing will be saved. Returns whether a file was found.
bool load_settings(pc::Dos& dos, const Directories& dirs, PathBuffer& buffer,
                   SettingsRecord& record, SettingsFile& file);

// A user's own network directory (use_user_data_directory): a settings file
// found in the shared program directory is written back into the network
// directory instead, where the next start finds it first.
void keep_settings_in_network_directory(const Directories& dirs, SettingsFile& file);

// Writes the record back at offset 64 of the file it was loaded from, never
// truncating it: the header and anything after the record stay. A file that
// is not there (gone, or to be made in the network directory) is created
// with the standard header. Returns false when there is no such file or the
// write failed.
bool save_settings(pc::Dos& dos, const SettingsRecord& record, const SettingsFile& file);

}  // namespace hx
