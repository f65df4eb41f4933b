/*
 * Passes a command's output on piece by piece; after a failed write later text is dropped, and a
 * last send() takes out the remainder.
 */
#include "cli/streamed_output.h"

namespace cli {

bool StreamedOutput::send() {
    if (ok_ && !text.empty()) ok_ = put_(text);
    text.clear();
    return ok_;
}

bool write_streamed(CardDos& card_dos, const std::string& path,
                    const std::function<bool(StreamedOutput& out)>& produce) {
    return write_output(card_dos, path, [&](const pc::HostFiles::Put& put) {
        StreamedOutput out(put);
        return produce(out) && out.send();
    });
}

}  // namespace cli
