/*
 * Carries a card change from the locked load to the save. A command first opens the store, which
 * refuses a book that is locked elsewhere or partly read, then picks cards by query, changes them
 * in memory and writes the store back with its notes. The changes stay in memory until save_store
 * succeeds. Questions go to standard error, which keeps them out of the report on standard output.
 */
#include "cli/card_changes.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "cli/arguments.h"
#include "cli/card_query.h"
#include "cli/card_selection.h"
#include "exchange/card_files_in.h"

namespace cli {

bool open_locked_store(CardDos& card_dos, book::CardStore& store, const std::string& what) {
    const exchange::LoadedCards loaded = exchange::load_card_store(card_dos.dos, store);
    // The lock is checked after loading, and before the load's own result, so a refusal is
    // reported as such.
    if (!store.holds_lock()) {
        complain(store.lock().refusal_text() + "; " + what);
        return false;
    }
    // Saving a store that was read in part would drop the cards that were not read.
    if (!store.load_notice().empty() || !loaded.whole) {
        complain("HXCARD.DBS could not be read to its end; " + what);
        return false;
    }
    if (loaded.converted)
        std::printf(
            loaded.lossy > 0
                ? "HXCARD.DBS was UTF-8 text and is read converted, with characters left out; "
                  "its original is kept under a name of its own when it is saved\n"
                : "HXCARD.DBS was UTF-8 text and is read converted; its original is kept as "
                  "HXCARD.BAK when it is saved\n");
    return true;
}

std::vector<book::Card*> find_in_store(const Context& context, CardDos& card_dos,
                                       const book::CardStore& store,
                                       const std::string& query_text) {
    const std::optional<exchange::NameReadings> readings =
        query_readings(context, card_dos, query_text);
    exchange::CardTextConverter converter;
    const CardQuery query(query_text, converter, readings ? &*readings : nullptr);
    std::vector<book::Card*> found;
    std::array<std::string_view, book::card_field_count> values;
    for (book::Card* c = store.head(); c != nullptr; c = c->next) {
        // The blank card stands for no entry, so it is no result.
        if (c->fields.blank()) continue;
        for (size_t i = 0; i < book::card_field_count; ++i)
            values[i] = std::string_view(c->fields.at(i), c->fields.length_at(i));
        // The record's text is left empty, which makes CardQuery::could_hold pass and the values
        // be searched one by one.
        if (query.matches(book::DbsRecord{values, {}})) found.push_back(c);
    }
    return found;
}

bool holds_no_card(const book::CardStore& store) {
    return store.count() == 0 || (store.count() == 1 && store.head()->fields.blank());
}

bool store_card_text(book::CardStore& store, book::Card* card, const book::CardFields& text) {
    // With the name unchanged, the card's place in name order holds and its fields are set where
    // it is.
    if (std::strcmp(card->fields.field(book::Field::name), text.field(book::Field::name)) == 0)
        return store.set_fields(card, text);
    // The new card goes in before the old one is deleted, so a failed insert leaves the old card
    // in the store. After a move `card` no longer stands for the stored entry.
    book::Card* const moved = store.insert(text);
    return moved != nullptr && store.delete_card(card) == 1;
}

bool save_notes_report(const book::CardStore& store, std::string& report) {
    bool listing_written = true;
    for (const book::SaveNote& note : store.last_save_notes()) {
        // An unwritten listing is the caller's failure to say, once.
        if (note.kind == book::SaveNote::Kind::listing_unwritten) listing_written = false;
        else report += book::save_note_report(note) + "\n";
    }
    return listing_written;
}

// The order matters: notes exist after the save, and `done` is added once the listing is known to
// be written. With a failed listing the other notes are still printed, but not `done`, and the
// result is false.
bool save_store(CardDos& card_dos, book::CardStore& store, const std::string& done) {
    if (!store.save(card_dos.dos)) {
        complain("the cards could not be saved to HXCARD.DBS; it is as it was");
        return false;
    }
    std::string report;
    if (!save_notes_report(store, report)) {
        std::fputs(report.c_str(), stdout);
        complain("HXCARD.DBS was saved, but its listing HXCARD.GB could not be written");
        return false;
    }
    report += done + "\n";
    // The empty path means standard output.
    return write_output("", report);
}

std::string field_notes_text(const std::string& label,
                             const std::vector<exchange::FieldNote>& notes) {
    std::string text;
    for (const exchange::FieldNote& note : notes)
        text += label + ": " + exchange::field_label(note.field) + ": " + note.text + "\n";
    return text;
}

std::optional<std::string> ask(const std::string& question) {
    std::fputs(question.c_str(), stderr);
    std::fflush(stderr);
    // Read a byte at a time: what follows the line stays for the next question.
    std::string line;
    for (;;) {
        char c;
        const ssize_t n = ::read(0, &c, 1);
        // A signal can interrupt the read before any byte arrives; the read is then repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Input ending after "yes" without a newline still answers "yes". With nothing read,
            // the line break finishes the question's line. An empty line is different: it gives an
            // empty string, not nullopt.
            if (line.empty()) {
                std::fputs("\n", stderr);
                return std::nullopt;
            }
            break;
        }
        if (c == '\n') break;
        line.push_back(c);
    }
    // An answer ending in CR LF loses its CR too.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace cli
