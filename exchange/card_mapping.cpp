/*
 * Turns card values into the name, address and note parts that exchange formats hold, and such
 * parts back into card values. Going out, a name is split in two and three address or note lines
 * become one text. Coming in, parts are joined without the empty ones, a text is cut into three
 * lines, and the setters store the lines. The public functions share no state, and apart from the
 * two setters they leave their arguments unchanged.
 */
#include "exchange/card_mapping.h"

#include "exchange/unicode.h"

namespace exchange {
namespace {

using book::Field;

const std::string& value(const CardValues& values, Field f) {
    return values[static_cast<size_t>(f)];
}

bool is_han(char32_t c) {
    return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}

bool has_han(std::string_view text) {
    // next_utf8 moves at forward itself, so the loop has no step of its own.
    for (size_t at = 0; at < text.size();)
        if (is_han(next_utf8(text, at))) return true;
    return false;
}

// Surnames of two characters that Chinese names commonly have.
constexpr const char8_t* compound_surnames[] = {
    u8"欧阳", u8"司马", u8"诸葛", u8"上官", u8"东方", u8"皇甫", u8"尉迟", u8"公孙", u8"慕容",
    u8"令狐", u8"长孙", u8"宇文", u8"司徒", u8"夏侯", u8"轩辕", u8"端木", u8"独孤", u8"南宫",
    u8"西门", u8"万俟", u8"闻人", u8"澹台", u8"呼延", u8"歐陽", u8"司馬", u8"諸葛", u8"長孫",
};

std::string_view trim_lines_at_end(std::string_view text) {
    while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    return text;
}

// Empty lines before a filled one stay, so that each line keeps its place: "a", "", "c" gives
// "a\n\nc", while "a", "", "" gives "a".
std::string three_lines(std::string_view a, std::string_view b, std::string_view c) {
    std::string text(a);
    text += '\n';
    text += b;
    text += '\n';
    text += c;
    return std::string(trim_lines_at_end(text));
}

}  // namespace

std::string join_words(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts) {
        if (p.empty()) continue;
        if (!out.empty()) out += ' ';
        out += p;
    }
    return out;
}

NameParts split_name(std::string_view name) {
    NameParts parts;
    size_t at = 0;
    // The end of the leading run of Chinese characters, blanks between them taken in.
    size_t han_end = 0;
    // han_end stays behind the last Chinese character, so blanks after the run are not taken in.
    // For 张 三 it goes from 3 to 7 bytes. Blanks are skipped only once a run has begun; a name with
    // a leading blank is therefore split as words.
    while (at < name.size()) {
        size_t next = at;
        while (next < name.size() && name[next] == ' ' && han_end > 0) ++next;
        if (next == name.size() || !is_han(next_utf8(name, next))) break;
        at = han_end = next;
    }
    if (han_end > 0) {
        const std::string_view han = name.substr(0, han_end);
        size_t family_end = 0;
        next_utf8(han, family_end);
        // A compound surname counts only when something follows it in the run: 欧阳修 gives 欧阳 and 修,
        // but 欧阳 alone gives 欧 and 阳.
        for (const char8_t* compound : compound_surnames) {
            const std::string_view surname(reinterpret_cast<const char*>(compound));
            if (han.starts_with(surname) && han.size() > surname.size())
                family_end = surname.size();
        }
        std::string_view given = han.substr(family_end);
        while (!given.empty() && given.front() == ' ') given.remove_prefix(1);
        parts.family = std::string(han.substr(0, family_end));
        parts.given = std::string(given);
        return parts;
    }
    // Words: the last one is the family name, unless a comma puts it first
    // ("Wong, Alice").
    std::string_view rest = name;
    while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    // Both sides must hold text. "Wong," has nothing after the comma and falls through to the
    // split by words, where it is a single word.
    if (const size_t comma = rest.find(','); comma != std::string_view::npos && comma > 0) {
        std::string_view family = rest.substr(0, comma), given = rest.substr(comma + 1);
        while (!family.empty() && family.back() == ' ') family.remove_suffix(1);
        while (!given.empty() && given.front() == ' ') given.remove_prefix(1);
        if (!family.empty() && !given.empty()) {
            parts.family = std::string(family);
            parts.given = std::string(given);
            return parts;
        }
    }
    // The ends are trimmed already, so a word follows this blank: "Mary Ann Lee" gives "Lee" and
    // "Mary Ann". A single word becomes the family name.
    const size_t blank = rest.rfind(' ');
    if (blank == std::string_view::npos) {
        parts.family = std::string(rest);
        return parts;
    }
    parts.family = std::string(rest.substr(blank + 1));
    std::string_view given = rest.substr(0, blank);
    while (!given.empty() && given.back() == ' ') given.remove_suffix(1);
    parts.given = std::string(given);
    return parts;
}

std::string join_name(std::string_view family, std::string_view given) {
    // One Chinese character in either part is enough to put the family name first without a blank.
    if (has_han(family) || has_han(given)) return std::string(family) + std::string(given);
    return join_words({given, family});
}

// The second line goes whole into locality, with region and postal code left empty, so
// address_lines gives back the same three lines.
AddressParts address_parts(const CardValues& values) {
    AddressParts parts;
    parts.street = value(values, Field::address1);
    parts.locality = value(values, Field::address2);
    parts.country = value(values, Field::address3);
    return parts;
}

std::array<std::string, 3> address_lines(const AddressParts& p) {
    return {join_words({p.po_box, p.extended, p.street}),
            join_words({p.locality, p.region, p.postal_code}), p.country};
}

std::string address_label(const CardValues& values) {
    return three_lines(value(values, Field::address1), value(values, Field::address2),
                       value(values, Field::address3));
}

std::string joined_notes(const CardValues& values) {
    return three_lines(value(values, Field::note1), value(values, Field::note2),
                       value(values, Field::note3));
}

std::array<std::string, 3> split_lines(std::string_view text) {
    std::array<std::string, 3> lines;
    size_t line = 0;
    // The <= lets an empty text, or one ending in a line end, yield a last empty piece; at then
    // becomes size + 1 and ends the loop.
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view piece = text.substr(at, end - at);
        if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
        if (line < 3) {
            lines[line] = std::string(piece);
        } else if (!piece.empty()) {
            // "a\nb\nc\nd" ends with "c d" as its third line.
            lines[2] = join_words({lines[2], piece});
        }
        ++line;
        at = end + 1;
    }
    return lines;
}

void set_address_lines(CardValues& values, const std::array<std::string, 3>& lines) {
    values[static_cast<size_t>(Field::address1)] = lines[0];
    values[static_cast<size_t>(Field::address2)] = lines[1];
    values[static_cast<size_t>(Field::address3)] = lines[2];
}

// All three fields are overwritten, so an empty line clears what the field held.
void set_note_lines(CardValues& values, const std::array<std::string, 3>& lines) {
    values[static_cast<size_t>(Field::note1)] = lines[0];
    values[static_cast<size_t>(Field::note2)] = lines[1];
    values[static_cast<size_t>(Field::note3)] = lines[2];
}

}  // namespace exchange
