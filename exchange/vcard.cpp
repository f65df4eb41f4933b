/*
 * Turns vCard text into cards made of properties, and writes properties back as text.
 * for_each_vcard takes physical lines from LineReader, joins them into logical ones, tracks cards
 * inside cards by depth and hands the property lines of an outermost card to parse_property.
 * Values stay escaped and encoded at that stage: a caller runs value_utf8 first, then
 * unescape_text or split_structured on its UTF-8 result. VcardWriter goes the other way and
 * appends to one growing string, folding lines or writing quoted-printable according to its
 * version. The raw views point into the parsed text, which has to outlive the properties.
 */
#include "exchange/vcard.h"

#include <cstdint>
#include <functional>
#include <initializer_list>

#include "cards/text_check.h"
#include "exchange/encoding.h"
#include "platform/gbk.h"

namespace exchange {
namespace {

// Changes ASCII letters only, whatever the locale; bytes from 0x80 up pass through as they are.
char upper_char(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = upper_char(c);
    return out;
}

// Sizes must agree, so a prefix is no match; a caller that wants one cuts the text to length
// first, as looks_like_vcard does.
bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper_char(a[i]) != upper_char(b[i])) return false;
    return true;
}

// The lines of a text one at a time, with one line of lookahead. A line
// ends with CR LF, LF or CR.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) { advance(); }

    bool done() const { return start_ > text_.size(); }
    std::string_view text() const { return line_; }  // without its line end
    size_t start() const { return start_; }          // offset of the line
    size_t end() const { return next_; }             // offset after its line end
    size_t number() const { return number_; }
    void take() {
        ++number_;
        advance();
    }

private:
    // Steps to the line at next_. When nothing is left, start_ becomes one more than the text's
    // size, which is what done() tests; line_ keeps its old contents then, so text() means
    // something only while done() is false. A line end at the very end of the text opens no
    // further empty line.
    void advance() {
        start_ = next_;
        if (start_ >= text_.size()) {
            start_ = text_.size() + 1;
            return;
        }
        size_t end = start_;
        while (end < text_.size() && text_[end] != '\n' && text_[end] != '\r') ++end;
        line_ = text_.substr(start_, end - start_);
        next_ = end;
        // Takes CR LF as one line end and either character alone as one too: for "a\r\nb" end is 1
        // and next_ becomes 3, where "b" starts. LF CR counts as two line ends, because a CR is
        // looked for first.
        if (next_ < text_.size() && text_[next_] == '\r') ++next_;
        if (next_ < text_.size() && text_[next_] == '\n' && (next_ == end || text_[end] == '\r'))
            ++next_;
    }

    std::string_view text_;
    std::string_view line_;
    size_t start_ = 0, next_ = 0;
    size_t number_ = 1;
};

// Where the value of a logical line starts: its first colon outside quotation
// marks (a quoted parameter value may hold colons), npos while there is none.
size_t value_colon(std::string_view line) {
    // A quotation mark that is never closed hides the colons after it, and the line then counts as
    // having no value yet.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        else if (line[i] == ':' && !quoted) return i;
    }
    return std::string_view::npos;
}

// Whether a line's parameters (after the name) name an encoding:
// "QUOTED-PRINTABLE" alone (2.1) or as ENCODING=..., without regard to case.
bool names_encoding(std::string_view head, std::initializer_list<std::string_view> names) {
    bool quoted = false;
    size_t start = std::string_view::npos;  // the name is no parameter
    // Runs one step past the last character, so that the last parameter, which no semicolon ends,
    // is tested too. The first separator only closes the property name: in
    // "NOTE;ENCODING=QUOTED-PRINTABLE" start becomes 5 and the parameter reaches from there to the
    // end.
    for (size_t i = 0; i <= head.size(); ++i) {
        if (i < head.size() && head[i] == '"') quoted = !quoted;
        if (i < head.size() && (head[i] != ';' || quoted)) continue;
        if (start == std::string_view::npos) {
            start = i + 1;
            continue;
        }
        std::string_view param = head.substr(start, i - start);
        start = i + 1;
        if (param.size() > 9 && same_letters(param.substr(0, 9), "ENCODING="))
            param.remove_prefix(9);
        for (const std::string_view name : names)
            if (same_letters(param, name)) return true;
    }
    return false;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string quoted_printable_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // An "=" is an escape only with two hex digits after it: "=3D" gives the one byte 0x3D,
        // while "=ZZ", or "=4" at the end of the text, is kept as it stands. Soft line breaks are
        // gone by now, since for_each_vcard joined them.
        if (text[i] == '=' && i + 2 < text.size()) {
            const int high = hex_digit(text[i + 1]);
            const int low = hex_digit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Characters outside the alphabet, such as the "=" padding and blanks left from folding, are
// skipped rather than refused. Bits that fill no whole byte at the end are dropped: "QUI=" brings
// in 18 bits, gives "AB" and leaves 2 over.
std::string base64_decode(std::string_view text) {
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else continue;
        // Bits already written out are pushed off the top of the unsigned value and do no harm,
        // because at most 6 are still waiting when a new letter arrives.
        bits = (bits << 6) | static_cast<uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

// Parameters after the name, up to the colon outside quotation marks. Returns
// the position of that colon, or npos.
size_t parse_params(std::string_view line, size_t at, std::vector<VcardParam>& params) {
    // Each turn starts on a semicolon and reads one parameter up to the next semicolon or colon
    // outside quotation marks. The marks are dropped, and only the first "=" divides name from
    // value: X="a;b=c" gives the name X and the value a;b=c.
    while (at < line.size() && line[at] == ';') {
        ++at;
        std::string name, value;
        bool named = false, quoted = false;
        while (at < line.size()) {
            const char c = line[at];
            if (c == '"') {
                quoted = !quoted;
            } else if (!quoted && (c == ';' || c == ':')) {
                break;
            } else if (!quoted && c == '=' && !named) {
                named = true;
            } else if (named) {
                value += c;
            } else {
                name += c;
            }
            ++at;
        }
        if (!named) {
            // 2.1 writes types and encodings without their names.
            value = name;
            const std::string u = upper(value);
            name = (u == "QUOTED-PRINTABLE" || u == "BASE64" || u == "8BIT" || u == "7BIT")
                       ? "ENCODING"
                       : "TYPE";
        }
        if (!name.empty() || !value.empty()) params.push_back({upper(name), value});
    }
    return at < line.size() && line[at] == ':' ? at : std::string_view::npos;
}

// Fills p from a logical line. Returns false when the line has no name or no colon that starts a
// value; p may be partly filled by then, so the caller has to drop it.
bool parse_property(std::string_view line, VcardProperty& p) {
    size_t at = 0;
    while (at < line.size() && line[at] != ';' && line[at] != ':') ++at;
    std::string_view name = line.substr(0, at);
    const size_t dot = name.find('.');
    if (dot != std::string_view::npos) {
        p.group = std::string(name.substr(0, dot));
        name = name.substr(dot + 1);
    }
    p.name = upper(name);
    const size_t colon =
        at < line.size() && line[at] == ':' ? at : parse_params(line, at, p.params);
    if (colon == std::string_view::npos || p.name.empty()) return false;
    p.value = std::string(line.substr(colon + 1));
    return true;
}

bool is_base64(std::string_view head) { return names_encoding(head, {"BASE64", "B"}); }
bool is_quoted_printable(std::string_view head) {
    return names_encoding(head, {"QUOTED-PRINTABLE"});
}

}  // namespace

std::string VcardProperty::param(std::string_view wanted) const {
    for (const VcardParam& p : params)
        if (p.name == wanted) return p.value;
    return {};
}

bool VcardProperty::has_type(std::string_view type) const {
    for (const VcardParam& p : params) {
        // A 4.0 PREF=1 is a parameter of its own and counts whatever its value is. A bare PREF of
        // 2.1 was stored by parse_params as a TYPE, so the loop below finds it.
        if (p.name == "PREF" && same_letters(type, "pref")) return true;
        if (p.name != "TYPE") continue;
        std::string_view values = p.value;
        while (!values.empty()) {
            const size_t comma = values.find(',');
            if (same_letters(values.substr(0, comma), type)) return true;
            if (comma == std::string_view::npos) break;
            values.remove_prefix(comma + 1);
        }
    }
    return false;
}

std::string Vcard::version() const {
    for (const VcardProperty& p : properties)
        if (p.name == "VERSION") return p.value;
    return {};
}

bool looks_like_vcard(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    size_t at = 0;
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
        ++at;
    return same_letters(text.substr(at, 11), "BEGIN:VCARD");
}

// on_card gets a reference to the one card object that this loop reuses. The next outermost BEGIN
// clears it, so a callback that wants to keep a card has to copy it, as parse_vcards does.
std::vector<SourceNote> for_each_vcard(std::string_view text,
                                       const std::function<void(const Vcard&)>& on_card) {
    // The byte order mark goes before LineReader is made, so that its offsets and the raw views
    // count from the same start. Left in place it would also keep the first BEGIN:VCARD from
    // matching.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<SourceNote> problems;
    LineReader lines(text);
    Vcard card;
    int depth = 0;           // cards open, a card inside a card counting
    bool version_21 = true;  // of the card being read, until VERSION says
    std::string logical;
    // A card inside a card, and the lines up to its end, belong to the
    // property before it: its lines then reach to here.
    const auto extend_last = [&](size_t end) {
        // With no property read yet there is nothing to extend, and the inner card's lines are
        // kept nowhere. Otherwise the view is rebuilt from its old start to the new end, which
        // takes in everything between.
        if (card.properties.empty()) return;
        std::string_view& raw = card.properties.back().raw;
        raw = text.substr(static_cast<size_t>(raw.data() - text.data()),
                          end - static_cast<size_t>(raw.data() - text.data()));
    };
    while (!lines.done()) {
        const size_t first_line = lines.number();
        const size_t raw_start = lines.start();
        logical.assign(lines.text());
        size_t raw_end = lines.end();
        lines.take();
        // Joins continuation lines. The colon is looked for again on each turn because the
        // parameters may be folded themselves, and the encoding is known only once the head is
        // complete. The soft break is tested before the leading blank, as the second case would
        // remove a blank that belongs to the value.
        while (!lines.done()) {
            const std::string_view next = lines.text();
            const size_t colon = value_colon(logical);
            const bool head_done = colon != std::string::npos;
            const std::string_view head = std::string_view(logical).substr(0, colon);
            if (head_done && logical.back() == '=' && is_quoted_printable(head)) {
                // A soft line break: the next line goes on as it is, a blank
                // at its start included.
                logical.pop_back();
                logical.append(next);
            } else if (!next.empty() && (next[0] == ' ' || next[0] == '\t')) {
                logical.append(next.substr(1));
            } else if (head_done && version_21 && !next.empty() &&
                       next.find(':') == std::string_view::npos && is_base64(head)) {
                // BASE64 has no colon in its alphabet, so a line with one is taken as the next
                // property and ends the value.
                logical.append(next);
            } else {
                break;
            }
            // Read before take() moves the reader on, so that raw covers this line with its line
            // end.
            raw_end = lines.end();
            lines.take();
        }

        const bool blank = logical.find_first_not_of(" \t") == std::string::npos;
        if (same_letters(logical, "BEGIN:VCARD")) {
            // Only an outermost BEGIN starts a new card. version_21 is set back as well, or the
            // VERSION of the card before would decide how this one's lines are joined.
            if (depth++ == 0) {
                card.properties.clear();
                card.begin_line = first_line;
                card.end_line = 0;
                version_21 = true;
            } else {
                extend_last(raw_end);
                if (depth == 2)
                    problems.push_back(
                        {first_line, "a vCard inside a card (an AGENT's), not stored as a card"});
            }
            continue;
        }
        // Stands before the test for END:VCARD, so that a stray END is noted as a line outside any
        // card and depth never falls below 0.
        if (depth == 0) {
            if (!blank) problems.push_back({first_line, "a line outside any card, left out"});
            continue;
        }
        if (same_letters(logical, "END:VCARD")) {
            if (--depth == 0) {
                card.end_line = first_line;
                on_card(card);
            } else {
                extend_last(raw_end);
            }
            continue;
        }
        // Lines of an inner card must not reach parse_property, which would add the inner card's
        // name or number to the outer one.
        if (depth > 1) {
            extend_last(raw_end);
            continue;
        }
        if (blank) continue;
        VcardProperty p;
        p.line = first_line;
        p.raw = text.substr(raw_start, raw_end - raw_start);
        if (!parse_property(logical, p)) {
            problems.push_back({first_line, "a line that is no property, left out"});
            continue;
        }
        // Acts on the lines that follow, so a BASE64 value standing before VERSION is still joined
        // by the 2.1 rule.
        if (p.name == "VERSION") version_21 = p.value == "2.1";
        card.properties.push_back(std::move(p));
    }
    if (depth > 0) on_card(card);  // the file ended first: end_line stays 0
    return problems;
}

VcardFile parse_vcards(std::string_view text) {
    VcardFile file;
    file.problems = for_each_vcard(text, [&](const Vcard& card) { file.cards.push_back(card); });
    return file;
}

std::string value_utf8(const VcardProperty& property, const std::string& file_encoding,
                       size_t* unreadable) {
    // The encoding is undone first, because the character set describes the bytes inside it. Its
    // name is put in upper case here since parse_params keeps the case of values.
    const std::string encoding = upper(property.param("ENCODING"));
    std::string bytes;
    if (encoding == "QUOTED-PRINTABLE") bytes = quoted_printable_decode(property.value);
    else if (encoding == "BASE64" || encoding == "B") bytes = base64_decode(property.value);
    else bytes = property.value;

    std::string charset = property.param("CHARSET");
    // The bytes of a UTF-8 file as they stand are UTF-8.
    if (charset.empty() && encoding.empty() && file_encoding == utf8_encoding) {
        if (unreadable != nullptr) *unreadable = 0;
        return bytes;
    }
    if (charset.empty()) {
        // Bytes that are well-formed UTF-8 are taken as such even in a file of another encoding.
        // Others go by the file's encoding, or by detection when the file counts as UTF-8.
        if (book::is_utf8(bytes)) {
            if (unreadable != nullptr) *unreadable = 0;
            return bytes;
        }
        charset = file_encoding != utf8_encoding ? file_encoding : detect_encoding(bytes);
    }
    std::optional<DecodedText> decoded = decode_text(bytes, iconv_name(charset));
    // When the first attempt gives no result, the second ignores the name and goes by the bytes
    // alone. If that gives nothing either, the returned text is empty.
    if (!decoded) decoded = decode_text(bytes, detect_encoding(bytes));
    if (unreadable != nullptr) *unreadable = decoded ? decoded->replaced : 0;
    return decoded ? std::move(decoded->utf8) : std::string();
}

std::string unescape_text(std::string_view text, bool v21) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[i + 1];
        // Only the backslash is put out here; the character after it is read on the next turn as
        // ordinary text. So \n stays two characters in 2.1 and becomes a line end otherwise.
        if (v21 && next != ';' && next != '\\') {
            out += '\\';
        } else if (next == 'n' || next == 'N') {
            out += '\n';
            ++i;
        } else if (next == '\\' || next == ',' || next == ';' || next == ':') {
            out += next;
            ++i;
        } else {
            out += '\\';
        }
    }
    return out;
}

// Splits before unescaping, since an escaped semicolon could no longer be told from a separator
// afterwards. There is always at least one part: empty text gives one empty string, and "a;;"
// gives three parts.
std::vector<std::string> split_structured(std::string_view text, bool v21) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() &&
            (!v21 || text[i + 1] == ';' || text[i + 1] == '\\')) {
            ++i;
        } else if (text[i] == ';') {
            parts.push_back(unescape_text(text.substr(start, i - start), v21));
            start = i + 1;
        }
    }
    parts.push_back(unescape_text(text.substr(start), v21));
    return parts;
}

// --- writing -----------------------------------------------------------------

std::string escape_text(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case ',': out += "\\,"; break;
        case ';': out += "\\;"; break;
        case '\n': out += "\\n"; break;
        // Dropped so that CR LF becomes a single \n; a CR on its own leaves nothing.
        case '\r': break;
        default: out += c;
        }
    }
    return out;
}

// Adds to text_ without clearing it, so one writer can hold several cards one after another.
void VcardWriter::begin() {
    text_ += "BEGIN:VCARD\r\n";
    text_ += version_ == VcardVersion::v21   ? "VERSION:2.1\r\n"
             : version_ == VcardVersion::v30 ? "VERSION:3.0\r\n"
                                             : "VERSION:4.0\r\n";
}

void VcardWriter::end() { text_ += "END:VCARD\r\n"; }

// The value must have its line ends escaped already, as a bare one would be copied into the
// output. 160 ASCII bytes come out as pieces of 75, 74 and 11.
void VcardWriter::folded(std::string_view line) {
    constexpr size_t max_line = 75;
    size_t limit = max_line;
    while (line.size() > limit) {
        // line[cut] is the first byte of the next piece; while it is a UTF-8 continuation byte the
        // cut moves back to the start of that character. Stopping at 1 makes every turn use up at
        // least one byte, even when the input is no UTF-8.
        size_t cut = limit;
        while (cut > 1 && (static_cast<uint8_t>(line[cut]) & 0xC0) == 0x80) --cut;
        text_.append(line.substr(0, cut));
        text_ += "\r\n ";
        line.remove_prefix(cut);
        // The blank that starts a continued line counts towards its 75 bytes.
        limit = max_line - 1;
    }
    text_.append(line);
    text_ += "\r\n";
}

void VcardWriter::property(std::string_view head, std::string_view value) {
    if (version_ != VcardVersion::v21) {
        std::string line(head);
        line += ':';
        line += value;
        folded(line);
        return;
    }
    // An ASCII value with a line end or "=" is not plain but still ascii: it is written as
    // quoted-printable without a CHARSET.
    bool plain = true, ascii = true;
    for (const char c : value) {
        const auto b = static_cast<uint8_t>(c);
        if (b >= 0x80) ascii = false;
        if (b >= 0x80 || b < 0x20 || c == '=') plain = false;
    }
    // A plain 2.1 line goes out in one piece, however long it is.
    if (plain) {
        std::string line(head);
        line += ':';
        line += value;
        text_ += line + "\r\n";
        return;
    }
    std::string line(head);
    std::string bytes(value);
    if (!ascii) {
        std::string charset = charset_21_;
        if (charset_21_ != utf8_encoding) {
            bytes = encode_text(value, iconv_name(charset_21_));
            // Text beyond GB2312 is named GBK, so that a GB2312 reader is not
            // told it can read it.
            if (charset == "GB2312" &&
                !gbk::all_gb2312(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
                charset = "GBK";
        }
        line += ";CHARSET=" + charset;
    }
    line += ";ENCODING=QUOTED-PRINTABLE:";
    // Soft line breaks keep every line within 76 characters, the "=" included.
    constexpr size_t max_line = 76;
    static const char hex[] = "0123456789ABCDEF";
    // The head shares the first line with the value. If it fills that line already, the first
    // piece brings a soft break at once.
    size_t column = line.size();
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        // One piece is never divided between lines, which keeps an escape, or the pair for a line
        // end, whole.
        std::string piece;
        if (b == '\n') {
            piece = "=0D=0A";
        } else if (b == '\r') {
            continue;
        } else if (b >= 0x80 || b < 0x20 || b == '=' ||
                   (b == ' ' &&
                    (i + 1 == bytes.size() || column == 0 || column + 1 > max_line - 1))) {
            // A blank that would end or begin a line is encoded, so that no
            // reader takes it away or for a folded line.
            piece = {'=', hex[b >> 4], hex[b & 0xF]};
        } else {
            piece = static_cast<char>(b);
        }
        // One column stays free for the "=" of a soft break. At column 73 an escape such as "=E4"
        // would reach 76, over the 75 allowed, so the break comes first and the escape opens the
        // next line.
        if (column + piece.size() > max_line - 1) {
            line += "=\r\n";
            column = 0;
        }
        line += piece;
        column += piece.size();
    }
    text_ += line + "\r\n";
}

}  // namespace exchange
