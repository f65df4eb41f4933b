/*
 * Carries text between the programs, in GB encoding, and the host clipboard, in UTF-8. Both
 * directions find the clipboard by asking whether the machine's front-end is also a HostClipboard,
 * and convert on the way.
 */
#include "platform/clipboard.h"

#include "platform/host_text.h"
#include "platform/machine.h"

namespace pc {

bool clipboard_set(Machine& machine, const std::string& gb) {
    auto* host = dynamic_cast<HostClipboard*>(&machine.frontend());
    if (host == nullptr) return false;
    return host->set_clipboard_utf8(gb_text_to_host(gb));
}

std::optional<std::string> clipboard_get(Machine& machine, int* dropped) {
    // Set before the early returns, so that a caller reads 0 when there was no text.
    if (dropped) *dropped = 0;
    auto* host = dynamic_cast<HostClipboard*>(&machine.frontend());
    if (host == nullptr) return std::nullopt;
    auto text = host->clipboard_utf8();
    if (!text) return std::nullopt;
    return host_text_to_gb(*text, dropped, machine.config().text);
}

}  // namespace pc
