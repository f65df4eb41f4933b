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
    // HXSDK.CFG was found but a read of it failed: the built-in record is used
    // and the file is left as it is.
    bool unreadable = false;
};

// Finds HXSDK.CFG through the data-file search (the network directory first) and
// reads up to 944 bytes at offset 64 over `record`: a short file leaves the rest
// of the record as it was, and the marker is not checked; a field whose value is
// none of its choices takes its built-in value (check_settings_fields). Without
// a file the record stays as it is and nothing will be saved; the same for a
// file whose read fails (marked unreadable), so a file that could not be read is
// never written over. Returns whether a file was found.
bool load_settings(pc::Dos& dos, const Directories& dirs, PathBuffer& buffer,
                   SettingsRecord& record, SettingsFile& file);

// A user's own network directory (use_user_data_directory): a settings file
// found in the shared program directory is written back into the network
// directory instead, where the next start finds it first.
void keep_settings_in_network_directory(const Directories& dirs, SettingsFile& file);

// Writes the record back at offset 64 of the file it was loaded from: the header
// and anything after the record stay as they were (a file shorter than the
// header gets zeros up to the record; a file that is not there, gone or to be
// made in the network directory, gets the standard header). The file is
// replaced whole through pc::FileReplacement, so a failed save leaves it as it
// was; a file that is there but cannot be read is not replaced. Returns false
// when there is no such file or the save failed.
bool save_settings(pc::Dos& dos, const SettingsRecord& record, const SettingsFile& file);

}  // namespace hx
