#include "cards/card.h"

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
    if (a[0] == 0 || b[0] == 0) return a[0] != 0 && b[0] == 0;
    return std::strcmp(a, b) < 0;
}

size_t kept_length(const char* text, size_t length) {
    // Values are short: a loop costs less than a library call.
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '\0') {
            length = i;
            break;
        }
    }
    // Text that fits is kept whole; only a longer one needs the walk to a character boundary.
    return length <= field_max_bytes ? length : fit_whole_characters(text, length);
}

void set_field(CardFields& card, Field field, std::string_view text) {
    const size_t keep = kept_length(text.data(), text.size());
    char* out = card.field(field);
    std::memcpy(out, text.data(), keep);
    std::memset(out + keep, 0, field_size - keep);
}

CardFields CardText::image() const {
    CardFields card = blank_card();
    const char* p = text_;
    for (size_t i = 0; i < card_field_count; ++i) {
        std::memcpy(card.text[static_cast<size_t>(file_field_order[i])], p, length_[i]);
        p += length_[i] + 1u;
    }
    return card;
}

}  // namespace book
