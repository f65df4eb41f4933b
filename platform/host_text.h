// Text from the host (an input method's commit, a paste, the clipboard) on its
// way into the emulated PC, and the PC's text on its way out to the host
// clipboard. Inside, text is GBK with CR LF line ends; outside, UTF-8 with LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gbk.h"
#include "platform/key_decode.h"

namespace pc {

// One thing to enter: an ASCII character as the key that types it, or one
// byte of a double-byte character as a raw character (scan code 0), as a
// resident input program puts it into the keyboard buffer.
struct TextPiece {
    bool raw = false;
    uint8_t byte = 0;  // raw: the lead or trail byte
    KeyStroke stroke;  // not raw: the key
};

// Host text as what to enter, in order: printable ASCII as key strokes, line
// ends (LF, CR LF, CR) as Enter, Tab as Tab, other control characters left
// out, every other character as its two bytes (its trail byte raw too, even
// where it looks like an ASCII letter). Characters the repertoire lacks are
// left out; dropped counts them.
std::vector<TextPiece> host_text_input(std::string_view utf8, int* dropped = nullptr,
                                       gbk::Repertoire repertoire = gbk::Repertoire::gbk);

// The PC's GBK text for the host clipboard: UTF-8 with LF line ends.
std::string gb_text_to_host(std::string_view gb);
// Host clipboard text for the PC: GBK with CR LF line ends; characters the
// repertoire lacks are left out and counted in dropped.
std::string host_text_to_gb(std::string_view utf8, int* dropped = nullptr,
                            gbk::Repertoire repertoire = gbk::Repertoire::gbk);

}  // namespace pc
