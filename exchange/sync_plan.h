// What a sync does, decided from the three things it sees: the state the last
// sync left (HXCARD.UID), the cards here, and the .vcf files of the vdir. Pure:
// the caller reads and writes the files.
//
// A card of the state is found here by its field hashes: the same hashes, the
// card as it was; else the card the vdir's version now equals (both sides made
// the same change); else the most alike card left of the same name, or one
// renamed (nothing else changed, or one field more and a word of the name
// kept), edited; else none, deleted. It is found in the vdir by
// its UID (a .vcf without one by its file name): the same bytes, unchanged;
// other bytes with the same fields (a property hxcard does not hold changed,
// or the server wrote it anew), unchanged for the card; other fields, changed;
// no file, deleted.
//
//   here \ vdir   unchanged     changed              deleted
//   unchanged     -             pull_update          pull_delete
//   edited        push_update   conflict (or agree)  resend
//   deleted       push_delete   restore              forget
//
// An edit always wins over a deletion, so a card is never lost to one; an edit
// on both sides keeps both versions. A .vcf the state does not know is a new
// card for here (or tied to an equal card here, adopt); a card here the state
// does not know goes to the vdir. A .vcf that cannot be read is left alone and
// its card here kept as it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exchange/sync_state.h"

namespace exchange {

// A .vcf of the vdir as the plan sees it.
struct VdirItemView {
    std::string uid;   // empty: the file has none
    std::string file;  // its name in the vdir
    uint64_t hash = 0;
    bool readable = false;  // one vCard, read into `fields`
    FieldHashes fields{};   // of the card it gives
    std::string name;       // that card's name (GB2312)
    bool salvaged = false;  // named by a damaged line of the state
};

// A card here as the plan sees it.
struct CardView {
    FieldHashes fields{};
    std::string name;  // GB2312
};

enum class SyncStep : uint8_t {
    unchanged,    // the same on both sides (the .vcf's hash may be new)
    pull_new,     // a new .vcf becomes a card here
    pull_update,  // the card takes the .vcf's changes
    pull_delete,  // the .vcf was deleted: so is the card
    restore,      // deleted here but changed in the vdir: the card comes back
    push_new,     // a new card here becomes a .vcf
    push_update,  // the .vcf takes the card's edit
    push_delete,  // the card was deleted here: so is the .vcf
    resend,       // the .vcf was deleted but the card edited here: it goes back
    adopt,        // a .vcf the state does not know equals a card here
    agree,        // both sides changed and now hold the same card
    conflict,     // edited on both sides: both versions are kept
    forget,       // deleted on both sides
    left_alone,   // the .vcf cannot be read: it and the card stay as they are
    duplicate,    // a second .vcf with the UID of another: left alone
    wait,         // edited here, waiting for the server's version (HXCARD.UID's "W")
};

struct PlannedStep {
    SyncStep step;
    int entry = -1;  // index into the state's entries
    int card = -1;   // index into the cards here
    int item = -1;   // index into the vdir's items
};

// The steps, every entry, card and item in exactly one of them. `cards` are the
// field hashes of the cards here that carry anything (blank cards are not
// synced).
//
// With `tie_by_content` (the state lost lines), a .vcf the state does not know
// but a damaged line of it names (`salvaged`) and a card here the state does
// not know that are alike by the rule above (the same name, or a name changed
// with little else) are one card edited here (push_update with no entry),
// before either is taken for a new one.
std::vector<PlannedStep> plan_sync(const std::vector<SyncEntry>& entries,
                                   const std::vector<CardView>& cards,
                                   const std::vector<VdirItemView>& items,
                                   bool tie_by_content = false);

}  // namespace exchange
