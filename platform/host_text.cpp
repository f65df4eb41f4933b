/*
 * Converts text between the host's UTF-8 and the PC's GBK, either into keyboard entries or as
 * clipboard text in both directions. Line ends can be handled byte by byte: UTF-8 uses bytes below
 * 0x80 for ASCII alone, and a GBK trail byte is never CR or LF.
 */
#include "platform/host_text.h"

#include "platform/encoding.h"

namespace pc {

std::vector<TextPiece> host_text_input(std::string_view utf8, int* dropped,
                                       gbk::Repertoire repertoire) {
    std::vector<TextPiece> out;
    int lost = 0;
    size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            ++i;
            KeyStroke s;
            if (b == '\r' || b == '\n') {
                // i already stands on the next byte, so CR LF makes one Enter: "a\r\n\nb" gives a,
                // Enter, Enter, b.
                if (b == '\r' && i < utf8.size() && utf8[i] == '\n') ++i;
                s.key = PcKey::enter;
            } else if (b == '\t') {
                s.key = PcKey::tab;
            } else if (b < 0x20 || b == 0x7F) {
                continue;  // control characters of pasted text do nothing
            } else {
                // Only 0x20 to 0x7E get here, and the dereference relies on ascii_key() having a
                // key for each.
                s = *ascii_key(b);
            }
            TextPiece piece;
            piece.stroke = s;
            out.push_back(piece);
            continue;
        }
        // A run of other characters: each becomes its two bytes.
        size_t end = i;
        while (end < utf8.size() && static_cast<unsigned char>(utf8[end]) >= 0x80) ++end;
        // The run ends at an ASCII byte or the end of the text, so it never cuts a valid character
        // in two. E4 B8 AD, for one, becomes D6 D0 and so two raw pieces.
        int missing = 0;
        const std::string gb =
            utf8_to_gb(std::string(utf8.substr(i, end - i)), &missing, repertoire);
        lost += missing;
        i = end;
        for (char c : gb) {
            TextPiece piece;
            piece.raw = true;
            piece.byte = static_cast<uint8_t>(c);
            out.push_back(piece);
        }
    }
    if (dropped) *dropped = lost;
    return out;
}

std::string gb_text_to_host(std::string_view gb) {
    std::string lf;
    lf.reserve(gb.size());
    for (size_t i = 0; i < gb.size(); ++i) {
        // Only a CR directly before LF is dropped; a lone CR stays.
        if (gb[i] == '\r' && i + 1 < gb.size() && gb[i + 1] == '\n') continue;
        lf += gb[i];
    }
    return gb_to_utf8(lf);
}

std::string host_text_to_gb(std::string_view utf8, int* dropped, gbk::Repertoire repertoire) {
    std::string crlf;
    crlf.reserve(utf8.size() + 8);
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c == '\r') {
            // The LF of a pair is skipped here, or it would add a second line end.
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
            crlf += "\r\n";
        } else if (c == '\n') {
            crlf += "\r\n";
        } else {
            crlf += c;
        }
    }
    return utf8_to_gb(crlf, dropped, repertoire);
}

}  // namespace pc
