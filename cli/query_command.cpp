// hxcardctl query: the cards a text finds, by any field or by the PinYin of
// the name, in the order hxcard shows them.
#include <cstdio>
#include <cstring>
#include <string>

#include "addressbook/card_store.h"
#include "addressbook/listing.h"
#include "cli/arguments.h"
#include "cli/card_directory.h"
#include "cli/commands.h"
#include "exchange/card_files_in.h"
#include "exchange/name_readings.h"
#include "exchange/unicode.h"

namespace cli {
namespace {

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether GB2312 text holds the pattern (ASCII lower-cased) starting at a
// character, ASCII letters in any case.
bool contains(const char* text, std::string_view pattern) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    const size_t length = std::strlen(text);
    for (size_t i = 0; i + pattern.size() <= length; i += book::is_gb_pair(bytes, i, length) ? size_t{2} : size_t{1}) {
        size_t k = 0;
        while (k < pattern.size() && fold(text[i + k]) == pattern[k]) ++k;
        if (k == pattern.size()) return true;
    }
    return false;
}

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
    book::CardStore store;
    exchange::load_card_store(card_dos.dos, store);

    // The text as the cards hold it; a character no card can hold finds nothing.
    exchange::CardTextConverter converter;
    std::vector<std::string> notes;
    std::string pattern = converter.to_gb(text, notes);
    bool by_text = true;
    for (const std::string& note : notes)
        if (note.starts_with("left out")) by_text = false;
    for (char& c : pattern) c = fold(c);

    std::optional<exchange::NameReadings> readings;
    const exchange::PinyinPattern pinyin(text);
    if (exchange::is_pinyin_pattern(text)) {
        std::string looked_in;
        readings = exchange::load_name_readings(card_dos.dos, context.program_path, &looked_in);
        if (!readings)
            complain("korinpy.dic was not found (looked in " + looked_in +
                     "): names are matched by their text only, not by PinYin");
    }

    std::string out;
    size_t found = 0;
    for (const book::Card* card = store.head(); card != nullptr; card = card->next) {
        const book::CardFields& f = card->fields;
        bool match = false;
        for (int i = 0; i < book::card_field_count && by_text && !match; ++i) match = contains(f.text[i], pattern);
        if (!match && readings) match = pinyin.matches(*readings, f.field(book::Field::name));
        if (!match) continue;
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
