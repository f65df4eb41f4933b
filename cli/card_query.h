// What "hxcardctl query TEXT" finds: a card with TEXT in any field (ASCII
// letters in any case, starting at a character), whose name TEXT spells in
// PinYin or its initials, or, for a telephone number, whose telephone or fax
// has its digits (blanks, dashes, brackets and dots aside; a leading + and
// country code, or the 0 before an area code, as the number is written).
#pragma once

#include <string>
#include <string_view>

#include "cards/dbs_format.h"
#include "exchange/card_text.h"
#include "exchange/name_readings.h"
#include "exchange/phone_match.h"

namespace cli {

class CardQuery {
public:
    // `readings` may be null: names are then matched by their text only.
    CardQuery(std::string_view utf8_text, exchange::CardTextConverter& converter,
              const exchange::NameReadings* readings);

    bool matches(const book::DbsRecord& record) const;
    // Whether the text can be a name's PinYin (letters and blanks).
    bool pinyin() const { return pinyin_; }

private:
    // Whether the text of a record (empty: not at hand) can hold the pattern
    // in one of its values.
    bool could_hold(std::string_view record_text) const;
    std::string pattern_;  // the text as card text, every byte lower-cased
    std::string exact_;    // the same as it is
    bool exact_ascii_ = true;
    char upper_first_ = 0;  // its first byte in upper case
    bool by_text_ = true;   // false: the text holds a character no card can
    bool pinyin_ = false;
    exchange::NumberPattern number_;  // the text as a telephone number
    exchange::PinyinPattern spelled_;
    const exchange::NameReadings* readings_;
};

}  // namespace cli
