// hxcardctl query: the cards a text finds, by any field or by the PinYin of
// the name, in the order hxcard shows them.
#include <optional>
#include <string>
#include <vector>

#include "cards/card_store.h"
#include "cards/listing.h"
#include "cli/arguments.h"
#include "cli/card_directory.h"
#include "cli/card_selection.h"
#include "cli/commands.h"
#include "exchange/unicode.h"

namespace cli {
namespace {

// The card as its listing block shows it, lines without a value left out.
std::string card_text(const book::CardFields& card) {
    // The block is cut into lines before conversion, because the byte count below holds only for
    // the card's own encoding. A '\n' found here is a real line end: no second byte of a GBK
    // character is below 0x40.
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

// Gathers the whole output before writing it, because the --mutt heading gives a count that is
// known only after the loop.
int query_command(const Context& context, const std::vector<std::string>& args) {
    const ParsedArguments parsed = parse_arguments(args, {{'m', "mutt", false}});
    if (!parsed.error.empty()) {
        complain(parsed.error);
        return exit_bad_input;
    }
    std::string text;
    // Joined by single blanks, so zhang san as two words looks for the same text as "zhang san" in
    // quotes.
    for (const std::string& word : parsed.operands) text += (text.empty() ? "" : " ") + word;
    // Where list takes an empty text for every card, query refuses it.
    if (text.empty()) {
        complain("query needs a text to look for");
        return exit_bad_input;
    }
    const bool mutt = parsed.has("mutt");

    CardDos card_dos;
    if (!card_dos.take_fault_setting()) return exit_bad_input;
    card_dos.dos.set_program_installed(context.program_installed);
    if (say_when_no_cards(card_dos.dos)) return exit_nothing;
    Selection selection;
    if (!select_cards(context, card_dos, text, std::nullopt, "nothing was looked up", selection))
        return exit_bad_input;

    std::string out;
    size_t found = 0;
    for (const uint32_t card : selection.order) {
        const book::CardFields f = selection.cards.image(card);
        if (mutt) {
            // Skipped before ++found, so the heading's number is that of the lines under it. If
            // only cards without an e-mail address match, the command ends with exit_nothing.
            if (f.field(book::Field::email)[0] == 0) continue;
            out += exchange::card_text_to_utf8(f.field(book::Field::email)) + "\t" +
                   exchange::card_text_to_utf8(f.field(book::Field::name)) + "\t" +
                   exchange::card_text_to_utf8(f.field(book::Field::company)) + "\n";
        } else {
            // An empty line stands between two cards, none before the first or after the last.
            if (found > 0) out += '\n';
            out += card_text(f);
        }
        ++found;
    }
    if (mutt) {
        // mutt shows the first line of such output as a message and reads entries from the second
        // line on, so the heading has to be there for 0 cards too.
        out = "hxcardctl: " + std::to_string(found) + (found == 1 ? " card" : " cards") +
              " with an e-mail address\n" + out;
    }
    if (!write_output("", out)) return exit_bad_input;
    return found > 0 ? exit_done : exit_nothing;
}

const Command query_entry = {
    "query",
    "  query [--mutt] TEXT...\n"
    "      Prints the cards with TEXT in any field, those whose name TEXT spells\n"
    "      in PinYin or its initials without tones (zs, zhangsan and \"zhang san\"\n"
    "      find the same card; a surname also by its surname reading, so zly\n"
    "      finds Zha Liangyong; js finds John Smith), and those whose telephone\n"
    "      or fax has the digits of TEXT, in hxcard's order, in UTF-8.\n"
    "      --mutt prints mutt's query_command format.\n",
    query_command,
};

}  // namespace cli
