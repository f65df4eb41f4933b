// vCard 2.1, 3.0 and 4.0 as text: cards made of properties, each kept whole
// and in order (group, name, parameters, value and the lines it stood on), so
// that a writer can replace the properties the address book owns and leave
// every other one (a second TEL, PHOTO, BDAY, X-...) exactly as it was.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace exchange {

struct VcardParam {
    std::string name;   // upper case; a 2.1 parameter without a name is TYPE
                        // (HOME, FAX ...) or ENCODING (QUOTED-PRINTABLE ...)
    std::string value;  // without the quotation marks
};

struct VcardProperty {
    std::string group;  // "item1" of "item1.TEL", else empty
    std::string name;   // upper case
    std::vector<VcardParam> params;
    std::string value;  // after unfolding, still escaped and encoded
    // The lines it stood on, line ends included: a view into the text that
    // was parsed, which must outlive it.
    std::string_view raw;
    size_t line = 0;  // of its first line, from 1

    // The first value of a parameter (upper-case name), empty when absent.
    std::string param(std::string_view name) const;
    // Whether one of the TYPE values (commas split them) is `type`, without
    // regard to case; a PREF parameter counts as the type "pref".
    bool has_type(std::string_view type) const;
};

struct Vcard {
    std::vector<VcardProperty> properties;  // BEGIN and END left out
    size_t begin_line = 0;
    size_t end_line = 0;  // 0: the file ended before END:VCARD
    std::string version() const;
};

// Something about a file's text, with the line it is on (0: the whole file).
struct SourceNote {
    size_t line;
    std::string text;  // UTF-8
};

struct VcardFile {
    std::vector<Vcard> cards;
    std::vector<SourceNote> problems;  // lines that belong to no card
};

// Whether the text starts (after blank lines) with BEGIN:VCARD.
bool looks_like_vcard(std::string_view text);

// Splits text whose syntax bytes are ASCII (UTF-8, GB18030, Big5 ...) into
// cards, handing each to `on_card` as it is read; returns the lines that
// belong to no card. Lines end with CR LF, LF or CR. A line that starts with a blank or a
// tab continues the one before (the blank is removed); a QUOTED-PRINTABLE value
// whose line ends with "=" goes on in the next line; the lines of a 2.1 BASE64
// value that were not indented go on up to a line that is empty or holds a
// colon. A card inside a card (2.1 AGENT) belongs to the property before it.
std::vector<SourceNote> for_each_vcard(std::string_view text,
                                       const std::function<void(const Vcard&)>& on_card);
// The same, all cards at once.
VcardFile parse_vcards(std::string_view text);

// The value's bytes after its ENCODING (QUOTED-PRINTABLE, BASE64 or B), as
// UTF-8 from its CHARSET; without one, from `file_encoding` when the bytes are
// no UTF-8. `unreadable` counts what was no text.
std::string value_utf8(const VcardProperty& property, const std::string& file_encoding,
                       size_t* unreadable = nullptr);

// Text values: \n (or \N) a line end, \\ \, \; \: the character; any other
// backslash stays. In 2.1 (`v21`) only \; and \\ are escapes.
std::string unescape_text(std::string_view text, bool v21 = false);
// Structured values (N, ADR, ORG): split at the semicolons no backslash
// escapes, each part unescaped.
std::vector<std::string> split_structured(std::string_view text, bool v21 = false);

// --- writing ---------------------------------------------------------------

enum class VcardVersion { v21, v30, v40 };

// Escapes a text value of 3.0 and 4.0: backslash, comma, semicolon, line end.
std::string escape_text(std::string_view text);

// Writes one property line, folded: 3.0 and 4.0 lines of at most 75 bytes,
// continued after CR LF and a blank, never inside a UTF-8 character. In 2.1 a
// value that is not plain ASCII, or holds a line end or "=", is written as
// QUOTED-PRINTABLE with soft line breaks, in `charset_21` (UTF-8 or GB18030
// bytes as the caller gives them) with a CHARSET parameter.
class VcardWriter {
public:
    VcardWriter(VcardVersion version, std::string charset_21_name = "UTF-8")
        : version_(version), charset_21_(std::move(charset_21_name)) {}

    // `head` is the name with its parameters (as they are written),
    // `value` the escaped value. For 2.1, `value` is the plain value of the
    // property (components joined by ";") whose bytes may need encoding.
    void property(std::string_view head, std::string_view value);
    void begin();
    void end();
    // Lines copied as they are (a property kept from another card).
    void raw(std::string_view lines) { text_.append(lines); }
    const std::string& text() const { return text_; }
    VcardVersion version() const { return version_; }

private:
    void folded(std::string_view line);
    VcardVersion version_;
    std::string charset_21_;
    std::string text_;
};

}  // namespace exchange
