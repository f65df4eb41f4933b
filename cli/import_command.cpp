// hxcardctl import: the cards of vCard and CSV files into HXCARD.DBS.
#include <cstdio>
#include <string>
#include <unordered_map>

#include "cards/card_store.h"
#include "cli/arguments.h"
#include "cli/card_directory.h"
#include "cli/commands.h"
#include "exchange/card_files_in.h"

namespace cli {
namespace {

std::string key_of(const book::CardFields& card) {
    std::string key;
    for (const auto& text : card.text) {
        key.append(text);
        key.push_back('\0');
    }
    return key;
}

// "FILE:LINE: " of a message.
std::string place(const std::string& file, size_t line) {
    return line > 0 ? file + ":" + std::to_string(line) + ": " : file + ": ";
}

}  // namespace

int import_command(const Context& context, const std::vector<std::string>& args) {
    const ParsedArguments parsed =
        parse_arguments(args, {{'n', "dry-run", false}, {'f', "format", true}, {'e', "encoding", true}});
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
    const std::string encoding = parsed.value("encoding").value_or("");

    CardDos card_dos;
    if (!card_dos.take_fault_setting()) return exit_bad_input;
    // Every input is read before the card directory is touched: one that
    // cannot be read leaves nothing behind there, not even a lock file.
    std::vector<std::string> inputs;
    for (const std::string& name : parsed.operands) {
        std::optional<std::string> bytes = read_input(from_start(context.start_directory, name));
        if (!bytes) return exit_bad_input;
        inputs.push_back(std::move(*bytes));
    }
    book::CardStore store;
    // A dry run only looks: it makes no lock file.
    const exchange::LoadedCards loaded = exchange::load_card_store(
        card_dos.dos, store, dry_run ? book::CardStore::Purpose::looking : book::CardStore::Purpose::saving);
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
    book::Card* const placeholder =
        store.count() == 1 && book::is_blank(store.head()->fields) ? store.head() : nullptr;
    std::unordered_map<std::string, size_t> existing;  // a card's text -> how many such cards in the book
    if (placeholder == nullptr)
        for (const book::Card* c = store.head(); c != nullptr; c = c->next) ++existing[key_of(c->fields)];

    std::string report;
    std::vector<book::CardFields> added;
    size_t read = 0, duplicates = 0;
    exchange::CardTextConverter converter;
    for (size_t file = 0; file < parsed.operands.size(); ++file) {
        const std::string& name = parsed.operands[file];
        // Files given together come in as if imported one after another: the
        // cards of the files before are in the book when this one is checked,
        // and each card of the book stands for one incoming card of each file.
        const bool more_files = file + 1 < parsed.operands.size();
        std::vector<std::string> added_keys;
        std::unordered_map<std::string, size_t> counts_of_this_file;
        if (parsed.operands.size() > 1) counts_of_this_file = existing;
        std::unordered_map<std::string, size_t>& available =
            parsed.operands.size() > 1 ? counts_of_this_file : existing;
        const exchange::ReadCards cards = exchange::read_cards(inputs[file], format, encoding);
        for (const exchange::SourceNote& problem : cards.problems) report += place(name, problem.line) + problem.text + "\n";
        if (!cards.error.empty()) {
            std::fputs(report.c_str(), stdout);
            complain(name + ": " + cards.error);
            return exit_bad_input;
        }
        for (const exchange::IncomingCard& in : cards.cards) {
            ++read;
            std::vector<exchange::FieldNote> field_notes;
            const book::CardFields card = converter.to_card(in.values, field_notes);
            const std::string label = card_label(card);
            for (const exchange::SourceNote& note : in.notes)
                report += place(name, note.line) + label + ": " + note.text + "\n";
            for (const exchange::FieldNote& note : field_notes)
                report += place(name, in.line) + label + ": " + exchange::field_label(note.field) + ": " +
                          note.text + "\n";
            if (book::is_blank(card)) {
                report += place(name, in.line) + "a card with nothing to store, left out\n";
                continue;
            }
            // Exact duplicates of cards already in the book are not added again;
            // each card there stands for one incoming card. The card is
            // compared as it will be stored (a '"' as ＂, cut at 50 bytes).
            auto found = available.find(key_of(card));
            if (found != available.end() && found->second > 0) {
                --found->second;
                ++duplicates;
                report += place(name, in.line) + label + ": already in HXCARD.DBS, skipped\n";
                continue;
            }
            if (dry_run) report += place(name, in.line) + label + ": would be added\n";
            added.push_back(card);
            if (more_files) added_keys.push_back(key_of(card));
        }
        for (std::string& key : added_keys) ++existing[std::move(key)];
    }

    if (loaded.converted)
        report += loaded.lossy > 0 ? "HXCARD.DBS was UTF-8 text and is read converted, with characters left out; "
                                     "its original is kept under a name of its own when it is saved\n"
                                   : "HXCARD.DBS was UTF-8 text and is read converted; its original is kept as "
                                     "HXCARD.BAK when it is saved\n";
    if (read == 0) {
        std::fputs(report.c_str(), stdout);
        complain("no card found in the input");
        return exit_nothing;
    }
    if (dry_run) {
        if (store.lock().refusal() != book::CardLock::Refusal::none)
            report += store.lock().refusal_text() + ": an import now would be refused\n";
        report += std::to_string(added.size()) + " cards would be added, " + std::to_string(duplicates) +
                  " skipped as already there; HXCARD.DBS is not changed\n";
        return write_output("", report) ? exit_done : exit_bad_input;
    }
    if (!added.empty()) {
        const bool merged = store.merge(added) == added.size();
        if (merged && placeholder != nullptr) store.delete_card(placeholder);
        if (!merged || !store.save(card_dos.dos)) {
            std::fputs(report.c_str(), stdout);
            complain("the cards could not be saved to HXCARD.DBS; it is as it was");
            return exit_bad_input;
        }
        bool listing_written = true;
        for (const book::SaveNote& note : store.last_save_notes()) {
            report += book::save_note_report(note) + "\n";
            if (note.kind == book::SaveNote::Kind::listing_unwritten) listing_written = false;
        }
        if (!listing_written) {
            std::fputs(report.c_str(), stdout);
            complain("the cards were added to HXCARD.DBS, but its listing HXCARD.GB could not be written");
            return exit_bad_input;
        }
    }
    report += std::to_string(added.size()) + " cards added to HXCARD.DBS, " + std::to_string(duplicates) +
              " skipped as already there\n";
    return write_output("", report) ? exit_done : exit_bad_input;
}

}  // namespace cli
