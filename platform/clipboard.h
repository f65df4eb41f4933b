// The host clipboard as the programs see it: GBK text in and out. The SDL
// window uses the desktop's clipboard; the terminal asks the terminal through
// OSC 52 (setting works on most terminals, reading only where the terminal
// allows it). Front-ends without a clipboard give nothing.
#pragma once

#include <optional>
#include <string>

namespace pc {

class Machine;

// What a front-end with a clipboard offers; host text is UTF-8.
class HostClipboard {
public:
    virtual ~HostClipboard() = default;
    virtual bool set_clipboard_utf8(const std::string& utf8) = 0;
    virtual std::optional<std::string> clipboard_utf8() = 0;
};

// Puts GBK text (CR LF line ends) on the host clipboard; false when the
// front-end has none or the host refused it.
bool clipboard_set(Machine& machine, const std::string& gb);
// The host clipboard's text as GBK (CR LF line ends); characters the
// machine's repertoire (HXPC_TEXT) lacks are left out and counted in dropped. Nothing when there is
// no clipboard or it holds no text.
std::optional<std::string> clipboard_get(Machine& machine, int* dropped = nullptr);

}  // namespace pc
