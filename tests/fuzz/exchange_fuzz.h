// What both card readers must do with any input: cards whose fields hold at
// most 50 bytes, and, once stored, the same card back from every writer.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#include "exchange/card_files_in.h"
#include "exchange/csv_card.h"
#include "exchange/vcard_card.h"

namespace fuzz {

// The converter is built at the first call and then shared by all inputs of the process, so
// check_cards must get the same result from it however often it was used before.
inline exchange::CardTextConverter& converter() {
    static exchange::CardTextConverter c;  // OpenCC is opened once
    return c;
}

// The reference for each round trip is the values of the converted card, not the raw in.values, so
// what to_card changes is not counted against a writer or reader.
inline void check_cards(const exchange::ReadCards& read) {
    for (const exchange::IncomingCard& in : read.cards) {
        std::vector<exchange::FieldNote> notes;
        const book::CardFields card = converter().to_card(in.values, notes);
        // strnlen stops at field_size, so a field that lacks its ending zero is measured without
        // running on into the next one.
        for (const auto& text : card.text)
            if (strnlen(text, book::field_size) > book::field_max_bytes) std::abort();
        const exchange::CardValues values = exchange::card_values(card);
        for (const auto version : {exchange::VcardVersion::v40, exchange::VcardVersion::v30,
                                   exchange::VcardVersion::v21}) {
            exchange::VcardWriter writer(version);
            exchange::write_card(writer, values, "x");
            const exchange::VcardFile again = exchange::parse_vcards(writer.text());
            // One card written must be one card read: a value that broke out of its property could
            // add a card, lose it or raise a problem.
            if (again.cards.size() != 1 || !again.problems.empty()) std::abort();
            if (exchange::card_from_vcard(again.cards[0], "UTF-8").values != values) std::abort();
        }
        // Google's columns take " ::: " between several numbers or addresses.
        const auto several = [&](book::Field f) {
            return values[static_cast<size_t>(f)].find(" ::: ") != std::string::npos;
        };
        const bool google_splits = several(book::Field::telephone) || several(book::Field::fax) ||
                                   several(book::Field::email);
        for (const auto columns :
             {exchange::CsvColumns::thunderbird, exchange::CsvColumns::google}) {
            // A stored value such as "12 ::: 34" looks the same as two numbers in Google's
            // columns, so equality cannot be asked there; the thunderbird columns are still
            // checked.
            if (columns == exchange::CsvColumns::google && google_splits) continue;
            std::string text;
            exchange::append_csv_header(text, columns);
            exchange::append_csv_card(text, values, columns);
            const std::vector<exchange::IncomingCard> again =
                exchange::cards_from_csv(exchange::parse_csv(text));
            if (again.size() != 1 || again[0].values != values) std::abort();
        }
        std::vector<exchange::FieldNote> more;
        const book::CardFields stored_again = converter().to_card(values, more);
        // memcmp covers the whole structure, including the bytes behind each text's ending zero,
        // so converting a card's own values must rebuild those bytes too, not just equal strings.
        if (std::memcmp(&stored_again, &card, sizeof card) != 0) std::abort();
    }
}

}  // namespace fuzz
