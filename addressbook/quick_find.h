// The quick find: a list of names over the card that narrows as the user
// types. A card is found by any field holding the typed text (ASCII letters in
// any case, starting at a character), by a name the letters spell in PinYin
// (whole syllables or their starts: "zs", "zhangsan") or their initials, or by
// a telephone or fax number the typed digits make (exchange/phone_match.h):
// the matching of hxcardctl query.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cards/card_store.h"
#include "exchange/name_readings.h"
#include "exchange/phone_match.h"

namespace book {

// Whether a card is found by the query (GBK text, or letters, or digits).
// `readings` may be null: names are then found by their text only.
class QuickQuery {
public:
    QuickQuery(std::string_view text, const exchange::NameReadings* readings);
    bool matches(const CardText& card) const;
    // Whether the text is a telephone number: what such a text finds is not
    // always among what a shorter one found (+86 139... finds 139...).
    bool number() const { return !number_.empty(); }

private:
    std::string lower_;  // the text, ASCII lower-cased
    exchange::NumberPattern number_;
    bool pinyin_ = false;
    exchange::PinyinPattern spelled_;
    const exchange::NameReadings* readings_;
};

class QuickFind {
public:
    QuickFind(const CardStore& store, const exchange::NameReadings* readings);

    // The query after a key: the cards it finds, in list order. A query that
    // only grows the last one looks through the last one's cards alone, since
    // whatever the longer text finds the shorter found too (a number aside:
    // it looks through every card); a shorter one takes the list it had at
    // that length.
    void set_query(std::string_view text);
    const std::string& query() const { return query_; }
    const std::vector<const Card*>& found() const { return levels_.back().found; }

private:
    struct Level {
        std::string query;
        std::vector<const Card*> found;
    };
    const CardStore& store_;
    const exchange::NameReadings* readings_;
    std::string query_;
    std::vector<Level> levels_;  // the empty query first, then each longer one
};

}  // namespace book
