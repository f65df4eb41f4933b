// hxcardctl export: every card as vCard, CSV, or the listing in UTF-8.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "cards/card_store.h"
#include "cards/listing.h"
#include "cli/arguments.h"
#include "cli/card_directory.h"
#include "cli/commands.h"
#include "exchange/card_files_in.h"
#include "exchange/csv_card.h"
#include "exchange/encoding.h"
#include "exchange/unicode.h"
#include "exchange/vcard_card.h"

namespace cli {
namespace {

enum class Format { vcard40, vcard30, vcard21, thunderbird, google, listing };

bool format_named(const std::string& name, Format& format) {
    struct Named {
        const char* name;
        Format format;
    };
    constexpr Named names[] = {
        {"vcard", Format::vcard40},  {"vcard4", Format::vcard40},     {"vcard40", Format::vcard40},
        {"vcard3", Format::vcard30}, {"vcard30", Format::vcard30},    {"vcard21", Format::vcard21},
        {"vcard2", Format::vcard21}, {"thunderbird", Format::thunderbird}, {"google", Format::google},
        {"csv", Format::thunderbird}, {"listing", Format::listing},
    };
    for (const Named& n : names) {
        if (name == n.name) {
            format = n.format;
            return true;
        }
    }
    return false;
}

// The listing as hxcard writes it beside the cards, in UTF-8 with LF line ends.
std::string listing_utf8(const std::vector<book::CardFields>& cards) {
    std::string gb;
    book::append_listing_title(gb);
    // A book without a card file is one blank card, as hxcard shows it.
    if (cards.empty()) book::append_listing_block(gb, book::blank_card());
    for (const book::CardFields& card : cards) book::append_listing_block(gb, card);
    return exchange::card_text_to_utf8(gb);
}

}  // namespace

int export_command(const Context& context, const std::vector<std::string>& args) {
    const ParsedArguments parsed =
        parse_arguments(args, {{'f', "format", true}, {'o', "output", true}, {0, "charset", true}});
    if (!parsed.error.empty()) {
        complain(parsed.error);
        return exit_bad_input;
    }
    if (!parsed.operands.empty()) {
        complain("export takes no arguments: " + parsed.operands.front());
        return exit_bad_input;
    }
    Format format = Format::vcard40;
    if (const auto name = parsed.value("format"); name && !format_named(*name, format)) {
        complain("unknown format " + *name + " (vcard, vcard3, vcard21, thunderbird, google, listing)");
        return exit_bad_input;
    }
    std::string charset = exchange::utf8_encoding;
    if (const auto name = parsed.value("charset")) {
        charset = exchange::iconv_name(*name);
        if (charset != exchange::utf8_encoding && charset != exchange::gb_encoding) {
            complain("--charset is UTF-8 or GB2312, not " + *name);
            return exit_bad_input;
        }
        if (format != Format::vcard21) {
            complain("--charset is for vCard 2.1 (-f vcard21) only");
            return exit_bad_input;
        }
        // The cards are GB2312: 2.1 readers are told so.
        if (charset == exchange::gb_encoding) charset = "GB2312";
    }

    // The cards as the store's list has them after a load, read without
    // taking the card directory's lock: an export writes no card file.
    CardDos card_dos;
    if (!card_dos.take_fault_setting()) return exit_bad_input;
    if (say_when_no_cards(card_dos.dos)) return exit_nothing;
    std::vector<book::CardFields> cards;
    const exchange::LoadedCards loaded = exchange::for_each_stored_card(
        card_dos.dos, [&](const book::CardFields& card) { cards.push_back(card); }, [&] { cards.clear(); });
    // An export that left cards out would pass for the whole book (a backup, a
    // move to another program): nothing is written.
    if (!loaded.whole) {
        complain("HXCARD.DBS could not be read to its end; nothing was exported");
        return exit_bad_input;
    }
    std::stable_sort(cards.begin(), cards.end(), [](const book::CardFields& a, const book::CardFields& b) {
        return book::name_before(a.field(book::Field::name), b.field(book::Field::name));
    });

    std::string out;
    size_t written = 0;
    if (format == Format::listing) {
        out = listing_utf8(cards);
        written = cards.size();
    } else {
        const bool csv = format == Format::thunderbird || format == Format::google;
        const auto columns = format == Format::google ? exchange::CsvColumns::google : exchange::CsvColumns::thunderbird;
        const auto version = format == Format::vcard21   ? exchange::VcardVersion::v21
                             : format == Format::vcard30 ? exchange::VcardVersion::v30
                                                         : exchange::VcardVersion::v40;
        exchange::VcardWriter writer(version, charset);
        if (csv) exchange::append_csv_header(out, columns);
        size_t place = 0;
        std::map<exchange::CardValues, size_t> seen;  // equal cards so far, for their UIDs
        for (const book::CardFields& card : cards) {
            ++place;
            // A card with nothing in it carries nothing to another program.
            if (book::is_blank(card)) continue;
            size_t bad = 0;
            const exchange::CardValues values = exchange::card_values(card, &bad);
            if (bad > 0)
                complain("card " + std::to_string(place) + " (" + card_label(card) + "): " +
                         std::to_string(bad) + (bad == 1 ? " character is" : " characters are") + " no GBK text, written as U+FFFD");
            if (csv) exchange::append_csv_card(out, values, columns);
            else exchange::write_card(writer, values, exchange::card_uid(values, seen[values]++, version));
            ++written;
        }
        if (!csv) out = writer.text();
    }
    if (!write_output(card_dos, from_start(context.start_directory, parsed.value("output").value_or("")), out))
        return exit_bad_input;
    return written > 0 ? exit_done : exit_nothing;
}

}  // namespace cli
