// The text of the eleven fields on its way out (GBK to UTF-8) and in (UTF-8 to
// GBK, or to GB2312 alone under HXPC_TEXT=gb2312, with everything that could
// not be stored as it was named in a note).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card.h"
#include "exchange/simplify.h"
#include "platform/gbk.h"

namespace exchange {

// The eleven fields as UTF-8, in card order (index = book::Field).
using CardValues = std::array<std::string, book::card_field_count>;

// The field's name in messages: "name", "company", "address 1", ... "note 3".
const char* field_label(book::Field field);

// The repertoire HXPC_TEXT names; GBK when it is unset (or names no
// repertoire: the programs refuse such a value before they convert).
gbk::Repertoire repertoire_setting();

// A card's fields as UTF-8; `bad` counts the characters that were no GBK text
// (written as U+FFFD).
CardValues card_values(const book::CardFields& card, size_t* bad = nullptr);

// A remark about one field of a card on its way in.
struct FieldNote {
    book::Field field;
    std::string text;  // UTF-8
};

class CardTextConverter {
public:
    explicit CardTextConverter(gbk::Repertoire repertoire = repertoire_setting())
        : repertoire_(repertoire) {}

    // UTF-8 text as card bytes. What GB2312 has is taken. Under GBK, a
    // character of the present-day standard list is taken as it is (昇 is a
    // name character of its own, not 升); another character GB2312 lacks
    // becomes the simplified form OpenCC gives, where the repertoire has that
    // (the whole text is converted first, so that words decide, then each
    // character left alone), else it is taken as GBK has it. A letter the
    // repertoire lacks is stored in its plain form (É as E). Whatever still
    // has no code is left out. A quotation mark is stored as the full-width
    // one (＂), as the card file keeps it; line ends, tabs and other control
    // characters become blanks, NUL bytes are left out. A note for each
    // change goes to `notes`.
    std::string to_gb(std::string_view utf8, std::vector<std::string>& notes);

    // Values into card fields, each cut at 50 bytes on a character boundary;
    // notes that run over one line go on into the next ones before anything
    // is cut. The notes name the field, what was changed, left out, or cut off.
    book::CardFields to_card(const CardValues& values, std::vector<FieldNote>& notes);

    gbk::Repertoire repertoire() const { return repertoire_; }

private:
    gbk::Repertoire repertoire_;
    Simplifier simplifier_;
};

}  // namespace exchange
