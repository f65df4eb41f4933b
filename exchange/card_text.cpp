#include "exchange/card_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "exchange/gbk_unihan.h"
#include "exchange/unicode.h"

namespace exchange {
namespace {

using book::Field;

constexpr const char* field_labels[book::card_field_count] = {
    "name",      "company", "address 1", "address 2", "address 3", "e-mail",
    "telephone", "fax",     "note 1",    "note 2",    "note 3",
};

std::vector<char32_t> characters(std::string_view utf8) {
    std::vector<char32_t> out;
    // The byte count is an upper limit for the number of characters, so the vector does not grow
    // again.
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) out.push_back(next_utf8(utf8, at));
    return out;
}

std::string one_character(char32_t c) {
    std::string s;
    append_utf8(s, c);
    return s;
}

// Two texts with a blank between them (none when one is empty).
std::string join_utf8(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + " " + b;
}

std::string code_point(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

bool in_standard_list(char32_t c) {
    return std::binary_search(unihan::standard_characters,
                              unihan::standard_characters + unihan::standard_character_count, c);
}

const char* repertoire_name(gbk::Repertoire r) {
    return r == gbk::Repertoire::gbk ? "GBK" : "GB2312";
}

// The plain form of a Latin letter with a mark (É -> E, ß -> ss, Æ -> AE),
// empty for another character.
std::string plain_form(char32_t c) {
    const auto* begin = unihan::plain_letters;
    const auto* end = begin + unihan::plain_letter_count;
    const auto* found = std::lower_bound(
        begin, end, c, [](const unihan::PlainLetter& p, char32_t x) { return p.letter < x; });
    return found != end && found->letter == c ? found->plain : std::string();
}

// The full-width quotation mark the card file keeps for an ASCII one.
constexpr uint16_t full_width_quotation = 0xA3A2;

}  // namespace

gbk::Repertoire repertoire_setting() {
    const char* value = std::getenv("HXPC_TEXT");
    return gbk::parse_repertoire(value != nullptr ? value : "").value_or(gbk::Repertoire::gbk);
}

const char* field_label(book::Field field) { return field_labels[static_cast<size_t>(field)]; }

CardValues card_values(const book::CardFields& card, size_t* bad) {
    CardValues values;
    size_t total = 0;
    for (int f = 0; f < book::card_field_count; ++f) {
        // Starts from zero for each field, so that total adds up the fields' own counts.
        size_t field_bad = 0;
        values[static_cast<size_t>(f)] = card_text_to_utf8(card.text[f], &field_bad);
        total += field_bad;
    }
    if (bad != nullptr) *bad = total;
    return values;
}

std::string CardTextConverter::to_gb(std::string_view utf8, std::vector<std::string>& notes) {
    const std::vector<char32_t> text = characters(utf8);
    // The code of each character: below 100h an ASCII byte, 0 for none yet,
    // FFFFh for nothing at all.
    std::vector<uint16_t> codes(text.size(), 0);
    std::vector<size_t> missing;  // what GB2312 lacks and the standard list does not keep
    bool quotation = false;
    size_t zeros = 0;
    const auto gb2312 = [](uint16_t code) {
        return gbk::is_gb2312(static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code));
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c < 0x80) {
            codes[i] = c == 0                    ? 0xFFFF
                       : (c < 0x20 || c == 0x7F) ? uint16_t{' '}
                                                 : static_cast<uint16_t>(c);
            zeros += c == 0;
            if (c == '"') {
                codes[i] = full_width_quotation;
                quotation = true;
            }
        } else if (const uint16_t code = unicode_to_gbk(c, repertoire_)) {
            codes[i] = code;
            // Beyond GB2312, only a character of the standard list is sure to
            // be no traditional form: the others may have a simplified one.
            if (!gb2312(code) && !in_standard_list(c)) missing.push_back(i);
        } else {
            missing.push_back(i);
        }
    }
    if (zeros > 0)
        notes.push_back("left out: " + std::to_string(zeros) +
                        (zeros == 1 ? " NUL byte" : " NUL bytes"));
    if (quotation) notes.push_back("\" stored as \xEF\xBC\x82 (the card file's quotation mark)");

    std::string simplified;  // "張→张 衞→卫"
    const auto take = [&](size_t i, char32_t c) {
        const uint16_t code = unicode_to_gbk(c, repertoire_);
        if (code == 0) return false;
        codes[i] = code;
        if (!simplified.empty()) simplified += ", ";
        simplified += one_character(text[i]) + "\xE2\x86\x92" + one_character(c);  // →
        return true;
    };
    // OpenCC is given the characters again as well-formed UTF-8, a NUL as a
    // blank, so that it meets nothing it could misread.
    std::string clean;
    if (!missing.empty())
        for (const char32_t c : text) append_utf8(clean, c == 0 ? U' ' : c);
    for (size_t which = 0; which < Simplifier::configs.size() && !missing.empty(); ++which) {
        // Whole text first, where the conversion keeps one character for one.
        const std::vector<char32_t> whole = characters(simplifier_.convert(clean, which));
        std::vector<size_t> left;
        for (const size_t i : missing) {
            if (whole.size() == text.size() && whole[i] != text[i] && take(i, whole[i])) continue;
            const std::vector<char32_t> alone =
                characters(simplifier_.convert(one_character(text[i]), which));
            if (alone.size() == 1 && alone[0] != text[i] && take(i, alone[0])) continue;
            left.push_back(i);
        }
        missing = std::move(left);
    }
    if (!simplified.empty()) notes.push_back("traditional forms made simplified: " + simplified);

    std::map<size_t, std::string> plain;  // letters stored in their plain form
    std::string plain_note, dropped;
    size_t unreadable = 0;
    for (const size_t i : missing) {
        if (codes[i] != 0) continue;  // a GBK character without a simplified form: kept
        if (text[i] == replacement_character) {
            ++unreadable;
            continue;
        }
        if (std::string p = plain_form(text[i]); !p.empty()) {
            if (!plain_note.empty()) plain_note += ", ";
            plain_note += one_character(text[i]) + "\xE2\x86\x92" + p;
            plain[i] = std::move(p);
            continue;
        }
        if (!dropped.empty()) dropped += ", ";
        dropped += one_character(text[i]) + " " + code_point(text[i]);
    }
    if (!plain_note.empty())
        notes.push_back(std::string("letters ") + repertoire_name(repertoire_) +
                        " lacks stored plain: " + plain_note);
    if (!dropped.empty())
        notes.push_back(std::string("left out, ") + repertoire_name(repertoire_) +
                        " has no such character: " + dropped);
    if (unreadable > 0)
        notes.push_back("left out: " + std::to_string(unreadable) +
                        " bytes that were no text in the file's encoding");

    std::string gb;
    gb.reserve(text.size() * 2);
    for (size_t i = 0; i < codes.size(); ++i) {
        const uint16_t code = codes[i];
        if (code == 0) {
            if (const auto p = plain.find(i); p != plain.end()) gb += p->second;
            continue;
        }
        if (code == 0xFFFF) continue;
        if (code < 0x100) {
            gb += static_cast<char>(code);
        } else {
            gb += static_cast<char>(code >> 8);
            gb += static_cast<char>(code & 0xFF);
        }
    }
    return gb;
}

book::CardFields CardTextConverter::to_card(const CardValues& values,
                                            std::vector<FieldNote>& notes) {
    book::CardFields card = book::blank_card();
    std::vector<std::string> texts[book::card_field_count];
    std::string gb[book::card_field_count];
    for (int f = 0; f < book::card_field_count; ++f)
        gb[f] = to_gb(values[static_cast<size_t>(f)], texts[f]);

    // The note lines are one text over three lines: a line longer than a
    // field goes on in the next, the lines after it moving down.
    constexpr int first_note = static_cast<int>(Field::note1);
    const bool notes_fit = gb[first_note].size() <= book::field_max_bytes &&
                           gb[first_note + 1].size() <= book::field_max_bytes &&
                           gb[first_note + 2].size() <= book::field_max_bytes;
    std::vector<std::string> pieces;
    for (int f = first_note; f < first_note + 3 && !notes_fit; ++f) {
        std::string_view line = gb[f];
        do {
            const size_t fits = gbk::fit(line, book::field_max_bytes);
            pieces.emplace_back(line.substr(0, fits));
            line.remove_prefix(fits);
        } while (!line.empty());
    }
    if (pieces.size() > 3) {
        // Pieces of empty lines at the end take no line of their own.
        while (pieces.size() > 3 && pieces.back().empty()) pieces.pop_back();
        std::string lost;
        for (size_t k = 3; k < pieces.size(); ++k)
            lost = join_utf8(lost, card_text_to_utf8(pieces[k]));
        if (!lost.empty())
            texts[first_note + 2].push_back("more than the three note lines hold, left out: \"" +
                                            lost + "\"");
        pieces.resize(3);
    }
    for (int k = 0; k < 3 && !notes_fit; ++k) gb[first_note + k] = pieces[static_cast<size_t>(k)];

    for (int f = 0; f < book::card_field_count; ++f) {
        const auto field = static_cast<Field>(f);
        // Cut here, by the one walk over GBK text, so that the field takes what fits.
        const size_t kept = gb[f].size() <= book::field_max_bytes
                                ? gb[f].size()
                                : gbk::fit(gb[f], book::field_max_bytes);
        book::set_field(card, field, std::string_view(gb[f]).substr(0, kept));
        if (kept < gb[f].size())
            texts[f].push_back("cut at 50 bytes, left out: \"" +
                               card_text_to_utf8(gb[f].substr(kept)) + "\"");
        for (std::string& text : texts[f]) notes.push_back({field, std::move(text)});
    }
    return card;
}

}  // namespace exchange
