/*
 * Finds who sent a mail message and turns the sender's name into UTF-8. mail_sender gathers the
 * From header with its continuation lines, cuts it down to the first address and splits that into
 * address and name. Only then does decode_header_text decode the name, so a comma or angle inside
 * an encoded word cannot cut the address. decode_header_text walks the text once, tries
 * encoded_word at each position and leaves the bytes between words to raw_text. Nothing is kept
 * from one call to the next.
 */
#include "cli/mail_sender.h"

#include "exchange/encoding.h"
#include "platform/key_decode.h"

namespace cli {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The result is a view into the caller's text and must not outlive it; text of blanks only gives
// an empty view.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Changes ASCII letters only, whatever the locale, so the bytes of Chinese text pass unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Bytes from outside a header's encoded words.
std::string raw_text(std::string_view bytes) {
    if (bytes.empty()) return {};
    const std::optional<exchange::DecodedText> utf8 =
        exchange::decode_text(bytes, exchange::utf8_encoding);
    // UTF-8 counts only if not one byte had to be replaced. It is tried first because its strict
    // form seldom fits GB text by chance, while UTF-8 bytes often pass as GB characters.
    if (utf8 && utf8->replaced == 0) return utf8->utf8;
    const std::optional<exchange::DecodedText> gb =
        exchange::decode_text(bytes, exchange::gb_encoding);
    return gb ? gb->utf8 : std::string(bytes);
}

// The text of one encoded word =?charset?B|Q?text?= starting at `at`, moving
// `at` past it; nullopt (and `at` as it was) when there is none there.
std::optional<std::string> encoded_word(std::string_view text, size_t& at) {
    if (text.substr(at, 2) != "=?") return std::nullopt;
    const size_t charset_end = text.find('?', at + 2);
    if (charset_end == std::string_view::npos || charset_end + 2 >= text.size() ||
        text[charset_end + 2] != '?')
        return std::nullopt;
    const char kind = lower(text[charset_end + 1]);
    // The search starts behind the ? that follows the kind. In =?UTF-8?Q?=41?= that ? and the = of
    // =41 would otherwise be taken for the closing ?=.
    const size_t end = text.find("?=", charset_end + 3);
    if (end == std::string_view::npos || (kind != 'b' && kind != 'q')) return std::nullopt;
    std::string_view charset = text.substr(at + 2, charset_end - at - 2);
    // UTF-8*en becomes UTF-8; without a * find gives npos and the charset stays whole.
    charset = charset.substr(0, charset.find('*'));  // a language after the charset
    const std::string_view payload = text.substr(charset_end + 3, end - charset_end - 3);
    std::string bytes;
    if (kind == 'b') {
        // Puts back padding that was left out: 6 characters get two =, a multiple of 4 gets none.
        std::string base64(payload);
        while (base64.size() % 4 != 0) base64.push_back('=');
        const std::optional<std::string> decoded = pc::base64_decode(base64);
        if (!decoded) return std::nullopt;
        bytes = *decoded;
    } else {
        for (size_t i = 0; i < payload.size(); ++i) {
            if (payload[i] == '_') {
                bytes.push_back(' ');
            } else if (payload[i] == '=' && i + 2 < payload.size() &&
                       hex_digit(payload[i + 1]) >= 0 && hex_digit(payload[i + 2]) >= 0) {
                // =41 becomes 4 * 16 + 1 = 65, an A. An = without two hex digits behind it is kept
                // as a plain character.
                bytes.push_back(
                    static_cast<char>(hex_digit(payload[i + 1]) * 16 + hex_digit(payload[i + 2])));
                i += 2;
            } else {
                bytes.push_back(payload[i]);
            }
        }
    }
    const std::optional<exchange::DecodedText> utf8 =
        exchange::decode_text(bytes, exchange::iconv_name(charset));
    if (!utf8) return std::nullopt;
    // at moves only here, so after any failure above the caller still stands at the =? and takes
    // it as raw text.
    at = end + 2;
    return utf8->utf8;
}

}  // namespace

std::string decode_header_text(std::string_view text) {
    // raw holds bytes outside encoded words, blanks the white space not yet known to count; at
    // most one of them is filled between rounds. Raw bytes are decoded as a run, since a multibyte
    // character cannot be converted byte by byte.
    std::string out, raw, blanks;
    bool after_word = false;  // the last thing was an encoded word
    for (size_t at = 0; at < text.size();) {
        size_t next = at;
        if (std::optional<std::string> word = encoded_word(text, next)) {
            out += raw_text(raw);
            raw.clear();
            // Blanks between two encoded words are no part of the text.
            if (!after_word) out += blanks;
            blanks.clear();
            out += *word;
            after_word = true;
            at = next;
            continue;
        }
        if (blank(text[at])) {
            // After raw text a blank belongs to that text. Otherwise it waits: before another word
            // it is dropped, before raw text it is put in front of it, and after_word stays as it
            // was.
            if (raw.empty()) blanks.push_back(text[at] == '\t' ? ' ' : text[at]);
            else raw.push_back(text[at]);
        } else {
            if (!blanks.empty()) {
                raw.insert(0, blanks);
                blanks.clear();
            }
            raw.push_back(text[at]);
            after_word = false;
        }
        ++at;
    }
    out += blanks + raw_text(raw);
    return out;
}

std::optional<MailSender> mail_sender(std::string_view message) {
    // The head ends at the first empty line; a line starting with a blank
    // continues the one before.
    std::string from;
    bool in_from = false;
    size_t at = 0;
    // An mbox separator line has no colon after From and is no header, so it is stepped over
    // whole.
    if (message.starts_with("From "))
        at = message.find('\n') == std::string_view::npos ? message.size() : message.find('\n') + 1;
    while (at < message.size()) {
        size_t end = message.find('\n', at);
        if (end == std::string_view::npos) end = message.size();
        std::string_view line = message.substr(at, end - at);
        if (line.ends_with('\r')) line.remove_suffix(1);
        // One past the size when the last line has no line end; the loop then stops.
        at = end + 1;
        if (line.empty()) break;
        if (blank(line.front())) {
            if (in_from) from += " " + std::string(trimmed(line));
            continue;
        }
        // A From header without a value leaves from empty, so the search goes on to a later one.
        if (!from.empty()) break;  // the first From header only
        in_from = line.size() >= 5 && lower(line[0]) == 'f' && lower(line[1]) == 'r' &&
                  lower(line[2]) == 'o' && lower(line[3]) == 'm' && line[4] == ':';
        if (in_from) from = std::string(trimmed(line.substr(5)));
    }
    if (from.empty()) return std::nullopt;

    // The first of the addresses: up to a comma outside quotes, angles and
    // brackets. A group ("Team: a@example.com, b@example.com;") has its name
    // before a colon, which is no person's: its first member is the sender.
    bool quoted = false, group = false;
    int angle = 0, comment = 0;
    for (size_t i = 0; i < from.size(); ++i) {
        const char c = from[i];
        const bool outside = !quoted && angle == 0 && comment == 0;
        // Skips the escaped character, so \" does not end the quotes.
        if (c == '\\' && quoted) ++i;
        else if (c == '"') quoted = !quoted;
        else if (!quoted && c == '<') ++angle;
        else if (!quoted && c == '>') angle = std::max(0, angle - 1);
        else if (!quoted && c == '(') ++comment;
        else if (!quoted && c == ')') comment = std::max(0, comment - 1);
        else if (outside && c == ':' && !group) {
            group = true;
            from.erase(0, i + 1);
            // The loop's ++i wraps this to 0, and the shortened text is read from its start. group
            // stays true, so this happens once at most.
            i = static_cast<size_t>(-1);
        } else if (outside && (c == ',' || (group && c == ';'))) {
            // Once "Team:" is cut off, the example above ends at the comma at index 14. "Team:;"
            // leaves nothing, and the address check at the end gives nullopt.
            from.resize(i);
            break;
        }
    }
    from = std::string(trimmed(from));
    MailSender sender;
    std::string name;
    const size_t open = from.rfind('<');
    const size_t close = open == std::string::npos ? std::string::npos : from.find('>', open);
    if (open != std::string::npos && close != std::string::npos) {
        sender.address =
            std::string(trimmed(std::string_view(from).substr(open + 1, close - open - 1)));
        name = std::string(trimmed(std::string_view(from).substr(0, open)));
    } else if (const size_t paren = from.find('('); paren != std::string::npos) {
        sender.address = std::string(trimmed(std::string_view(from).substr(0, paren)));
        const size_t end = from.rfind(')');
        name = from.substr(
            paren + 1, (end == std::string::npos || end < paren ? from.size() : end) - paren - 1);
    } else {
        sender.address = std::string(trimmed(from));
    }
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
        std::string plain;
        for (size_t i = 1; i + 1 < name.size(); ++i) {
            // The bound keeps a backslash right before the closing quote as a character, so the
            // quote itself is never copied.
            if (name[i] == '\\' && i + 2 < name.size()) ++i;
            plain.push_back(name[i]);
        }
        name = plain;
    }
    sender.name = std::string(trimmed(decode_header_text(name)));
    if (sender.address.empty() || sender.address.find('@') == std::string::npos)
        return std::nullopt;
    return sender;
}

}  // namespace cli
