// hxcardctl import: the cards of vCard and CSV files into HXCARD.DBS.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "cards/card_store.h"
#include "cli/arguments.h"
#include "cli/book_index.h"
#include "cli/card_changes.h"
#include "cli/card_directory.h"
#include "cli/card_selection.h"
#include "cli/commands.h"
#include "cli/csv_guard.h"
#include "cli/input_cards.h"
#include "exchange/card_files_in.h"
#include "exchange/unicode.h"

namespace cli {
namespace {

// "FILE:LINE: " of a message.
std::string place(const std::string& file, size_t line) {
    return line > 0 ? file + ":" + std::to_string(line) + ": " : file + ": ";
}

// The cards of a piece as they will be stored: a value a spreadsheet export
// kept from being a formula taken back, the text converted. Runs on the
// reader's worker threads, each with a converter of its own.
void store_form(InputPiece& piece) {
    thread_local exchange::CardTextConverter converter;
    const bool csv = piece.cards.format == exchange::InputFormat::csv;
    piece.stored.reserve(piece.cards.cards.size());
    piece.notes.resize(piece.cards.cards.size());
    for (size_t i = 0; i < piece.cards.cards.size(); ++i) {
        exchange::IncomingCard& in = piece.cards.cards[i];
        if (csv)
            for (std::string& value : in.values) value = unguard_csv_value(value);
        piece.stored.push_back(converter.to_card(in.values, piece.notes[i]));
        in.values = {};  // no longer needed: a large piece's text goes
    }
}

// How many cards go into the store in one merge: their images are large.
constexpr size_t merge_batch = 8192;

// The cards of one file to add, kept packed until they go into the store in
// name order.
class CardsToAdd {
public:
    void add(const book::CardFields& card) {
        std::array<std::string_view, book::card_field_count> values;
        for (size_t i = 0; i < book::card_field_count; ++i)
            values[i] = card.field(book::file_field_order[i]);
        packed_.add(values);
    }
    size_t size() const { return packed_.size(); }
    // Into the store as one merge of them all would put them; the number merged.
    size_t merge_into(book::CardStore& store) {
        std::vector<uint32_t> order(packed_.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            return book::name_before(packed_.value(a, book::Field::name),
                                     packed_.value(b, book::Field::name));
        });
        size_t merged = 0;
        std::vector<book::CardFields> batch;
        for (size_t at = 0; at < order.size(); at += merge_batch) {
            batch.clear();
            for (size_t i = at; i < std::min(order.size(), at + merge_batch); ++i)
                batch.push_back(packed_.image(order[i]));
            const size_t n = store.merge(batch);
            merged += n;
            if (n < batch.size()) break;
        }
        packed_.clear();
        return merged;
    }

private:
    PackedCards packed_;
};

}  // namespace

int import_command(const Context& context, const std::vector<std::string>& args) {
    const ParsedArguments parsed = parse_arguments(args, {{'n', "dry-run", false},
                                                          {'f', "format", true},
                                                          {'e', "encoding", true},
                                                          {'u', "update", false}});
    if (!parsed.error.empty()) {
        complain(parsed.error);
        return exit_bad_input;
    }
    if (parsed.operands.empty()) {
        complain("import needs a file (\"-\" for standard input)");
        return exit_bad_input;
    }
    exchange::InputFormat format = exchange::InputFormat::detect;
    if (const auto name = parsed.value("format")) {
        if (*name == "vcard") format = exchange::InputFormat::vcard;
        else if (*name == "csv") format = exchange::InputFormat::csv;
        else {
            complain("unknown format " + *name + " (vcard, csv)");
            return exit_bad_input;
        }
    }
    const bool dry_run = parsed.has("dry-run");
    const bool update = parsed.has("update");
    const std::string encoding = parsed.value("encoding").value_or("");

    CardDos card_dos;
    if (!card_dos.take_fault_setting()) return exit_bad_input;
    // Every input is looked at before the card directory is touched: one that
    // cannot be opened leaves nothing behind there, not even a lock file.
    for (const std::string& name : parsed.operands)
        if (!input_readable(from_start(context.start_directory, name))) return exit_bad_input;
    // So is a file refused for what it holds (no text, an encoding that
    // cannot be told), which its first piece tells; standard input and pipes
    // cannot be read twice and are refused later, as they are read.
    for (const std::string& name : parsed.operands) {
        const std::string path = from_start(context.start_directory, name);
        struct stat st {};
        if (name == "-" || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        std::string problems, error;
        read_input_cards(path, format, encoding, nullptr, [&](InputPiece& piece) {
            for (const exchange::SourceNote& problem : piece.cards.problems)
                problems += place(name, problem.line) + problem.text + "\n";
            error = piece.cards.error;
            return false;
        });
        if (!error.empty()) {
            std::fputs(problems.c_str(), stdout);
            complain(name + ": " + error);
            return exit_bad_input;
        }
    }
    book::CardStore store;
    // A dry run only looks: it makes no lock file.
    const exchange::LoadedCards loaded = exchange::load_card_store(
        card_dos.dos, store,
        dry_run ? book::CardStore::Purpose::looking : book::CardStore::Purpose::saving);
    // Only the one writer of the card directory writes: while an hxcard (or
    // another program) holds its lock, nothing is imported.
    if (!store.holds_lock() && !dry_run) {
        complain(store.lock().refusal_text() + "; nothing was imported");
        return exit_bad_input;
    }
    if (store.holds_lock() && !store.load_notice().empty() && !dry_run) {
        complain("HXCARD.DBS could not be read to its end; nothing was imported");
        return exit_bad_input;
    }
    // A book without cards is one blank card, which the imported ones replace.
    book::Card* placeholder =
        store.count() == 1 && book::is_blank(store.head()->fields) ? store.head() : nullptr;

    // The report goes out as it grows; only a failure's message waits for it.
    std::string report;
    const auto report_out = [&] {
        const bool ok = write_output("", report);
        report.clear();
        return ok;
    };
    size_t read = 0, duplicates = 0, added = 0, updated = 0;
    EqualCards equal;
    MatchingCards matching;
    for (const std::string& name : parsed.operands) {
        // Files given together come in as if imported one after another: the
        // cards of the files before are in the book when this one is checked;
        // each card there stands for one incoming card.
        equal.build(store, placeholder);
        if (update) matching.build(store, placeholder);
        CardsToAdd to_add;
        std::string failure;
        // The cards to add go into the store in batches that grow with it:
        // few walks of its list, and never a second copy of a large book.
        const auto merge_added = [&] {
            const size_t count = to_add.size();
            if (count == 0) return true;
            if (to_add.merge_into(store) != count) {
                failure =
                    "the cards could not be saved to HXCARD.DBS (no memory left); it is as it was";
                return false;
            }
            added += count;
            if (placeholder != nullptr) {
                store.delete_card(placeholder);
                placeholder = nullptr;
            }
            return true;
        };
        const auto on_piece = [&](InputPiece& piece) {
            const exchange::ReadCards& cards = piece.cards;
            for (const exchange::SourceNote& problem : cards.problems)
                report += place(name, problem.line) + problem.text + "\n";
            if (!cards.error.empty()) {
                failure = name + ": " + cards.error;
                return false;
            }
            for (size_t i = 0; i < cards.cards.size(); ++i) {
                const exchange::IncomingCard& in = cards.cards[i];
                const book::CardFields& card = piece.stored[i];
                const std::vector<exchange::FieldNote>& field_notes = piece.notes[i];
                ++read;
                const std::string label = card_label(card);
                for (const exchange::SourceNote& note : in.notes)
                    report += place(name, note.line) + label + ": " + note.text + "\n";
                for (const exchange::FieldNote& note : field_notes)
                    report += place(name, in.line_of(note.field)) + label + ": " +
                              exchange::field_label(note.field) + ": " + note.text + "\n";
                if (book::is_blank(card)) {
                    report += place(name, in.line) + "a card with nothing to store, left out\n";
                    continue;
                }
                // Exact duplicates of cards already in the book are not added
                // again; the card is compared as it will be stored.
                if (equal.claim(card)) {
                    ++duplicates;
                    report += place(name, in.line) + label + ": already in HXCARD.DBS, skipped\n";
                    continue;
                }
                if (book::Card* const stored = update ? matching.find(card, in.uid) : nullptr) {
                    const book::CardFields before = stored->fields;
                    const std::vector<FieldChange> changes = update_changes(before, card);
                    if (changes.empty()) {
                        ++duplicates;
                        report +=
                            place(name, in.line) + label + ": already in HXCARD.DBS, skipped\n";
                        continue;
                    }
                    report += place(name, in.line) + card_label(before) +
                              (dry_run ? ": would be updated\n" : ": updated\n");
                    book::CardFields after = before;
                    for (const FieldChange& change : changes) {
                        report += "    " + std::string(exchange::field_label(change.field)) +
                                  ": \"" + exchange::card_text_to_utf8(change.before) + "\" -> \"" +
                                  exchange::card_text_to_utf8(change.after) + "\"\n";
                        book::set_field(after, change.field, change.after);
                    }
                    ++updated;
                    equal.forget(stored);
                    // A card given another name takes its place in name order.
                    bool ok = true;
                    if (std::strcmp(before.field(book::Field::name),
                                    after.field(book::Field::name)) != 0) {
                        book::Card* const now = store.insert(after);
                        ok = now != nullptr && store.delete_card(stored) == 1;
                        if (ok) matching.replaced(stored, before, now);
                    } else {
                        ok = store.set_fields(stored, after);
                    }
                    if (!ok) {
                        failure =
                            "the cards could not be updated (no memory left); HXCARD.DBS is as it "
                            "was";
                        return false;
                    }
                    continue;
                }
                if (dry_run) report += place(name, in.line) + label + ": would be added\n";
                to_add.add(card);
            }
            if (to_add.size() >= std::max<size_t>(65536, store.count() / 4) && !merge_added())
                return false;
            // A long report goes out as it grows.
            return report.size() < (size_t{1} << 20) || report_out();
        };
        const bool whole = read_input_cards(from_start(context.start_directory, name), format,
                                            encoding, store_form, on_piece);
        if (!whole || !merge_added()) {
            std::fputs(report.c_str(), stdout);
            if (!failure.empty()) complain(failure);
            return exit_bad_input;
        }
    }

    if (loaded.converted)
        report +=
            loaded.lossy > 0
                ? "HXCARD.DBS was UTF-8 text and is read converted, with characters left out; "
                  "its original is kept under a name of its own when it is saved\n"
                : "HXCARD.DBS was UTF-8 text and is read converted; its original is kept as "
                  "HXCARD.BAK when it is saved\n";
    if (read == 0) {
        std::fputs(report.c_str(), stdout);
        complain("no card found in the input");
        return exit_nothing;
    }
    const std::string updates =
        update ? std::to_string(updated) + (dry_run ? " would be updated, " : " updated, ")
               : std::string();
    if (dry_run) {
        if (store.lock().refusal() != book::CardLock::Refusal::none)
            report += store.lock().refusal_text() + ": an import now would be refused\n";
        report += std::to_string(added) + " cards would be added, " + updates +
                  std::to_string(duplicates) +
                  " skipped as already there; HXCARD.DBS is not changed\n";
        return report_out() ? exit_done : exit_bad_input;
    }
    if (added > 0 || updated > 0) {
        if (!store.save(card_dos.dos)) {
            std::fputs(report.c_str(), stdout);
            complain("the cards could not be saved to HXCARD.DBS; it is as it was");
            return exit_bad_input;
        }
        if (!save_notes_report(store, report)) {
            std::fputs(report.c_str(), stdout);
            const char* const done = added == 0     ? "updated in"
                                     : updated == 0 ? "added to"
                                                    : "added to and updated in";
            complain(std::string("the cards were ") + done +
                     " HXCARD.DBS, but its listing HXCARD.GB could not be written");
            return exit_bad_input;
        }
    }
    report += std::to_string(added) + " cards added to HXCARD.DBS, " + updates +
              std::to_string(duplicates) + " skipped as already there\n";
    return report_out() ? exit_done : exit_bad_input;
}

const Command import_entry = {
    "import",
    "  import [--dry-run] [--update] [-f vcard|csv] [-e ENCODING] FILE...\n"
    "      Adds the cards of vCard 2.1/3.0/4.0 or CSV files (\"-\" is standard\n"
    "      input) to HXCARD.DBS in name order, as hxcard's load would, and saves.\n"
    "      Cards already there are skipped. The encoding (UTF-8, UTF-16, GB18030,\n"
    "      GBK, GB2312, Big5) and the CSV delimiter and header are detected; a\n"
    "      short file whose encoding cannot be told needs -e. Files that are no\n"
    "      vCard or CSV text are refused. A character GB2312 lacks is kept as\n"
    "      GBK has it, except a traditional form, which becomes simplified (not\n"
    "      one of the present-day standard list, which names use as it is);\n"
    "      whatever still cannot be stored, and what is cut at 50 bytes, is\n"
    "      listed with its file and line. Files of any size are read in pieces.\n"
    "      --update: a card that stands for one in the book (the same UID as\n"
    "      export gives, or the same name with the same e-mail or telephone\n"
    "      digits) updates that card's empty or other fields instead of coming\n"
    "      in as a second; each change is listed field by field.\n"
    "      --dry-run prints what would change and changes nothing.\n",
    import_command,
};

}  // namespace cli
