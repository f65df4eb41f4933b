// Why the host file or device behind a port (file:PATH, device:PATH) could
// not be opened, for the program to tell the user and to say on standard error.
#pragma once

#include <string>

namespace pc {

struct OpenFailure {
    std::string folder;  // the folder the file was to go into, when that is missing
    std::string path;    // what was opened (UTF-8)
    int error = 0;       // the host's errno; 0: nothing failed
    bool failed() const { return error != 0; }
};

// The failure of opening `path` with `error`; `creates`: the open makes a
// missing file, so a missing path means a missing folder.
OpenFailure open_failure(const std::string& path, int error, bool creates);
// In words for standard error: "the folder does not exist: DIR" or
// "cannot open PATH: REASON" (the host's reason).
std::string open_failure_words(const OpenFailure& f);
bool same_failure(const OpenFailure& a, const OpenFailure& b);

}  // namespace pc
