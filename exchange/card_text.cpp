/*
 * Converts card text between GB2312 and UTF-8 and reports what changed on the way in. to_card runs
 * each field through to_gb, stores the result and adds a note when it did not fit. Inside to_gb
 * the text is a row of code points with a parallel row of GB2312 codes; gaps are filled by
 * simplification, and the bytes are written last. Both rows keep the same indexes throughout,
 * which is what lets a converted character be put in its place.
 */
#include "exchange/card_text.h"

#include <cstdio>
#include <cstring>

#include "exchange/unicode.h"

namespace exchange {
namespace {

// Indexed by book::Field, so the order here must follow that enumeration.
constexpr const char* field_labels[book::card_field_count] = {
    "name",    "company", "address 1", "address 2", "address 3", "e-mail",
    "telephone", "fax",   "note 1",    "note 2",    "note 3",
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

std::string code_point(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

}  // namespace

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
    // The GB2312 code of each character: below 100h an ASCII byte, 0 for none yet.
    std::vector<uint16_t> codes(text.size(), 0);
    std::vector<size_t> missing;
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c < 0x80) {
            // 0xFFFF marks a NUL as dealt with: it is dropped on writing, yet does not enter
            // missing and so causes no note.
            codes[i] = c == 0 ? 0xFFFF : (c < 0x20 || c == 0x7F) ? uint16_t{' '} : static_cast<uint16_t>(c);
        } else if (const uint16_t gb = unicode_to_gb(c)) {
            codes[i] = gb;
        } else {
            missing.push_back(i);
        }
    }

    std::string simplified;  // "張→张 衞→卫"
    // Accepts a replacement only if GB2312 has it. On refusal nothing is changed, and the
    // character stays open for the next attempt.
    const auto take = [&](size_t i, char32_t c) {
        const uint16_t gb = unicode_to_gb(c);
        if (gb == 0) return false;
        codes[i] = gb;
        if (!simplified.empty()) simplified += ", ";
        simplified += one_character(text[i]) + "\xE2\x86\x92" + one_character(c);  // →
        return true;
    };
    // OpenCC is given the characters again as well-formed UTF-8, a NUL as a
    // blank, so that it meets nothing it could misread.
    std::string clean;
    if (!missing.empty())
        for (const char32_t c : text) append_utf8(clean, c == 0 ? U' ' : c);
    // Each configuration sees only what the earlier ones left unsolved, so their order decides
    // which replacement wins.
    for (size_t which = 0; which < Simplifier::configs.size() && !missing.empty(); ++which) {
        // Whole text first, where the conversion keeps one character for one.
        const std::vector<char32_t> whole = characters(simplifier_.convert(clean, which));
        std::vector<size_t> left;
        for (const size_t i : missing) {
            // Equal lengths are required because whole[i] must stand for text[i]. If a phrase
            // changed the count, the indexes would no longer match, and characters are converted
            // one at a time instead.
            if (whole.size() == text.size() && whole[i] != text[i] && take(i, whole[i])) continue;
            const std::vector<char32_t> alone = characters(simplifier_.convert(one_character(text[i]), which));
            if (alone.size() == 1 && alone[0] != text[i] && take(i, alone[0])) continue;
            left.push_back(i);
        }
        missing = std::move(left);
    }
    if (!simplified.empty()) notes.push_back("traditional forms made simplified: " + simplified);

    if (!missing.empty()) {
        std::string dropped;
        size_t unreadable = 0;
        for (const size_t i : missing) {
            // U+FFFD stands for input that was already unreadable. It is counted, since listing
            // the mark itself would tell the user nothing.
            if (text[i] == replacement_character) {
                ++unreadable;
                continue;
            }
            if (!dropped.empty()) dropped += ", ";
            dropped += one_character(text[i]) + " " + code_point(text[i]);
        }
        if (!dropped.empty()) notes.push_back("left out, GB2312 has no such character: " + dropped);
        if (unreadable > 0)
            notes.push_back("left out: " + std::to_string(unreadable) +
                            " bytes that were no text in the file's encoding");
    }

    std::string gb;
    gb.reserve(text.size() * 2);
    for (const uint16_t code : codes) {
        // A code still 0 belongs to a character that found no replacement and has been named in a
        // note above.
        if (code == 0 || code == 0xFFFF) continue;
        if (code < 0x100) {
            gb += static_cast<char>(code);
        } else {
            // High byte first: a code of 0xD5C5 is written as D5, then C5.
            gb += static_cast<char>(code >> 8);
            gb += static_cast<char>(code & 0xFF);
        }
    }
    return gb;
}

book::CardFields CardTextConverter::to_card(const CardValues& values, std::vector<FieldNote>& notes) {
    book::CardFields card = book::blank_card();
    for (int f = 0; f < book::card_field_count; ++f) {
        const auto field = static_cast<book::Field>(f);
        std::vector<std::string> texts;
        const std::string gb = to_gb(values[static_cast<size_t>(f)], texts);
        book::set_field(card, field, gb);
        // to_gb writes no NUL, so the length of the stored text tells how much set_field took.
        const size_t kept = std::strlen(card.field(field));
        // The rest begins on a character boundary, so it can be turned back into UTF-8 and shown.
        // A text that fits exactly gives no note.
        if (kept < gb.size())
            texts.push_back("cut at 50 bytes, left out: \"" + card_text_to_utf8(gb.substr(kept)) + "\"");
        for (std::string& text : texts) notes.push_back({field, std::move(text)});
    }
    return card;
}

}  // namespace exchange
