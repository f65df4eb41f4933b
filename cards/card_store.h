// The card store: every card of the address book in a doubly linked list in name
// order, with the one current card that the main screen shows. Filled from
// HXCARD.DBS at start-up and written back, with the listing HXCARD.GB, by every
// save. Both files are in the current directory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card.h"
#include "cards/card_arena.h"
#include "cards/card_lock.h"
#include "platform/background_job.h"

namespace pc {
class Dos;
}

namespace book {

// The message line while the autosave runs.
inline constexpr const char* autosave_text = "Autosaving DataBase...";

// The main screen's message line; the empty text clears it.
using ShowMessage = std::function<void(const char* text)>;

// The names the temporary files of a save go by (for injected faults and
// errors); each file itself gets a unique name made from them, beside the old
// file it is renamed over.
inline constexpr const char* database_temp_name = "HXCARD.$DB";
inline constexpr const char* listing_temp_name = "HXCARD.$GB";
// Every such name of the card directory's files is this and two capital
// letters ($DB, $GB, $BK, and those of the sync).
inline constexpr const char* temporary_family = "HXCARD.$";

// Turns the eleven values of one record, as the file holds them (in file
// order, each at most record_value_capacity bytes), into a card. For files
// whose text must be converted on the way in; the record's number counts from 1.
using RecordDecoder = std::function<void(std::span<const std::string_view, card_field_count> values,
                                         size_t record_number, CardFields& card)>;
inline constexpr size_t record_value_capacity = 1024;

// What reading HXCARD.DBS found.
struct DatabaseRead {
    bool opened = false;     // there was a file
    bool whole = true;       // all of it was read (a read error stops short)
    bool utf8_text = false;  // it is UTF-8 text and no GB2312 (read without a decoder)
};

// Every complete record of HXCARD.DBS in the current directory, in file
// order, as the load takes them (through the decoder when there is one):
// for a reader that wants the cards without the store.
DatabaseRead read_database(pc::Dos& dos, const std::function<void(const CardFields&)>& on_card,
                           const RecordDecoder& decoder = {});

// What a save did besides writing HXCARD.DBS, which the user is told.
struct SaveNote {
    enum class Kind : uint8_t {
        kept_changed,  // HXCARD.DBS had changed since it was read; that version is kept as `file`
        kept_unread,   // HXCARD.DBS had not been read whole; it is kept as `file`
        saved_beside,  // another program holds the cards: they went to `file`, HXCARD.DBS untouched
        saved_beside_bad_lock,  // the same, for HXCARD.LCK being unusable (`cause` says how)
        no_backup,              // HXCARD.BAK could not be made; the save went on
        kept_original,  // the file read (converted, with losses) is kept as `file`, never replaced
        listing_unwritten,  // HXCARD.DBS holds the cards, but the listing `file` could not be
                            // replaced
    };
    Kind kind;
    std::string file;
    std::string cause = {};  // for saved_beside_bad_lock: what is wrong with HXCARD.LCK, in English
    bool operator==(const SaveNote&) const = default;
};
// The note for the message line (GB2312) and for standard error (English).
std::string save_note_message(const SaveNote& note);
std::string save_note_report(const SaveNote& note);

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

    // Adds cards as inserting them one by one in name order would: taken in
    // name order (empty names last, equal names in the order given), each goes
    // in front of the first card whose name is greater or empty. One walk of
    // the list for all of them. The last one in that order becomes current. On
    // a memory shortage shows "纪录太多，内存不够！" and stops; returns how many
    // were added.
    size_t merge(std::span<const CardFields> cards);

    // Gives a card of this store the image's text (each field as set_field
    // keeps it); the card keeps its place in the list. False (and the card as
    // it was) on a memory shortage.
    bool set_fields(Card* card, const CardFields& image);
    bool set_field(Card* card, Field field, std::string_view text);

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
    // The 1-based place of any card of this store.
    size_t place_of(const Card* card) const;

    // Fills the empty store from HXCARD.DBS (text mode: CR LF is one line end and
    // a 1Ah byte ends the file). The result is the list that inserting every
    // complete record in file order gives: name order, equal names and the cards
    // with empty names in file order, the empty ones last; the card of the last
    // record is current. Without a file or without a complete record the store
    // gets one blank card. Any cards held before are dropped. With a decoder,
    // every record's values go through it instead of being taken as they are.
    // The lock of the card directory (CardLock) is taken here and held for the
    // run. What the load read is remembered: a file that could not be read to
    // its end (or whose cards did not all fit) is never taken for the whole book.
    // looking: for a program that only looks (a dry run): the lock is taken
    // only when its file is there (nothing is made in the directory) and
    // nothing is removed.
    enum class Purpose : uint8_t { saving, looking };
    void load(pc::Dos& dos, const RecordDecoder& decoder = {}, Purpose purpose = Purpose::saving);
    // The card directory's lock: why the store does not hold it.
    const CardLock& lock() const { return lock_; }

    // Whether the file the last load read was well-formed UTF-8 holding more
    // than ASCII and no GB2312 text: written by a Linux editor or a
    // spreadsheet, and to be loaded again through a decoder (whose load the
    // first save then keeps as HXCARD.BAK, as every first save does).
    bool loaded_utf8_text() const { return loaded_utf8_text_; }
    // The file the load read is to be kept whole: the first save gives it a
    // name of its own (HXCARD.001 ...), which no later save or run replaces,
    // as HXCARD.BAK is replaced. For a file the load could not take without
    // losses (UTF-8 text with characters GB2312 lacks).
    void keep_original() { keep_original_ = true; }

    // Writes HXCARD.DBS and HXCARD.GB in list order. Each goes to a new file of
    // its own in the same directory first (pc::FileReplacement); only when both
    // are complete on the disk are they renamed over the old files, so a failed
    // save leaves the old files as they were. Before HXCARD.DBS is replaced:
    // - when it is not the file this store read or last wrote (another program
    //   changed it, or it was not read whole), it is kept as HXCARD.001 ... first;
    // - else the first save of the run keeps it as HXCARD.BAK.
    // While another program holds the lock, HXCARD.DBS and HXCARD.GB are left
    // alone and the cards go to a file of their own (HXCARD.001 ..., the same one
    // for the whole run). Returns whether the cards are on the disk; the notes
    // say where, when it was not simply HXCARD.DBS.
    bool save(pc::Dos& dos);
    // For a run whose last save failed: the cards, as HXCARD.DBS holds them,
    // in a new file private to the user, the first free HXCARD.001 ... of the
    // first of `directories` where one can be written ("" stands for the card
    // directory). The host path of that file, or "" when none could be.
    std::string save_emergency_copy(pc::Dos& dos, std::span<const std::string> directories);
    // Whether the cards held are exactly what HXCARD.DBS holds: none added,
    // changed or deleted since the load, or since the last save that wrote
    // the file, which was read whole and has not changed on the disk since
    // (no file then and none now counts, for the blank card of an empty
    // book). A save that fails then loses nothing: a book on a read-only
    // disk is only being looked at.
    bool matches_database(pc::Dos& dos) const;
    // Whether this store holds the card directory's lock (taken by load, or by
    // a later save once the other program has let it go).
    bool holds_lock() const { return lock_.held(); }
    // The notes of the last save, and every note of the run in order.
    const std::vector<SaveNote>& last_save_notes() const { return notes_; }
    const std::vector<SaveNote>& run_notes() const { return run_notes_; }
    // What the load found that the user must know (GB2312, for the message line
    // once the screen is up): HXCARD.DBS not read to its end, or held by another
    // program. Empty when nothing.
    const std::string& load_notice() const { return load_notice_; }

    // The break callback: the save with "Autosaving DataBase..." on the message
    // line while it runs, and its note after it. A break that comes while a
    // save runs (Ctrl-C inside it) adds none: the save under way has the cards.
    bool autosave(pc::Dos& dos);

    // The save done by a copy of the program while this one goes on (the
    // autosave of a large book must not stop the keyboard): the copy writes
    // the cards as they are now, by the same save (the lock this store holds,
    // the check of HXCARD.DBS on the disk, HXCARD.BAK, the side files). False
    // when no copy could be made: nothing was done. While one is at work, a
    // second one asked for starts once the first has ended.
    bool start_background_save(pc::Dos& dos);
    enum class BackgroundSave : uint8_t { none, running, saved, failed };
    // The end of the background save: what it did (the file it wrote, the
    // backup, its notes) becomes this store's as if the save had run here.
    // wait: until the copy has ended. Every save, and the load, wait first.
    BackgroundSave finish_background_save(pc::Dos& dos, bool wait);
    bool background_save_running() const { return job_.running(); }

    // The most cards the heap may hold, to test memory shortages.
    void set_card_limit(size_t limit) { card_limit_ = limit; }

private:
    class Staging;
    // A stretch of consecutive cards of the list. The stretches, in list
    // order, count the places: a card's place is the counts of the stretches
    // before its own and its steps from its stretch's first card.
    struct Stretch {
        Card* first = nullptr;
        uint32_t count = 0;
        uint32_t place = 0;  // its index in stretch_order_
    };
    // Cards in a stretch after a load, and the most a stretch holds before it
    // is cut in two: at a million cards a place is counted over a few thousand
    // stretches and at most a thousand cards.
    static constexpr uint32_t stretch_cards = 512;
    static constexpr uint32_t stretch_most = 2 * stretch_cards;

    // A card with the image's text, not yet linked; null on a memory shortage.
    Card* allocate_card(const CardFields& image);
    // Links a new card in front of `before`, or after the last card when null.
    void link_before(Card* card, Card* before);
    void unlink(Card* card);
    // The stretches' bookkeeping for a card linked in or about to be unlinked.
    void count_in(Card* card);
    void count_out(Card* card);
    uint32_t new_stretch(Card* first, uint32_t count, uint32_t place);
    void split(uint32_t number);
    void show(const char* text) const;
    void clear();
    // The parts of a load and a save.
    bool build_list(Staging& staging);
    // in_copy: run by a background copy, which tells the program early of
    // the file it is about to put in place.
    bool write_files(pc::Dos& dos, bool in_copy = false);
    bool keep_previous(pc::Dos& dos);
    bool save_beside(pc::Dos& dos);
    void note(SaveNote::Kind kind, const std::string& file, const std::string& cause = "");
    // What a save leaves in the store, as bytes a background copy reports.
    std::string save_state() const;
    bool take_save_state(const std::string& bytes);

    ShowMessage show_message_;
    std::unique_ptr<CardArena> arena_;
    Card* head_ = nullptr;
    Card* tail_ = nullptr;
    Card* current_ = nullptr;
    size_t count_ = 0;
    size_t card_limit_ = std::numeric_limits<size_t>::max();
    bool loaded_utf8_text_ = false;
    std::vector<Stretch> stretches_;        // by number (Card::stretch)
    std::vector<uint32_t> stretch_order_;   // their numbers in list order
    std::vector<uint32_t> free_stretches_;  // numbers to use again
    // The current card's place when known, so that the record counter does not
    // count after every move.
    mutable const Card* position_card_ = nullptr;
    mutable size_t position_ = 0;

    CardLock lock_;
    CardFileStamp stamp_;  // HXCARD.DBS as this store read or last wrote it
    // HXCARD.DBS as a background copy ended without its report was about to
    // write it (it may or may not have): a file like it is this store's too.
    CardFileStamp copy_stamp_;
    bool backup_done_ = false;    // HXCARD.BAK made (or the old file kept) in this run
    bool keep_original_ = false;  // the file read is still to be kept beside
    std::string side_file_;       // where the cards go while another program holds the lock
    std::string load_notice_;
    std::vector<SaveNote> notes_;
    std::vector<SaveNote> run_notes_;
    bool saving_ = false;  // a save runs here now (a break inside it starts none)
    pc::BackgroundJob job_;
    bool save_again_ = false;  // a background save was asked for while one was at work
    // Counts every change of the cards (an insert, a merge, a card's text made
    // different, a delete); the count HXCARD.DBS holds, by the load or the
    // last save that wrote it; the count a background save is writing.
    uint64_t changes_ = 0;
    uint64_t changes_on_disk_ = 0;
    uint64_t changes_in_copy_ = 0;
};

// The notice of a load (see CardStore::load_notice).
std::string load_notice_text(const CardFileStamp& stamp, bool short_of_memory, size_t cards,
                             const CardLock& lock);

}  // namespace book
