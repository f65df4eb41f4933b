// hxcardctl query: the cards a text finds, by any field or by the PinYin of
// the name, in the order hxcard shows them.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cards/card_store.h"
#include "cards/listing.h"
#include "cli/arguments.h"
#include "cli/card_directory.h"
#include "cli/card_query.h"
#include "cli/commands.h"
#include "exchange/card_files_in.h"
#include "exchange/name_readings.h"
#include "exchange/unicode.h"

namespace cli {
namespace {

// The card as its listing block shows it, lines without a value left out.
std::string card_text(const book::CardFields& card) {
    std::string gb;
    book::append_listing_block(gb, card);
    std::string out;
    size_t at = 0;
    while (at < gb.size()) {
        size_t end = gb.find('\n', at);
        if (end == std::string::npos) end = gb.size();
        const std::string_view line(gb.data() + at, end - at);
        // Every value starts at byte 8, after its label and a blank.
        if (line.size() > 7) {
            out += exchange::card_text_to_utf8(line);
            out += '\n';
        }
        at = end + 1;
    }
    return out;
}

}  // namespace

int query_command(const Context& context, const std::vector<std::string>& args) {
    const ParsedArguments parsed = parse_arguments(args, {{'m', "mutt", false}});
    if (!parsed.error.empty()) {
        complain(parsed.error);
        return exit_bad_input;
    }
    std::string text;
    for (const std::string& word : parsed.operands) text += (text.empty() ? "" : " ") + word;
    if (text.empty()) {
        complain("query needs a text to look for");
        return exit_bad_input;
    }
    const bool mutt = parsed.has("mutt");

    CardDos card_dos;
    if (!card_dos.take_fault_setting()) return exit_bad_input;
    card_dos.dos.set_program_installed(context.program_installed);
    if (say_when_no_cards(card_dos.dos)) return exit_nothing;
    std::optional<exchange::NameReadings> readings;
    if (exchange::is_pinyin_pattern(text)) {
        std::string looked_in;
        readings = exchange::load_name_readings(card_dos.dos, context.program_path, &looked_in);
        if (!readings)
            complain("korinpy.dic was not found (looked in " + looked_in +
                     "): names are matched by their text only, not by PinYin");
    }
    exchange::CardTextConverter converter;
    const CardQuery query(text, converter, readings ? &*readings : nullptr);

    // The records are read one by one and a card made only of those found,
    // then put in the order the store's list has after a load.
    std::vector<book::CardFields> matches;
    const exchange::LoadedCards loaded = exchange::for_each_stored_record(
        card_dos.dos,
        [&](const book::DbsRecord& record) {
            if (!query.matches(record)) return;
            book::DbsReader::fill(matches.emplace_back(), record.values);
        },
        [&] { matches.clear(); });
    // Cards missed unseen would read as cards that are not there.
    if (!loaded.whole) {
        complain("HXCARD.DBS could not be read to its end; nothing was looked up");
        return exit_bad_input;
    }
    // The cards stay where they are: only their places are sorted.
    std::vector<const book::CardFields*> order(matches.size());
    for (size_t i = 0; i < matches.size(); ++i) order[i] = &matches[i];
    std::stable_sort(order.begin(), order.end(), [](const book::CardFields* a, const book::CardFields* b) {
        return book::name_before(a->field(book::Field::name), b->field(book::Field::name));
    });

    std::string out;
    size_t found = 0;
    for (const book::CardFields* card : order) {
        const book::CardFields& f = *card;
        if (mutt) {
            if (f.field(book::Field::email)[0] == 0) continue;
            out += exchange::card_text_to_utf8(f.field(book::Field::email)) + "\t" +
                   exchange::card_text_to_utf8(f.field(book::Field::name)) + "\t" +
                   exchange::card_text_to_utf8(f.field(book::Field::company)) + "\n";
        } else {
            if (found > 0) out += '\n';
            out += card_text(f);
        }
        ++found;
    }
    if (mutt) {
        out = "hxcardctl: " + std::to_string(found) + (found == 1 ? " card" : " cards") + " with an e-mail address\n" +
              out;
    }
    if (!write_output("", out)) return exit_bad_input;
    return found > 0 ? exit_done : exit_nothing;
}

}  // namespace cli
