/*
 * Gathers the cards a command works on into one packed text and puts their places, not the cards,
 * in order. select_cards() drives it: it loads PinYin readings when the query can use them,
 * filters each stored record as it is read, and then sorts the places by name and, if asked, by
 * another field. A value is found only by counting zeros from its card's start, so every reader
 * here rests on add() having written the values in file order.
 */
#include "cli/card_selection.h"

#include <algorithm>
#include <cstring>

#include "cards/dbs_format.h"
#include "cli/arguments.h"
#include "cli/card_query.h"
#include "exchange/card_files_in.h"
#include "exchange/name_readings.h"

namespace cli {

// The start is noted before the text grows, so it is the offset of the card's first value. An
// empty value still takes its zero, which blank() relies on. A value must hold no zero itself, or
// the later fields would shift.
void PackedCards::add(std::span<const std::string_view, book::card_field_count> file_values) {
    starts_.push_back(text_.size());
    for (const std::string_view v : file_values) {
        text_.append(v);
        text_.push_back('\0');
    }
}

void PackedCards::clear() {
    text_.clear();
    starts_.clear();
}

// Skips one zero-ended value for each place before the field: with "Li", "" and "x" packed, place
// 2 is reached by steps of 3 and 1 bytes. The pointer goes into text_, so the next add() or
// clear() can leave it dangling.
const char* PackedCards::value(size_t card, book::Field field) const {
    const char* at = text_.data() + starts_[card];
    for (size_t i = book::file_position(field); i > 0; --i) at += std::strlen(at) + 1;
    return at;
}

std::string_view PackedCards::packed(size_t card) const {
    // The last card has no next start, so it ends with the text: with starts 0 and 15 and 40
    // bytes, card 1 has 25.
    const size_t end = card + 1 < starts_.size() ? starts_[card + 1] : text_.size();
    return std::string_view(text_).substr(starts_[card], end - starts_[card]);
}

book::CardFields PackedCards::image(size_t card) const {
    book::CardFields image = book::blank_card();
    const char* at = text_.data() + starts_[card];
    for (const book::Field field : book::file_field_order) {
        const size_t length = std::strlen(at);
        // A value longer than the field is cut to fit, but the step below uses its full length, or
        // the next field would begin inside it.
        std::memcpy(image.field(field), at, std::min(length, book::field_max_bytes));
        at += length + 1;
    }
    return image;
}

namespace {

struct FieldName {
    const char* name;
    NamedField field;
};

using K = NamedField::Kind;
using F = book::Field;
constexpr FieldName field_names[] = {
    {"name", {K::one, F::name}},           {"company", {K::one, F::company}},
    {"address1", {K::one, F::address1}},   {"address2", {K::one, F::address2}},
    {"address3", {K::one, F::address3}},   {"address", {K::address, F::address1}},
    {"email", {K::one, F::email}},         {"e-mail", {K::one, F::email}},
    {"telephone", {K::one, F::telephone}}, {"phone", {K::one, F::telephone}},
    {"tel", {K::one, F::telephone}},       {"fax", {K::one, F::fax}},
    {"note1", {K::one, F::note1}},         {"note2", {K::one, F::note2}},
    {"note3", {K::one, F::note3}},         {"note", {K::note, F::note1}},
};

// Folds ASCII letters only, whatever the locale.
bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto fold = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

std::string joined(const PackedCards& cards, size_t card, std::initializer_list<book::Field> fields,
                   const char* between) {
    std::string out;
    for (const book::Field f : fields) {
        const char* v = cards.value(card, f);
        // Empty lines are passed over, so "A", "" and "C" give "A, C" without a doubled separator.
        if (*v == 0) continue;
        if (!out.empty()) out += between;
        out += v;
    }
    return out;
}

}  // namespace

const char* const known_field_names =
    "name, company, address, address1-3, email, telephone (phone, tel), fax, note, note1-3";

std::optional<NamedField> field_named(std::string_view name) {
    for (const FieldName& n : field_names)
        if (same_letters(name, n.name)) return n.field;
    return std::nullopt;
}

std::string field_text(const PackedCards& cards, size_t card, const NamedField& field) {
    switch (field.kind) {
    case K::address: return joined(cards, card, {F::address1, F::address2, F::address3}, ", ");
    case K::note: return joined(cards, card, {F::note1, F::note2, F::note3}, " ");
    case K::one: break;
    }
    return cards.value(card, field.field);
}

std::optional<exchange::NameReadings> query_readings(const Context& context, CardDos& card_dos,
                                                     const std::string& query_text) {
    card_dos.dos.set_program_installed(context.program_installed);
    std::optional<exchange::NameReadings> readings;
    // Only a query that can be PinYin pays for loading the dictionary. A missing one is no
    // failure: the caller gets nullopt and goes on by text.
    if (!query_text.empty() && exchange::is_pinyin_pattern(query_text)) {
        std::string looked_in;
        readings = exchange::load_name_readings(card_dos.dos, context.program_path, &looked_in);
        if (!readings)
            complain("korinpy.dic was not found (looked in " + looked_in +
                     "): names are matched by their text only, not by PinYin");
    }
    return readings;
}

bool select_cards(const Context& context, CardDos& card_dos, const std::string& query_text,
                  const std::optional<NamedField>& sort_by, const std::string& what,
                  Selection& out) {
    // Declared before the query, which keeps a pointer to it, so that it is destroyed after it.
    const std::optional<exchange::NameReadings> readings =
        query_readings(context, card_dos, query_text);
    exchange::CardTextConverter converter;
    std::optional<CardQuery> query;
    if (!query_text.empty()) query.emplace(query_text, converter, readings ? &*readings : nullptr);

    out.cards.clear();
    const exchange::LoadedCards loaded = exchange::for_each_stored_record(
        card_dos.dos,
        [&](const book::DbsRecord& record) {
            // Without a query every record is taken.
            if (!query || query->matches(record)) out.cards.add(record.values);
        },
        [&] { out.cards.clear(); });
    // Cards missed unseen would read as cards that are not there.
    if (!loaded.whole) {
        complain("HXCARD.DBS could not be read to its end; " + what);
        return false;
    }
    // Only the places move: the cards stay where they are.
    out.order.resize(out.cards.size());
    for (size_t i = 0; i < out.order.size(); ++i) out.order[i] = static_cast<uint32_t>(i);
    const PackedCards& cards = out.cards;
    // A book hxcard saved is in name order already.
    const auto by_name = [&](uint32_t a, uint32_t b) {
        return book::name_before(cards.value(a, F::name), cards.value(b, F::name));
    };
    // Stable, so cards of equal name keep their file order.
    if (!std::is_sorted(out.order.begin(), out.order.end(), by_name))
        std::stable_sort(out.order.begin(), out.order.end(), by_name);
    // This second sort is stable over the first, which is what leaves equal keys in name order.
    if (sort_by && !(sort_by->kind == K::one && sort_by->field == F::name)) {
        // Keyed once each: an address or the notes are joined texts.
        std::vector<std::string> keys(cards.size());
        // Indexed by the card's place, not its position in the order, as the comparison looks keys
        // up by place.
        for (size_t i = 0; i < keys.size(); ++i) keys[i] = field_text(cards, i, *sort_by);
        std::stable_sort(out.order.begin(), out.order.end(), [&](uint32_t a, uint32_t b) {
            return book::name_before(keys[a].c_str(), keys[b].c_str());
        });
    }
    return true;
}

}  // namespace cli
