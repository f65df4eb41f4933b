// What the commands that change cards one at a time share (add, add-email,
// edit, delete): the store loaded with the card directory's lock, as import
// takes it, the cards a query finds in it, questions on the terminal, and the
// save.
#pragma once

#include <string>
#include <vector>

#include "cards/card_store.h"
#include "cli/card_directory.h"
#include "cli/commands.h"
#include "exchange/card_text.h"

namespace cli {

// The store of the card directory, loaded and locked. False with a message
// ending in `what` ("nothing was added") when another program holds the cards
// or HXCARD.DBS could not be read to its end.
bool open_locked_store(CardDos& card_dos, book::CardStore& store, const std::string& what);

// The cards of the store that `query_text` finds, in the list's order.
std::vector<book::Card*> find_in_store(const Context& context, CardDos& card_dos,
                                       const book::CardStore& store, const std::string& query_text);

// Whether the store holds no card but the blank one a book without cards has.
bool holds_no_card(const book::CardStore& store);

// A card whose text is stored: in its place in name order (a new name moves it).
// False on a memory shortage.
bool store_card_text(book::CardStore& store, book::Card* card, const book::CardFields& text);

// The last save's notes, a line each, onto `report`; false when one says the
// listing HXCARD.GB could not be written (that one left for the caller to say).
bool save_notes_report(const book::CardStore& store, std::string& report);

// Saves with the save's notes and `done` on standard output; false with a
// message when the save failed.
bool save_store(CardDos& card_dos, book::CardStore& store, const std::string& done);

// The conversion's notes on a card from outside, one a line, with its label.
std::string field_notes_text(const std::string& label,
                             const std::vector<exchange::FieldNote>& notes);

// Asks on standard error and reads the answer from standard input, a line
// (the terminal, or what a script gives); nullopt at its end.
std::optional<std::string> ask(const std::string& question);

}  // namespace cli
