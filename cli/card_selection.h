// The cards a command works on, read from HXCARD.DBS without the store: every
// card, or those a query finds, kept packed (about the size of the file) and
// put in name order, or in the order of another field.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card.h"
#include "cli/card_directory.h"
#include "cli/commands.h"
#include "exchange/name_readings.h"

namespace cli {

// The cards' text: each card's eleven values in file order, each ended by a zero.
class PackedCards {
public:
    void add(std::span<const std::string_view, book::card_field_count> file_values);
    void clear();
    size_t size() const { return starts_.size(); }
    // A value, zero-terminated.
    const char* value(size_t card, book::Field field) const;
    // Every value of the card with their zeros, for comparing cards whole.
    std::string_view packed(size_t card) const;
    book::CardFields image(size_t card) const;
    bool blank(size_t card) const { return packed(card).size() == book::card_field_count; }

private:
    std::string text_;
    std::vector<uint64_t> starts_;
};

// A field a command names: one of the eleven, or the three address lines
// ("address") or note lines ("note") as one text.
struct NamedField {
    enum class Kind { one, address, note } kind = Kind::one;
    book::Field field = book::Field::name;
};

// "name", "company", "address1".."address3", "address", "email", "telephone"
// (or "phone", "tel"), "fax", "note1".."note3", "note"; any letter case.
std::optional<NamedField> field_named(std::string_view name);
// The names field_named() knows, for messages.
extern const char* const known_field_names;
// The field's text in GB2312: lines of an address joined by ", ", of the notes by " ".
std::string field_text(const PackedCards& cards, size_t card, const NamedField& field);

// The names' readings for a query that can be PinYin (nullopt for any other,
// and with a message when the dictionary is not found).
std::optional<exchange::NameReadings> query_readings(const Context& context, CardDos& card_dos,
                                                     const std::string& query_text);

struct Selection {
    PackedCards cards;
    std::vector<uint32_t> order;  // the cards' places in the order asked
};

// Reads the cards that `query_text` finds (every card when it is empty) in
// name order, as the store's list has them after a load, or ordered by
// `sort_by` (its empty values last, equal ones in name order). False with a
// message naming `what` ("nothing was listed") when the book could not be read
// to its end.
bool select_cards(const Context& context, CardDos& card_dos, const std::string& query_text,
                  const std::optional<NamedField>& sort_by, const std::string& what,
                  Selection& out);

}  // namespace cli
