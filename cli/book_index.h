// What an import looks up in the book: the cards equal to an incoming one
// (each card of the book stands for one incoming card), and for --update the
// card an incoming one stands for: the same UID (as export gives the cards),
// else the same name with the same e-mail address or the same telephone
// number (its digits).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "cards/card_store.h"

namespace cli {

class EqualCards {
public:
    // Every card of the store but `leave_out`.
    void build(const book::CardStore& store, const book::Card* leave_out);
    // Whether an unclaimed card of the book has exactly these fields; claims it.
    bool claim(const book::CardFields& card);
    // Takes a card out before it changes or goes.
    void forget(const book::Card* card);

private:
    struct Entry {
        uint64_t hash;
        const book::Card* card;  // null: claimed or gone
    };
    std::vector<Entry> entries_;  // by hash
};

class MatchingCards {
public:
    void build(const book::CardStore& store, const book::Card* leave_out);
    // The card of the book `card` (with its UID, empty when it has none)
    // stands for, or null.
    book::Card* find(const book::CardFields& card, const std::string& uid);
    // A card that was given other fields and now is `now`.
    void replaced(book::Card* old, const book::CardFields& old_fields, book::Card* now);

private:
    void build_uids();
    const book::CardStore* store_ = nullptr;
    const book::Card* leave_out_ = nullptr;
    std::unordered_map<std::string, std::vector<book::Card*>> by_name_;
    std::unordered_map<std::string, book::Card*> by_uid_;
    std::unordered_map<const book::Card*, std::string> uid_of_;
    bool uids_built_ = false;
};

// A field's change in an update.
struct FieldChange {
    book::Field field;
    std::string before, after;  // GB text
};

// What an incoming card changes in the card it stands for: every field it
// gives that the card has empty or otherwise. A field it leaves empty stays.
std::vector<FieldChange> update_changes(const book::CardFields& stored,
                                        const book::CardFields& incoming);

}  // namespace cli
