// hxcardctl list: the cards one a line, for reading in a terminal and for
// scripts.
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/card_selection.h"
#include "cli/commands.h"
#include "cli/streamed_output.h"
#include "exchange/unicode.h"

namespace cli {
namespace {

// A line's pieces: literal text, or a field's value.
struct Piece {
    // Goes to the line as it stands, so tabs and line ends asked for in the format survive; only
    // field values pass through one_line.
    std::string literal;
    // Set only in the pieces parse_format makes for a {FIELD}, whose literal is empty.
    std::optional<NamedField> field;
};

// A --format text: {FIELD} is the field's value, {{ and }} are braces, \t a
// tab, \n a line end and \\ a backslash.
std::optional<std::vector<Piece>> parse_format(std::string_view format, std::string& error) {
    // The last piece is always one that literal text can be added to: the list starts with one,
    // and each field is followed by a new empty one. So {name}\t{email} gives five pieces: empty,
    // name, a tab, email, empty. An empty format still gives one piece; an empty vector would mean
    // to list_command that no --format was given.
    std::vector<Piece> pieces(1);
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '\\' && i + 1 < format.size() &&
            (format[i + 1] == 't' || format[i + 1] == 'n' || format[i + 1] == '\\')) {
            // Both characters are used up here, so two backslashes and an n give a backslash and
            // an n, not a line end. A backslash before any other character, or at the end, reaches
            // the last branch and is kept.
            const char next = format[++i];
            pieces.back().literal += next == 't' ? '\t' : next == 'n' ? '\n' : '\\';
        } else if ((c == '{' || c == '}') && i + 1 < format.size() && format[i + 1] == c) {
            // Doubled braces are tested before single ones, so {{name}} prints {name} as text and
            // looks up no field.
            pieces.back().literal += c;
            ++i;
        } else if (c == '{') {
            // The name runs to the next }. In {name}} the second } is left alone and is an error,
            // while {name}}} prints the value and a brace.
            const size_t close = format.find('}', i);
            if (close == std::string_view::npos) {
                error = "--format: a { without its }";
                return std::nullopt;
            }
            const std::string_view name = format.substr(i + 1, close - i - 1);
            const std::optional<NamedField> field = field_named(name);
            if (!field) {
                error = "--format: unknown field {" + std::string(name) + "} (" +
                        known_field_names + ")";
                return std::nullopt;
            }
            pieces.push_back({"", field});
            pieces.emplace_back();
            i = close;
        } else if (c == '}') {
            error = "--format: a } without its {";
            return std::nullopt;
        } else {
            pieces.back().literal += c;
        }
    }
    return pieces;
}

// Names are handed to field_named in the order given and without trimming, so a field named twice
// makes two columns.
std::optional<std::vector<NamedField>> parse_fields(std::string_view list, std::string& error) {
    std::vector<NamedField> fields;
    size_t at = 0;
    // With <= the text after the last comma gets its turn even when empty: for "name," the second
    // round has at == 5 == size and looks up an empty name. After the last name at is size + 1,
    // which ends the loop.
    while (at <= list.size()) {
        size_t comma = list.find(',', at);
        if (comma == std::string_view::npos) comma = list.size();
        const std::string_view name = list.substr(at, comma - at);
        const std::optional<NamedField> field = field_named(name);
        if (!field) {
            error =
                "--fields: unknown field \"" + std::string(name) + "\" (" + known_field_names + ")";
            return std::nullopt;
        }
        fields.push_back(*field);
        at = comma + 1;
    }
    return fields;
}

// A value in a line of its own kind: tabs and line ends would split it.
std::string one_line(std::string text) {
    // One byte replaces one byte. In UTF-8 these three values never occur inside a longer
    // character, so none is torn.
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return text;
}

}  // namespace

// All options are checked before the cards are touched. Then select_cards picks and orders the
// cards, a first pass measures the columns if they are to be aligned, and a second writes the
// lines.
int list_command(const Context& context, const std::vector<std::string>& args) {
    const ParsedArguments parsed = parse_arguments(args, {{'s', "sort", true},
                                                          {'F', "fields", true},
                                                          {0, "format", true},
                                                          {'p', "parsable", false}});
    if (!parsed.error.empty()) {
        complain(parsed.error);
        return exit_bad_input;
    }
    std::string text;
    for (const std::string& word : parsed.operands) text += (text.empty() ? "" : " ") + word;
    std::optional<NamedField> sort_by;
    if (const auto name = parsed.value("sort")) {
        sort_by = field_named(*name);
        if (!sort_by) {
            complain("--sort: unknown field \"" + *name + "\" (" + known_field_names + ")");
            return exit_bad_input;
        }
    }
    // --sort stays allowed beside --format, as it changes only the order.
    if (parsed.has("format") && (parsed.has("fields") || parsed.has("parsable"))) {
        complain("--format gives the whole line: not with --fields or --parsable");
        return exit_bad_input;
    }
    std::string error;
    std::vector<Piece> format;
    if (const auto given = parsed.value("format")) {
        std::optional<std::vector<Piece>> pieces = parse_format(*given, error);
        if (!pieces) {
            complain(error);
            return exit_bad_input;
        }
        format = std::move(*pieces);
    }
    std::vector<NamedField> fields = {{NamedField::Kind::one, book::Field::name},
                                      {NamedField::Kind::one, book::Field::telephone},
                                      {NamedField::Kind::one, book::Field::email}};
    if (const auto given = parsed.value("fields")) {
        std::optional<std::vector<NamedField>> named = parse_fields(*given, error);
        if (!named) {
            complain(error);
            return exit_bad_input;
        }
        fields = std::move(*named);
    }
    const bool parsable = parsed.has("parsable");

    CardDos card_dos;
    if (!card_dos.take_fault_setting()) return exit_bad_input;
    card_dos.dos.set_program_installed(context.program_installed);
    if (say_when_no_cards(card_dos.dos)) return exit_nothing;
    Selection selection;
    if (!select_cards(context, card_dos, text, sort_by, "nothing was listed", selection))
        return exit_bad_input;
    const PackedCards& cards = selection.cards;

    // Columns as wide as their widest value: GB2312 text takes a column per byte.
    std::vector<size_t> widths(fields.size(), 0);
    // The last column is not measured, since nothing after it has to line up; its width stays 0
    // and is not read.
    if (format.empty() && !parsable)
        for (const uint32_t card : selection.order)
            for (size_t f = 0; f + 1 < fields.size(); ++f)
                widths[f] = std::max(widths[f], field_text(cards, card, fields[f]).size());

    size_t listed = 0;
    const bool written = write_streamed(card_dos, "", [&](StreamedOutput& out) {
        for (const uint32_t card : selection.order) {
            if (cards.blank(card)) continue;  // a book without cards is one blank card
            if (!format.empty()) {
                for (const Piece& piece : format) {
                    out.text += piece.literal;
                    if (piece.field)
                        out.text += one_line(
                            exchange::card_text_to_utf8(field_text(cards, card, *piece.field)));
                }
            } else {
                std::string line;
                for (size_t f = 0; f < fields.size(); ++f) {
                    const std::string value = field_text(cards, card, fields[f]);
                    // The separator comes before each field but the first, whether or not the
                    // value is empty, so every --parsable line has the same number of tabs.
                    if (f > 0) line += parsable ? "\t" : "  ";
                    line += one_line(exchange::card_text_to_utf8(value));
                    // The padding goes by the size before conversion: two Chinese characters are 4
                    // bytes in GB2312 and 6 in UTF-8 but fill 4 columns, so a width of 10 needs 6
                    // blanks. The difference cannot fall below zero, as the width is the maximum
                    // over these same cards.
                    if (!parsable && f + 1 < fields.size())
                        line.append(widths[f] - value.size(), ' ');
                }
                // Removes the blanks left before an empty last column. If the line is all blanks,
                // find_last_not_of gives npos, and npos + 1 wraps to 0, which empties the line.
                if (!parsable) line.erase(line.find_last_not_of(' ') + 1);
                out.text += line;
            }
            // Also follows a --format line, so a format that ends in \n leaves an empty line after
            // each card.
            out.text += '\n';
            ++listed;
            if (!out.send_full()) return false;
        }
        return true;
    });
    if (!written) return exit_bad_input;
    // Blank cards were not counted, so a selection of nothing else ends with exit_nothing.
    return listed > 0 ? exit_done : exit_nothing;
}

const Command list_entry = {
    "list",
    "  list [--sort FIELD] [--fields FIELD,...] [--parsable] [--format TEXT]\n"
    "       [QUERY...]\n"
    "      Prints every card, or those QUERY finds (as query finds them), one a\n"
    "      line in name order, in UTF-8: the name, telephone and e-mail in\n"
    "      columns. --sort orders by another FIELD (its empty values last),\n"
    "      --fields names the columns, --parsable separates them by tabs and\n"
    "      pads nothing, and --format gives the whole line: {FIELD} is a value,\n"
    "      \\t a tab, \\n a line end, {{ and }} braces (--format '{name}\\t{email}').\n"
    "      FIELD is name, company, address (its three lines), address1 to\n"
    "      address3, email, telephone (phone, tel), fax, note (its three lines)\n"
    "      or note1 to note3.\n",
    list_command,
};

}  // namespace cli
