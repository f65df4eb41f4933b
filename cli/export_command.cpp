// hxcardctl export: every card as vCard, CSV, or the listing in UTF-8.
#include <algorithm>
#include <string>
#include <vector>

#include "cards/card_store.h"
#include "cards/listing.h"
#include "cli/arguments.h"
#include "cli/card_directory.h"
#include "cli/card_selection.h"
#include "cli/csv_guard.h"
#include "cli/commands.h"
#include "cli/streamed_output.h"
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

}  // namespace

int export_command(const Context& context, const std::vector<std::string>& args) {
    const ParsedArguments parsed =
        parse_arguments(args, {{'f', "format", true},
                               {'o', "output", true},
                               {0, "charset", true},
                               {0, "csv-safe", false}});
    if (!parsed.error.empty()) {
        complain(parsed.error);
        return exit_bad_input;
    }
    std::string text;
    for (const std::string& word : parsed.operands) text += (text.empty() ? "" : " ") + word;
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

    const bool csv = format == Format::thunderbird || format == Format::google;
    if (parsed.has("csv-safe") && !csv) {
        complain("--csv-safe is for the CSV formats (thunderbird, google)");
        return exit_bad_input;
    }
    const bool csv_safe = parsed.has("csv-safe");

    // The cards as the store's list has them after a load, read without
    // taking the card directory's lock: an export writes no card file. An
    // export that left cards out would pass for the whole book (a backup, a
    // move to another program): nothing is written then.
    CardDos card_dos;
    if (!card_dos.take_fault_setting()) return exit_bad_input;
    Selection selection;
    if (!select_cards(context, card_dos, text, std::nullopt, "nothing was exported", selection))
        return exit_bad_input;
    const PackedCards& cards = selection.cards;

    // Equal cards are told apart in their UIDs by their place among each
    // other in the output.
    const auto version = format == Format::vcard21   ? exchange::VcardVersion::v21
                         : format == Format::vcard30 ? exchange::VcardVersion::v30
                                                     : exchange::VcardVersion::v40;
    std::vector<uint32_t> occurrence;
    if (!csv && format != Format::listing) {
        occurrence.assign(cards.size(), 0);
        std::vector<uint32_t> by_text = selection.order;
        std::stable_sort(by_text.begin(), by_text.end(),
                         [&](uint32_t a, uint32_t b) { return cards.packed(a) < cards.packed(b); });
        for (size_t i = 1; i < by_text.size(); ++i)
            if (cards.packed(by_text[i]) == cards.packed(by_text[i - 1]))
                occurrence[by_text[i]] = occurrence[by_text[i - 1]] + 1;
    }

    size_t written = 0;
    const auto produce = [&](StreamedOutput& out) {
        if (format == Format::listing) {
            // The listing as hxcard writes it beside the cards, in UTF-8 with LF
            // line ends; a book without a card file is one blank card, as hxcard
            // shows it.
            std::string gb;
            book::append_listing_title(gb);
            if (cards.size() == 0 && text.empty()) book::append_listing_block(gb, book::blank_card());
            out.text += exchange::card_text_to_utf8(gb);
            for (const uint32_t card : selection.order) {
                gb.clear();
                book::append_listing_block(gb, cards.image(card));
                out.text += exchange::card_text_to_utf8(gb);
                ++written;
                if (!out.send_full()) return false;
            }
            return true;
        }
        const auto columns = format == Format::google ? exchange::CsvColumns::google : exchange::CsvColumns::thunderbird;
        if (csv) exchange::append_csv_header(out.text, columns);
        size_t place = 0;
        for (const uint32_t card : selection.order) {
            ++place;
            // A card with nothing in it carries nothing to another program.
            if (cards.blank(card)) continue;
            const book::CardFields image = cards.image(card);
            size_t bad = 0;
            exchange::CardValues values = exchange::card_values(image, &bad);
            if (bad > 0)
                complain("card " + std::to_string(place) + " (" + card_label(image) + "): " + std::to_string(bad) +
                         " bytes are no GB2312 text, written as U+FFFD");
            if (csv) {
                for (std::string& value : values) value = guard_csv_value(value, csv_safe);
                exchange::append_csv_card(out.text, values, columns);
            } else {
                exchange::VcardWriter writer(version, charset);
                exchange::write_card(writer, values, exchange::card_uid(values, occurrence[card], version));
                out.text += writer.text();
            }
            ++written;
            if (!out.send_full()) return false;
        }
        return true;
    };
    if (!write_streamed(card_dos, from_start(context.start_directory, parsed.value("output").value_or("")), produce))
        return exit_bad_input;
    return written > 0 ? exit_done : exit_nothing;
}

const Command export_entry = {
    "export",
    "  export [-f FORMAT] [-o FILE] [--charset CHARSET] [--csv-safe] [QUERY...]\n"
    "      Writes every card, or those QUERY finds (as query finds them), to\n"
    "      standard output, or to FILE, without holding the whole output. FORMAT:\n"
    "        vcard (vCard 4.0, the default), vcard3 (3.0), vcard21 (2.1, for old\n"
    "        phones), thunderbird or google (CSV in UTF-8 with a header row),\n"
    "        listing (the listing HXCARD.GB in UTF-8).\n"
    "      --charset GB2312 writes vCard 2.1 text in GB2312 instead of UTF-8.\n"
    "      --csv-safe puts a ' before each CSV value that starts with =, +, - or\n"
    "      @, so that a spreadsheet takes it as text, not as a formula; import\n"
    "      takes the ' off again. Not the default: Thunderbird and Google take\n"
    "      such values as text and would keep the '. (A value that starts with '\n"
    "      before one of them gets one more ' either way.)\n",
    export_command,
};

}  // namespace cli
