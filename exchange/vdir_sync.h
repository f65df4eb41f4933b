// Two-way sync of the card files of a directory with a vdir (see vdir.h and
// sync_plan.h): new, edited and deleted cards go across both ways, an edit on
// both sides keeps both versions, and HXCARD.UID records what both sides held.
//
// What is written, in turn: the .vcf files, then HXCARD.DBS, then HXCARD.UID.
// A write that fails leaves the state so that the next sync does that part
// again, never so that it takes a missing card for a deleted one; and when
// HXCARD.UID itself cannot be written, the next sync ties the cards that are
// equal on both sides together again.
#pragma once

#include <string>
#include <vector>

#include "cards/card_store.h"
#include "platform/dos.h"
#include "platform/host_file.h"

namespace exchange {

struct SyncOptions {
    bool dry_run = false;       // decide and report, write nothing
    bool force_delete = false;  // a side that lost every card may delete them all on the other
    // In a round with vdirsyncer: the .vcf files this sync writes are marked
    // as not yet taken by vdirsyncer (see HXCARD.UID's "S"); the sync after a
    // vdirsyncer run that ended well (`confirm_sent`) takes the marks off
    // those it finds as written.
    bool mark_sent = false;
    bool confirm_sent = false;
    // .vcf files this round wrote over others, which vdirsyncer then found
    // changed on the server too and could not send (no conflict resolution):
    // each is put back as it was (the bytes given), and its card waits for
    // the server's version.
    std::vector<std::pair<std::string, std::string>> put_back;
    // Whether a .vcf left alone that the state does not know yet is written
    // into it as known. A round with vdirsyncer records one only after a
    // vdirsyncer run that ended well (then vdirsyncer has it, from the
    // server or sent there), so that one the server refuses stays new.
    bool record_new_left_alone = true;
};

struct SyncChange {
    enum class Kind {
        added_here,
        changed_here,
        deleted_here,
        restored_here,  // deleted here, changed in the vdir: it came back
        added_to_vdir,
        changed_in_vdir,
        deleted_from_vdir,
        sent_again,  // deleted in the vdir, edited here: it went back
        conflict,    // edited on both sides: both kept (detail: conflict_notes_full
                     // when the vdir's version had no room for the note)
        left_alone,  // a .vcf that could not be read
        held_back,   // put back as it was: see SyncOptions::put_back
    };
    Kind kind;
    std::string name;    // the card's name, UTF-8 ("(no name)" for none)
    std::string file;    // the .vcf's name in the vdir
    std::string detail;  // why a file was left alone; of a conflict, see above
};

struct SyncResult {
    // Not empty: the sync did not run (a bad vdir, an unreadable state, a side
    // emptied without force_delete); nothing was written.
    std::string refused;
    std::vector<SyncChange> changes;
    // What cards taken from the vdir lost or changed on their way into the
    // card fields, as an import says it ("FILE:LINE: NAME: ..."), and other
    // remarks.
    std::vector<std::string> notes;
    // Writes that failed; the next sync does their work again.
    std::vector<std::string> failures;
    // Whether a .vcf was written or deleted: only then has vdirsyncer
    // anything to send.
    bool vdir_changed = false;
    // The .vcf files left alone that the last sync did not see as they are
    // (put into the vdir since, from outside a round), which vdirsyncer would
    // try to send to the server.
    std::vector<std::string> new_left_alone;
    // The .vcf files written over others, each with the bytes it replaced
    // (for SyncOptions::put_back).
    std::vector<std::pair<std::string, std::string>> replaced;
    // Whether the state holds .vcf files written in a round with vdirsyncer
    // that no vdirsyncer run has yet been seen to take (SyncOptions::mark_sent).
    bool sent_unconfirmed = false;
};

// The sync of the loaded store (the card files of the current directory,
// through `dos`) with the vdir at `vdir` (a host path to an existing
// directory, its files read and written through `vdir_files`). The caller
// holds the card directory's lock.
SyncResult sync_with_vdir(pc::Dos& dos, pc::HostFiles& vdir_files, book::CardStore& store,
                          const std::string& vdir, const SyncOptions& options = {});

// The note a card kept from the other side of a conflict carries (GB2312).
extern const char* const conflict_note;
// The detail of a conflict whose card from the vdir has no empty note line,
// so that it carries no conflict note.
extern const char* const conflict_notes_full;

}  // namespace exchange
