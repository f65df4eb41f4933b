// The text of the eleven fields on its way out (GB2312 to UTF-8) and in (UTF-8
// to GB2312, with everything that could not be stored as it was named in a note).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card.h"
#include "exchange/simplify.h"

namespace exchange {

// The eleven fields as UTF-8, in card order (index = book::Field).
using CardValues = std::array<std::string, book::card_field_count>;

// The field's name in messages: "name", "company", "address 1", ... "note 3".
const char* field_label(book::Field field);

// A card's fields as UTF-8; `bad` counts the bytes that were no GB2312 text
// (written as U+FFFD).
CardValues card_values(const book::CardFields& card, size_t* bad = nullptr);

// A remark about one field of a card on its way in.
struct FieldNote {
    book::Field field;
    std::string text;  // UTF-8
};

class CardTextConverter {
public:
    // UTF-8 text as GB2312 bytes: what GB2312 has is taken; a traditional form
    // GB2312 lacks becomes the simplified one OpenCC gives, where that is a
    // GB2312 character (the whole text is converted first, so that words
    // decide, then each character left alone); whatever still has no GB2312
    // code is left out. Line ends, tabs and other control characters become
    // blanks, NUL bytes are left out. A note for each change goes to `notes`.
    std::string to_gb(std::string_view utf8, std::vector<std::string>& notes);

    // Values into card fields, each cut at 50 bytes on a character boundary;
    // the notes name the field, what was changed, left out, or cut off.
    book::CardFields to_card(const CardValues& values, std::vector<FieldNote>& notes);

private:
    Simplifier simplifier_;
};

}  // namespace exchange
