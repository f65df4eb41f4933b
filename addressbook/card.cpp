/*
 * Fills, tests, compares and cuts the fixed-size text fields of a card; a field stored here ends
 * in a zero byte with only zeros after it.
 */
#include "addressbook/card.h"

#include <cstring>

namespace book {

CardFields blank_card() {
    CardFields card;
    std::memset(&card, 0, sizeof card);
    return card;
}

bool is_blank(const CardFields& card) {
    for (const auto& text : card.text)
        if (text[0] != 0) return false;
    return true;
}

bool name_before(const char* a, const char* b) {
    // Two empty names give false both ways, so neither goes before the other, as a sort requires.
    if (a[0] == 0 || b[0] == 0) return a[0] != 0 && b[0] == 0;
    return std::strcmp(a, b) < 0;
}

size_t fit_whole_characters(const char* text, size_t length, size_t limit) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    size_t i = 0;
    while (i < length) {
        const size_t width = is_gb_pair(bytes, i, length) ? 2 : 1;
        // With a limit of 50, a pair starting at offset 49 would end at 51, so the walk stops and
        // returns 49.
        if (i + width > limit) break;
        i += width;
    }
    return i;
}

void set_field(CardFields& card, Field field, std::string_view text) {
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    char* out = card.field(field);
    // Text that fits is kept whole; only a longer one needs the walk to a character boundary.
    const size_t keep = text.size() <= field_max_bytes ? text.size() : fit_whole_characters(text.data(), text.size());
    std::memcpy(out, text.data(), keep);
    std::memset(out + keep, 0, field_size - keep);
}

}  // namespace book
