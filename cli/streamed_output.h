// Output of any size without holding it whole: a command appends to a piece
// of text that goes out each time it has grown past a megabyte, to standard
// output or to a file that takes the place of the old one only once complete.
#pragma once

#include <functional>
#include <string>

#include "cli/card_directory.h"
#include "platform/host_file.h"

namespace cli {

class StreamedOutput {
public:
    explicit StreamedOutput(const pc::HostFiles::Put& put) : put_(put) {}

    std::string text;  // what is still to go out; append to it

    // Sends the text on once it has grown past a piece. False once a write
    // failed: what follows is not written.
    bool send_full() { return text.size() < piece_bytes ? ok_ : send(); }
    bool send();

private:
    static constexpr size_t piece_bytes = size_t{1} << 20;
    const pc::HostFiles::Put& put_;
    bool ok_ = true;
};

// Writes what `produce` appends where write_output() writes (standard output,
// a regular file replaced only whole, a pipe or device as it is). `produce`
// returns false to give up (it has said why) or when send_full() did; a write
// that fails is named here. False when nothing or not all was written.
bool write_streamed(CardDos& card_dos, const std::string& path,
                    const std::function<bool(StreamedOutput& out)>& produce);

}  // namespace cli
