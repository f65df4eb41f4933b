/*
 * Narrows a list of cards as a query is typed. Each new query text becomes a matcher that tries
 * plain text in every field, then telephone and fax numbers, then the PinYin of the name. Results
 * are stacked in levels, one for each text searched, so that deleting characters can return to an
 * earlier list without a new search. The lists point at the store's own cards, which must outlive
 * them.
 */
#include "addressbook/quick_find.h"

#include <cstring>

#include "platform/gbk.h"

namespace book {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `pattern` (lower-cased) stands in `value` from a character start,
// ASCII letters compared in any case.
bool holds_text(std::string_view value, std::string_view pattern) {
    if (pattern.size() > value.size()) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(value.data());
    // The pattern must not be empty here; matches() answers an empty query before it gets this
    // far.
    const char first = pattern[0];
    for (size_t at = 0; at + pattern.size() <= value.size();
         at += gbk::char_length(bytes, at, value.size())) {
        if (lower(value[at]) != first) continue;
        size_t i = 1;
        while (i < pattern.size() && lower(value[at + i]) == pattern[i]) ++i;
        // The match must end on a character's end, not inside a pair.
        if (i == pattern.size() && gbk::char_start(bytes, at + i, value.size()) == at + i)
            return true;
    }
    return false;
}

std::string_view field_of(const CardText& card, Field f) { return {card.field(f), card.length(f)}; }

}  // namespace

QuickQuery::QuickQuery(std::string_view text, const exchange::NameReadings* readings)
    : number_(text), spelled_(text), readings_(readings) {
    for (char c : text) lower_ += lower(c);
    pinyin_ = readings_ != nullptr && exchange::is_pinyin_pattern(text);
}

bool QuickQuery::matches(const CardText& card) const {
    if (lower_.empty()) return true;
    for (int i = 0; i < card_field_count; ++i)
        if (holds_text(field_of(card, static_cast<Field>(i)), lower_)) return true;
    if (!number_.empty() &&
        (number_.in(field_of(card, Field::telephone)) || number_.in(field_of(card, Field::fax))))
        return true;
    // pinyin_ is set only when readings_ is not null, which this dereference relies on.
    return pinyin_ && spelled_.matches(*readings_, field_of(card, Field::name));
}

QuickFind::QuickFind(const CardStore& store, const exchange::NameReadings* readings)
    : store_(store), readings_(readings) {
    // Its query stays empty, a prefix of any text, so set_query always has a level to fall back
    // on.
    Level all;
    for (const Card* c = store_.head(); c != nullptr; c = c->next) all.found.push_back(c);
    levels_.push_back(std::move(all));
}

void QuickFind::set_query(std::string_view text) {
    // With levels "", "z" and "zs", the text "zh" drops "zs" and then filters the cards found for
    // "z".
    query_ = std::string(text);
    // The longest level whose query the new text starts with.
    while (levels_.size() > 1 &&
           std::string_view(text).substr(0, levels_.back().query.size()) != levels_.back().query)
        levels_.pop_back();
    if (levels_.back().query == text) return;
    const QuickQuery q(text, readings_);
    Level next{std::string(text), {}};
    for (const Card* c : q.number() ? levels_.front().found : levels_.back().found)
        if (q.matches(c->fields)) next.found.push_back(c);
    levels_.push_back(std::move(next));
}

}  // namespace book
