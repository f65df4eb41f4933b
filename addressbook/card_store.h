// The card store: every card of the address book in a doubly linked list in name
// order, with the one current card that the main screen shows. Filled from
// HXCARD.DBS at start-up and written back, with the listing HXCARD.GB, by every
// save. Both files are in the current directory.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>

#include "addressbook/card.h"

namespace pc {
class Dos;
}

namespace book {

// The main screen's message line; the empty text clears it.
using ShowMessage = std::function<void(const char* text)>;

// The names the temporary files of a save go by (for injected faults and
// errors); each file itself gets a unique name made from them, beside the old
// file it is renamed over.
inline constexpr const char* database_temp_name = "HXCARD.$DB";
inline constexpr const char* listing_temp_name = "HXCARD.$GB";

class CardStore {
public:
    explicit CardStore(ShowMessage show_message = {});
    ~CardStore();
    CardStore(const CardStore&) = delete;
    CardStore& operator=(const CardStore&) = delete;

    // A new card with the image's text, linked in by name: a card with an empty
    // name goes after the last card, any other before the first card whose name
    // is greater (compared as unsigned bytes) or empty, so equal names keep their
    // order of insertion and empty names stay at the end. The new card becomes
    // current. On a memory shortage shows "纪录太多，内存不够！", changes nothing
    // and returns null.
    Card* insert(const CardFields& image);

    // Unlinks and frees a card. The last remaining card is never deleted. The
    // head's successor, else the last card's predecessor, else the deleted card's
    // successor becomes current. Returns 0 when nothing was deleted, else 1.
    int delete_card(Card* card);

    // Moves of the current card. next and previous return -1 and change nothing
    // when there is no such card, else 0.
    void first();
    void last();
    int next();
    int previous();
    // For the search: any card of this store.
    void make_current(Card* card) { current_ = card; }

    Card* head() const { return head_; }
    Card* tail() const { return tail_; }
    Card* current() const { return current_; }
    size_t count() const { return count_; }
    // The 1-based place of the current card from the head, 0 for an empty list.
    size_t position() const;

    // Fills the empty store from HXCARD.DBS (text mode: CR LF is one line end and
    // a 1Ah byte ends the file). The result is the list that inserting every
    // complete record in file order gives: name order, equal names and the cards
    // with empty names in file order, the empty ones last; the card of the last
    // record is current. Without a file or without a complete record the store
    // gets one blank card. Any cards held before are dropped.
    void load(pc::Dos& dos);

    // Writes HXCARD.DBS and HXCARD.GB in list order. Each goes to a new file of
    // its own in the same directory first (pc::FileReplacement); only when both
    // are complete on the disk are they renamed over the old files, so a failed
    // save leaves the old files as they were. Returns whether the save succeeded.
    bool save(pc::Dos& dos);

    // The break callback: the save with "Autosaving DataBase..." on the message
    // line while it runs.
    bool autosave(pc::Dos& dos);

    // The most cards the heap may hold, to test memory shortages.
    void set_card_limit(size_t limit) { card_limit_ = limit; }

private:
    Card* allocate_card(const CardFields& image);
    void show(const char* text) const;
    void clear();

    ShowMessage show_message_;
    Card* head_ = nullptr;
    Card* tail_ = nullptr;
    Card* current_ = nullptr;
    size_t count_ = 0;
    size_t card_limit_ = std::numeric_limits<size_t>::max();
    // The current card's place when known, so that the record counter does not
    // walk the list after every move.
    mutable const Card* position_card_ = nullptr;
    mutable size_t position_ = 0;
};

}  // namespace book
