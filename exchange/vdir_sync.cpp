#include "exchange/vdir_sync.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "exchange/sync_files.h"
#include "exchange/sync_plan.h"
#include "exchange/sync_state.h"
#include "exchange/unicode.h"
#include "exchange/vdir.h"

namespace exchange {

const char* const conflict_note = "同步冲突：这是服务器上的版本";
const char* const conflict_notes_full = "notes full";

namespace {

using Kind = SyncChange::Kind;

// Far more than the state of any address book.
constexpr size_t max_state_bytes = size_t{256} << 20;

// A .vcf of the vdir as read.
struct Item {
    VdirFile file;
    std::string path;
    uint64_t hash = 0;
    VdirCard card;
    book::CardFields fields = book::blank_card();  // the card it gives
    std::vector<FieldNote> field_notes;            // what that card could not hold as it was
};

using MaybeEntry = std::optional<SyncEntry>;

// What one step leaves in the state, which depends on whether its .vcf was
// written (`write` indexes the writes; -1: it writes none) and whether
// HXCARD.DBS was saved (or needed no save).
struct Outcome {
    int write = -1;
    MaybeEntry entries[2][2];  // [written][saved]

    const MaybeEntry& entry(bool written, bool saved) const { return entries[written][saved]; }
};

Outcome both(const SyncEntry& entry) { return {-1, {{entry, entry}, {entry, entry}}}; }
Outcome by_save(const MaybeEntry& if_saved, const MaybeEntry& if_not_saved) {
    return {-1, {{if_not_saved, if_saved}, {if_not_saved, if_saved}}};
}
Outcome by_write(int write, const MaybeEntry& if_written, const MaybeEntry& if_not_written) {
    return {write, {{if_not_written, if_not_written}, {if_written, if_written}}};
}

std::string name_of(const book::CardFields& card) {
    const char* name = card.field(book::Field::name);
    return name[0] != 0 ? card_text_to_utf8(name) : "(no name)";
}

// The fields in which two cards differ.
FieldMask fields_changed(const book::CardFields& from, const book::CardFields& to) {
    FieldMask mask{};
    for (size_t f = 0; f < mask.size(); ++f) mask[f] = std::strcmp(from.text[f], to.text[f]) != 0;
    return mask;
}

bool any(const FieldMask& mask) {
    for (const bool b : mask)
        if (b) return true;
    return false;
}

constexpr book::Field note_fields[] = {book::Field::note1, book::Field::note2, book::Field::note3};

bool has_conflict_note(const book::CardFields& card) {
    for (const book::Field f : note_fields)
        if (std::strncmp(card.field(f), conflict_note, std::strlen(conflict_note)) == 0)
            return true;
    return false;
}

// Whether all three note lines hold text: the conflict note would then cost
// the user's own text, so it is not added (the report says it instead).
bool notes_full(const book::CardFields& card) {
    for (const book::Field f : note_fields)
        if (card.field(f)[0] == 0) return false;
    return true;
}

// The card with the conflict note in its first empty note line; a card that
// has it already, or has no empty note line, is left so.
book::CardFields with_conflict_note(const book::CardFields& card) {
    book::CardFields out = card;
    if (has_conflict_note(card)) return out;
    for (const book::Field f : note_fields) {
        if (card.field(f)[0] == 0) {
            book::set_field(out, f, conflict_note);
            break;
        }
    }
    return out;
}

class Sync {
public:
    Sync(pc::Dos& dos, pc::HostFiles& vdir_files, book::CardStore& store, const std::string& vdir,
         const SyncOptions& options)
        : dos_(dos), vdir_files_(vdir_files), store_(store), vdir_(vdir), options_(options) {}

    SyncResult run();

private:
    bool read_state();
    void read_kept_vcfs();
    bool read_vdir();
    void tie_state();
    bool check_sides();
    Outcome apply(const PlannedStep& step);
    void write_vdir();
    bool save_cards();
    void save_state(const std::vector<Outcome>& outcomes, bool saved);
    void save_kept_vcfs(const SyncState& next);

    SyncEntry entry_for(const Item& item, const book::CardFields& card, uint64_t vcf,
                        Pending pending = Pending::none) const {
        return {item.card.uid, item.file.name, field_hashes(card), vcf, pending};
    }
    // A name for a new .vcf that no file of the vdir has in any letter case.
    std::string unique_name(const std::string& wanted);
    // Stages a .vcf to be written (an existing one only while it holds the
    // bytes read); the index of the write.
    int write_vcf(const std::string& name, const std::string& bytes, const Item* replaced);
    bool remove_vcf(const Item& item);
    bool still_as_read(const Item& item);
    void change(Kind kind, const std::string& name, const std::string& file,
                const std::string& detail = {}) {
        result_.changes.push_back({kind, name, file, detail});
    }
    void report_notes(const Item& item, const book::CardFields& card);
    // The card a .vcf written for `card` gives when read back; when it differs
    // (a field cleared here whose .vcf has a second property of its kind, such
    // as a home number beside the mobile one), the card here becomes that one.
    book::CardFields take_card_given(book::Card* card, const std::string& bytes,
                                     const std::string& file);

    pc::Dos& dos_;
    pc::HostFiles& vdir_files_;
    book::CardStore& store_;
    std::string vdir_;
    SyncOptions options_;
    SyncResult result_;

    SyncState state_;
    std::string state_text_;  // as read, to write only a changed state
    std::vector<std::pair<std::string, std::string>> salvaged_;  // UID and file of damaged lines
    std::vector<KeptVcf> kept_;                                  // HXCARD.VCF as read
    std::unordered_map<std::string, size_t> kept_by_file_;
    CardTextConverter converter_;
    std::vector<Item> items_;
    std::vector<book::Card*> cards_;               // the cards that carry anything, in list order
    std::unordered_set<std::string> names_taken_;  // lower case

    std::vector<book::CardFields> additions_;
    std::vector<book::Card*> deletions_;
    std::vector<Outcome> outcomes_extra_;  // of the new cards a conflict makes
    std::vector<bool> written_;            // per write: staged, then in place
    std::vector<std::string> written_names_;
    std::vector<std::string> written_bytes_;
    std::vector<std::shared_ptr<const std::string>> replaced_of_write_;  // per write, or null
    std::vector<std::pair<std::string, uint64_t>> left_now_;  // files left alone that no entry has
    std::vector<size_t> staged_writes_;                       // the writes staged, in order
};

bool Sync::read_state() {
    if (!dos_.exists(sync_state_file_name)) return true;
    std::string problem;
    std::optional<std::string> bytes =
        read_whole_file(dos_, sync_state_file_name, max_state_bytes, problem);
    if (!bytes) {
        result_.refused = std::string(sync_state_file_name) + " " + problem;
        return false;
    }
    ParsedState parsed = parse_sync_state(*bytes);
    if (!parsed.known_format) {
        result_.refused = std::string(sync_state_file_name) +
                          " is not a file of hxcardctl sync; move it (and " + sync_vcf_file_name +
                          ") away to sync with a fresh one";
        return false;
    }
    for (const std::string& p : parsed.problems)
        result_.notes.push_back(std::string(sync_state_file_name) + ": " + p);
    state_text_ = std::move(*bytes);
    state_ = std::move(parsed.state);
    salvaged_ = std::move(parsed.salvaged);
    return true;
}

void Sync::read_kept_vcfs() {
    if (!dos_.exists(sync_vcf_file_name)) return;
    std::string problem;
    std::optional<std::string> bytes =
        read_whole_file(dos_, sync_vcf_file_name, max_state_bytes, problem);
    if (!bytes) {
        result_.notes.push_back(std::string(sync_vcf_file_name) + " " + problem +
                                "; it is made again");
        return;
    }
    ParsedVcfs parsed = parse_kept_vcfs(*bytes);
    if (!parsed.problem.empty())
        result_.notes.push_back(std::string(sync_vcf_file_name) + ": " + parsed.problem);
    kept_ = std::move(parsed.vcfs);
    for (size_t i = 0; i < kept_.size(); ++i) kept_by_file_.emplace(kept_[i].file, i);
}

// The state made whole before the plan: an entry of each card whose last .vcf
// is kept but whose line HXCARD.UID lacks (a damaged line, or a state not
// written) comes again from that .vcf; and a state none of whose cards is in
// the vdir, which holds cards, is of another address book: this sync then
// starts afresh, ties the cards equal on both sides and deletes none.
void Sync::tie_state() {
    std::unordered_set<std::string> known_files, known_uids;
    for (const SyncEntry& e : state_.entries) {
        known_files.insert(e.file);
        if (!e.uid.empty()) known_uids.insert(e.uid);
    }
    size_t again = 0;
    for (const KeptVcf& kept : kept_) {
        if (known_files.count(kept.file) > 0 ||
            (!kept.uid.empty() && known_uids.count(kept.uid) > 0))
            continue;
        const VdirCard card = read_vdir_card(kept.bytes);
        if (!card.readable) continue;
        std::vector<FieldNote> notes;
        const book::CardFields fields = converter_.to_card(card.read.values, notes);
        state_.entries.push_back(
            {card.uid, kept.file, field_hashes(fields), bytes_hash(kept.bytes), Pending::none});
        known_files.insert(kept.file);
        if (!card.uid.empty()) known_uids.insert(card.uid);
        ++again;
    }
    if (again > 0)
        result_.notes.push_back(std::to_string(again) + (again == 1 ? " card" : " cards") +
                                " missing from " + sync_state_file_name +
                                " tied again by the UID of " + (again == 1 ? "its" : "their") +
                                " last .vcf (" + sync_vcf_file_name + ")");

    bool any_item = false, any_found = false;
    for (const Item& item : items_) {
        if (!item.card.readable) continue;
        any_item = true;
        if (known_files.count(item.file.name) > 0 ||
            (!item.card.uid.empty() && known_uids.count(item.card.uid) > 0))
            any_found = true;
    }
    if (!state_.entries.empty() && any_item && !any_found) {
        result_.notes.push_back(
            std::string(sync_state_file_name) + " is of a sync with another address book" +
            (state_.vdir.empty() ? std::string() : " (" + state_.vdir + ")") +
            ": none of its cards is in " + vdir_ +
            ". This sync starts afresh, ties together the cards that are equal on both sides "
            "and deletes none");
        state_.entries.clear();
        kept_.clear();
        kept_by_file_.clear();
    } else if (!state_.entries.empty() && !state_.vdir.empty() && state_.vdir != vdir_) {
        result_.notes.push_back("the vdir was " + state_.vdir +
                                " at the last sync; its cards are known by their UIDs");
    }
    state_.vdir = vdir_;
}

bool Sync::read_vdir() {
    std::vector<VdirFile> files;
    std::string problem;
    if (!list_vdir(vdir_, files, problem)) {
        result_.refused = "cannot list the vdir " + vdir_ + ": " + problem;
        return false;
    }
    items_.reserve(files.size());
    for (const VdirFile& file : files) {
        Item& item = items_.emplace_back();
        item.file = file;
        item.path = vdir_ + "/" + file.name;
        std::string lower = file.name;
        for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        names_taken_.insert(lower);
        if (!file.regular) {
            item.card.problem = "is not a regular file";
            continue;
        }
        std::optional<std::string> bytes = vdir_files_.read(item.path, max_vcf_bytes, problem);
        if (!bytes) {
            item.card.problem = problem;
            continue;
        }
        item.hash = bytes_hash(*bytes);
        item.card = read_vdir_card(*bytes);
        if (!item.card.readable) continue;
        item.fields = converter_.to_card(item.card.read.values, item.field_notes);
        // A card here without any text would not be synced back, and its .vcf
        // would then look deleted here: such a .vcf (a photo alone, say) stays
        // in the vdir untouched.
        if (book::is_blank(item.fields)) {
            item.card.readable = false;
            item.card.problem = "holds nothing the card fields can show";
        }
    }
    return true;
}

// A side that lost every card is more likely a vdir that vdirsyncer could not
// fill, or a card directory in the wrong place, than a book emptied on purpose.
bool Sync::check_sides() {
    if (state_.entries.empty() || options_.force_delete) return true;
    const size_t count = state_.entries.size();
    const std::string synced =
        std::to_string(count) + (count == 1 ? " card was" : " cards were") + " synced with it";
    if (items_.empty()) {
        result_.refused =
            "the vdir " + vdir_ + " holds no card, but " + synced +
            ". If the address book was emptied on purpose, sync with --force-delete to delete "
            "them here too; else check the vdir and vdirsyncer";
        return false;
    }
    if (cards_.empty()) {
        result_.refused =
            "HXCARD.DBS holds no card, but " + synced + " (" + vdir_ +
            "). If the cards were deleted on purpose, sync with --force-delete to delete them "
            "from the vdir too";
        return false;
    }
    return true;
}

std::string Sync::unique_name(const std::string& wanted) {
    const std::string stem = wanted.substr(0, wanted.size() - std::strlen(vcf_extension));
    std::string name = wanted;
    for (int n = 2;; ++n) {
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (names_taken_.insert(lower).second) return name;
        name = stem + "-" + std::to_string(n) + vcf_extension;
    }
}

bool Sync::still_as_read(const Item& item) {
    std::string problem;
    const std::optional<std::string> bytes = vdir_files_.read(item.path, max_vcf_bytes, problem);
    return bytes && bytes_hash(*bytes) == item.hash;
}

int Sync::write_vcf(const std::string& name, const std::string& bytes, const Item* replaced) {
    const int write = static_cast<int>(written_.size());
    written_names_.push_back(name);
    written_bytes_.push_back(bytes);
    // What it replaces, to be put back should the server refuse it: only a
    // file whose text is its bytes.
    replaced_of_write_.push_back(replaced != nullptr && replaced->card.text &&
                                         bytes_hash(*replaced->card.text) == replaced->hash
                                     ? replaced->card.text
                                     : nullptr);
    if (options_.dry_run) {
        written_.push_back(true);
        return write;
    }
    // vdirsyncer may have changed the file since it was read: that version is
    // not overwritten; the next sync sees it.
    if (replaced != nullptr && !still_as_read(*replaced)) {
        result_.failures.push_back(name + " changed while the sync ran and was not written");
        written_.push_back(false);
        return write;
    }
    const bool staged = vdir_files_.stage(vdir_ + "/" + name, vcf_temp_label, bytes);
    written_.push_back(staged);
    if (staged) staged_writes_.push_back(static_cast<size_t>(write));
    else result_.failures.push_back(name + " could not be written in " + vdir_);
    return write;
}

void Sync::write_vdir() {
    if (options_.dry_run) return;
    const std::vector<bool> placed = vdir_files_.commit_staged();
    for (size_t i = 0; i < staged_writes_.size(); ++i) {
        const size_t write = staged_writes_[i];
        if (i < placed.size() && placed[i]) {
            result_.vdir_changed = true;
            if (replaced_of_write_[write])
                result_.replaced.emplace_back(written_names_[write], *replaced_of_write_[write]);
            continue;
        }
        written_[write] = false;
        result_.failures.push_back(written_names_[write] + " could not be written in " + vdir_);
    }
}

bool Sync::remove_vcf(const Item& item) {
    if (options_.dry_run) return true;
    if (!still_as_read(item)) {
        result_.failures.push_back(item.file.name +
                                   " changed while the sync ran and was not deleted");
        return false;
    }
    if (vdir_files_.remove(item.path)) {
        result_.vdir_changed = true;
        return true;
    }
    result_.failures.push_back(item.file.name + " could not be deleted from " + vdir_);
    return false;
}

void Sync::report_notes(const Item& item, const book::CardFields& card) {
    for (const FieldNote& note : item.field_notes)
        result_.notes.push_back(item.file.name + ":" +
                                std::to_string(item.card.read.line_of(note.field)) + ": " +
                                name_of(card) + ": " + field_label(note.field) + ": " + note.text);
}

book::CardFields Sync::take_card_given(book::Card* card, const std::string& bytes,
                                       const std::string& file) {
    const VdirCard written = read_vdir_card(bytes);
    if (!written.readable) return card->fields;
    std::vector<FieldNote> notes;
    const book::CardFields given = converter_.to_card(written.read.values, notes);
    if (!any(fields_changed(given, card->fields))) return card->fields;
    deletions_.push_back(card);
    additions_.push_back(given);
    change(Kind::changed_here, name_of(given), file);
    return given;
}

Outcome Sync::apply(const PlannedStep& step) {
    const SyncEntry* old =
        step.entry >= 0 ? &state_.entries[static_cast<size_t>(step.entry)] : nullptr;
    Item* item = step.item >= 0 ? &items_[static_cast<size_t>(step.item)] : nullptr;
    book::Card* card = step.card >= 0 ? cards_[static_cast<size_t>(step.card)] : nullptr;

    switch (step.step) {
    case SyncStep::unchanged:
    case SyncStep::adopt:
    case SyncStep::agree:
        // A .vcf written in a round with vdirsyncer stays marked until a
        // vdirsyncer run has ended well with it as written.
        if (old != nullptr && old->pending == Pending::sent && old->vcf == item->hash) {
            for (const auto& [file, bytes] : options_.put_back) {
                if (file != item->file.name) continue;
                change(Kind::held_back, name_of(card->fields), file);
                Outcome outcome = by_write(
                    write_vcf(file, bytes, item),
                    entry_for(*item, card->fields, bytes_hash(bytes), Pending::wait), *old);
                return outcome;
            }
        }
        return both(entry_for(*item, card->fields, item->hash,
                              old != nullptr && old->pending == Pending::sent &&
                                      old->vcf == item->hash && !options_.confirm_sent
                                  ? Pending::sent
                                  : Pending::none));

    case SyncStep::pull_new:
    case SyncStep::restore:
        additions_.push_back(item->fields);
        change(step.step == SyncStep::pull_new ? Kind::added_here : Kind::restored_here,
               name_of(item->fields), item->file.name);
        report_notes(*item, item->fields);
        return by_save(entry_for(*item, item->fields, item->hash),
                       old != nullptr ? MaybeEntry(*old) : std::nullopt);

    case SyncStep::pull_update:
        // A .vcf that gives the card as it is here (what a failed save left to
        // take) changes nothing here.
        if (!any(fields_changed(item->fields, card->fields)))
            return both(entry_for(*item, card->fields, item->hash));
        deletions_.push_back(card);
        additions_.push_back(item->fields);
        change(Kind::changed_here, name_of(item->fields), item->file.name);
        report_notes(*item, item->fields);
        return by_save(entry_for(*item, item->fields, item->hash), *old);

    case SyncStep::pull_delete:
        deletions_.push_back(card);
        change(Kind::deleted_here, name_of(card->fields), old->file);
        return by_save(std::nullopt, *old);

    case SyncStep::push_new: {
        const std::string uid = new_card_uid();
        const std::string name = unique_name(vcf_file_name(uid));
        const std::string bytes = new_vcf(card_values(card->fields), uid);
        change(Kind::added_to_vdir, name_of(card->fields), name);
        return by_write(
            write_vcf(name, bytes, nullptr),
            SyncEntry{uid, name, field_hashes(card->fields), bytes_hash(bytes), Pending::none},
            std::nullopt);
    }

    case SyncStep::push_update: {
        const FieldMask changed = fields_changed(item->fields, card->fields);
        // The .vcf already gives this card (a change only of what the card does
        // not hold): nothing to write.
        if (!any(changed)) return both(entry_for(*item, card->fields, item->hash));
        const std::string bytes =
            update_vcard(item->card.card, item->card.read, card_values(card->fields),
                         version_of(item->card.card), changed);
        change(Kind::changed_in_vdir, name_of(card->fields), item->file.name);
        const int write = write_vcf(item->file.name, bytes, item);
        // The card here becomes what its .vcf gives, as on every other side.
        const book::CardFields given = take_card_given(card, bytes, item->file.name);
        if (!any(fields_changed(given, card->fields)))
            return by_write(write, entry_for(*item, card->fields, bytes_hash(bytes)),
                            entry_for(*item, card->fields, item->hash, Pending::local));
        // Written but not saved here: the card as edited, its .vcf newer than
        // the last sync's, so the next sync takes the card from there; not
        // written: the edit still to be sent.
        Outcome outcome{write, {}};
        outcome.entries[1][1] = entry_for(*item, given, bytes_hash(bytes));
        outcome.entries[0][1] = entry_for(*item, given, item->hash, Pending::local);
        outcome.entries[1][0] = entry_for(*item, card->fields, item->hash);
        outcome.entries[0][0] = entry_for(*item, card->fields, item->hash, Pending::local);
        return outcome;
    }

    case SyncStep::push_delete:
        change(Kind::deleted_from_vdir, name_of(item->fields), item->file.name);
        if (!remove_vcf(*item))
            return both({old->uid, item->file.name, old->fields, item->hash, Pending::local});
        return {};

    case SyncStep::resend: {
        const std::string uid = old->uid.empty() ? new_card_uid() : old->uid;
        const std::string name = unique_name(vcf_file_name(uid));
        // The card goes back as the vdir last had it, with the fields edited
        // here: what the fields cannot hold is not lost with the deletion.
        std::string bytes;
        auto kept = kept_by_file_.find(old->file);
        if (kept != kept_by_file_.end()) {
            const VdirCard last = read_vdir_card(kept_[kept->second].bytes);
            if (last.readable) {
                std::vector<FieldNote> notes;
                const book::CardFields was = converter_.to_card(last.read.values, notes);
                bytes = update_vcard(last.card, last.read, card_values(card->fields),
                                     version_of(last.card), fields_changed(was, card->fields),
                                     last.uid == uid ? std::string() : uid);
            }
        }
        if (bytes.empty()) bytes = new_vcf(card_values(card->fields), uid);
        change(Kind::sent_again, name_of(card->fields), name);
        const int write = write_vcf(name, bytes, nullptr);
        const book::CardFields given = take_card_given(card, bytes, name);
        const SyncEntry unsent{old->uid, old->file, field_hashes(card->fields), old->vcf,
                               Pending::local};
        if (!any(fields_changed(given, card->fields)))
            return by_write(
                write,
                SyncEntry{uid, name, field_hashes(card->fields), bytes_hash(bytes), Pending::none},
                unsent);
        // As for an update: written but not saved, the next sync takes the
        // card from its .vcf (known by an older hash); saved but not written,
        // the card as it now is still to be sent.
        Outcome outcome{write, {}};
        outcome.entries[1][1] =
            SyncEntry{uid, name, field_hashes(given), bytes_hash(bytes), Pending::none};
        outcome.entries[1][0] =
            SyncEntry{uid, name, field_hashes(card->fields), old->vcf, Pending::none};
        outcome.entries[0][1] =
            SyncEntry{old->uid, old->file, field_hashes(given), old->vcf, Pending::local};
        outcome.entries[0][0] = unsent;
        return outcome;
    }

    case SyncStep::conflict: {
        // Here: the card as edited here, and the vdir's version as a second card
        // with the note. In the vdir: that version with the note, under its own
        // UID, and the version edited here as a new card that keeps what the
        // .vcf holds beyond the fields.
        const VcardVersion version = version_of(item->card.card);
        const book::CardFields copy = with_conflict_note(item->fields);
        additions_.push_back(copy);
        change(Kind::conflict, name_of(card->fields), item->file.name,
               !has_conflict_note(item->fields) && notes_full(item->fields) ? conflict_notes_full
                                                                            : "");
        report_notes(*item, copy);
        const std::string uid = new_card_uid();
        const std::string name = unique_name(vcf_file_name(uid));
        const std::string edited =
            update_vcard(item->card.card, item->card.read, card_values(card->fields), version,
                         fields_changed(item->fields, card->fields), uid);
        const int write = write_vcf(name, edited, nullptr);
        const book::CardFields given = take_card_given(card, edited, name);
        Outcome extra = by_write(
            write,
            SyncEntry{uid, name, field_hashes(card->fields), bytes_hash(edited), Pending::none},
            std::nullopt);
        extra.entries[1][1] =
            SyncEntry{uid, name, field_hashes(given), bytes_hash(edited), Pending::none};
        outcomes_extra_.push_back(extra);
        // The copy here has the note; the vdir's file gets it too, and until
        // it does, the copy here counts as the newer.
        const FieldMask note_changed = fields_changed(item->fields, copy);
        if (!any(note_changed)) return by_save(entry_for(*item, copy, item->hash), *old);
        const std::string noted = update_vcard(item->card.card, item->card.read, card_values(copy),
                                               version, note_changed);
        // Without the copy here, the old entry: the next sync finds the
        // conflict again, or takes the vdir's version back.
        Outcome outcome{write_vcf(item->file.name, noted, item), {}};
        outcome.entries[1][1] = entry_for(*item, copy, bytes_hash(noted));
        outcome.entries[0][1] = entry_for(*item, copy, item->hash, Pending::local);
        outcome.entries[1][0] = outcome.entries[0][0] = *old;
        return outcome;
    }

    case SyncStep::forget: return {};

    case SyncStep::wait: return both(*old);

    case SyncStep::left_alone:
        if (item != nullptr) change(Kind::left_alone, {}, item->file.name, item->card.problem);
        if (item != nullptr && old == nullptr) left_now_.emplace_back(item->file.name, item->hash);
        if (old != nullptr) return both(*old);
        return {};

    case SyncStep::duplicate:
        change(Kind::left_alone, {}, item->file.name, "has the UID of another .vcf of the vdir");
        left_now_.emplace_back(item->file.name, item->hash);
        return {};
    }
    return {};
}

bool Sync::save_cards() {
    if (additions_.empty() && deletions_.empty()) return true;
    if (options_.dry_run) return true;
    // A book without cards is one blank card, which the cards that come replace.
    book::Card* placeholder =
        store_.count() == 1 && book::is_blank(store_.head()->fields) ? store_.head() : nullptr;
    if (store_.merge(additions_) != additions_.size()) {
        result_.failures.push_back(
            "the cards of the vdir do not all fit in memory; HXCARD.DBS is as it was");
        return false;
    }
    if (placeholder != nullptr && !additions_.empty()) deletions_.push_back(placeholder);
    for (book::Card* card : deletions_) {
        // The last card is never deleted: an empty book is one blank card.
        if (store_.count() == 1) store_.insert(book::blank_card());
        store_.delete_card(card);
    }
    if (store_.save(dos_)) return true;
    result_.failures.push_back(
        "HXCARD.DBS could not be saved; it is as it was, and the next sync brings the "
        "vdir's changes again");
    return false;
}

void Sync::save_state(const std::vector<Outcome>& outcomes, bool saved) {
    SyncState next;
    next.vdir = vdir_;
    for (const Outcome& outcome : outcomes) {
        const bool written = outcome.write < 0 || written_[static_cast<size_t>(outcome.write)];
        const MaybeEntry& entry = outcome.entry(written, saved);
        if (entry) next.entries.push_back(*entry);
    }
    if (options_.mark_sent) {
        std::unordered_set<std::string_view> sent;
        for (size_t w = 0; w < written_.size(); ++w)
            if (written_[w]) sent.insert(written_names_[w]);
        for (SyncEntry& entry : next.entries)
            if (entry.pending == Pending::none && sent.count(entry.file) > 0)
                entry.pending = Pending::sent;
    }
    for (const SyncEntry& entry : next.entries)
        if (entry.pending == Pending::sent) result_.sent_unconfirmed = true;
    for (const auto& left : left_now_) {
        const bool known = std::find(state_.left_alone.begin(), state_.left_alone.end(), left) !=
                           state_.left_alone.end();
        if (!known) result_.new_left_alone.push_back(left.first);
        if (known || options_.record_new_left_alone) next.left_alone.push_back(left);
    }
    if (options_.dry_run) return;
    save_kept_vcfs(next);
    const std::string text = format_sync_state(next);
    if (text == state_text_) return;
    if (!save_whole_file(dos_, sync_state_file_name, sync_state_temp_label, text))
        result_.failures.push_back(
            std::string(sync_state_file_name) +
            " could not be written; the next sync ties the cards together again");
}

// HXCARD.VCF: the .vcf each entry of the state now stands for, as the vdir
// holds it (written by this sync, else as read, else as kept before: a file
// that cannot be read now keeps what it last gave).
void Sync::save_kept_vcfs(const SyncState& next) {
    std::unordered_map<std::string_view, std::string_view> last;
    for (const KeptVcf& k : kept_) last[k.file] = k.bytes;
    for (const Item& item : items_)
        if (item.card.readable && item.card.text) last[item.file.name] = *item.card.text;
    for (size_t w = 0; w < written_.size(); ++w)
        if (written_[w]) last[written_names_[w]] = written_bytes_[w];
    std::vector<KeptVcf> vcfs;
    vcfs.reserve(next.entries.size());
    bool same = true;
    // A .vcf far larger than a card with a photo is not kept: the file stays
    // within what a sync reads back.
    constexpr size_t largest_kept = size_t{4} << 20;
    size_t total = 0;
    for (const SyncEntry& entry : next.entries) {
        auto found = last.find(entry.file);
        if (found == last.end() || found->second.size() > largest_kept ||
            total + found->second.size() > max_state_bytes / 2)
            continue;
        total += found->second.size() + entry.file.size() + entry.uid.size() + 16;
        const size_t i = vcfs.size();
        same = same && i < kept_.size() && kept_[i].file == entry.file &&
               kept_[i].uid == entry.uid && kept_[i].bytes == found->second;
        vcfs.push_back({entry.file, entry.uid, std::string(found->second)});
    }
    if (same && vcfs.size() == kept_.size() && dos_.exists(sync_vcf_file_name)) return;
    if (vcfs.empty() && !dos_.exists(sync_vcf_file_name)) return;
    if (!save_whole_file(dos_, sync_vcf_file_name, sync_vcf_temp_label, format_kept_vcfs(vcfs)))
        result_.failures.push_back(std::string(sync_vcf_file_name) +
                                   " could not be written; the next sync writes it again");
}

SyncResult Sync::run() {
    if (!read_state()) return std::move(result_);
    read_kept_vcfs();
    if (!read_vdir()) return std::move(result_);
    tie_state();
    for (book::Card* c = store_.head(); c != nullptr; c = c->next)
        if (!book::is_blank(c->fields)) cards_.push_back(c);
    if (!check_sides()) return std::move(result_);

    std::vector<CardView> card_views;
    card_views.reserve(cards_.size());
    for (const book::Card* c : cards_)
        card_views.push_back({field_hashes(c->fields), c->fields.field(book::Field::name)});
    std::vector<VdirItemView> views;
    views.reserve(items_.size());
    for (const Item& item : items_)
        views.push_back({item.card.uid, item.file.name, item.hash, item.card.readable,
                         field_hashes(item.fields), item.fields.field(book::Field::name)});

    std::vector<Outcome> outcomes;
    size_t tied = 0;
    size_t tied_by_content = 0;
    if (!salvaged_.empty()) {
        std::unordered_set<std::string_view> files, uids;
        for (const auto& [uid, file] : salvaged_) {
            files.insert(file);
            if (!uid.empty()) uids.insert(uid);
        }
        for (VdirItemView& view : views)
            view.salvaged =
                files.count(view.file) > 0 || (!view.uid.empty() && uids.count(view.uid) > 0);
    }
    for (const PlannedStep& step :
         plan_sync(state_.entries, card_views, views, !salvaged_.empty())) {
        if (step.step == SyncStep::adopt) ++tied;
        if (step.step == SyncStep::push_update && step.entry < 0) ++tied_by_content;
        outcomes.push_back(apply(step));
    }
    outcomes.insert(outcomes.end(), outcomes_extra_.begin(), outcomes_extra_.end());
    if (tied_by_content > 0)
        result_.notes.push_back(
            std::to_string(tied_by_content) + (tied_by_content == 1 ? " card was" : " cards were") +
            " tied again to " + (tied_by_content == 1 ? "its .vcf" : "their .vcf files") +
            " by content, the card here taken for the newer");
    if (tied > 0)
        result_.notes.push_back(std::to_string(tied) + (tied == 1 ? " card was" : " cards were") +
                                " already on both sides and are tied together");
    write_vdir();
    const bool saved = save_cards();
    save_state(outcomes, saved);
    return std::move(result_);
}

}  // namespace

SyncResult sync_with_vdir(pc::Dos& dos, pc::HostFiles& vdir_files, book::CardStore& store,
                          const std::string& vdir, const SyncOptions& options) {
    return Sync(dos, vdir_files, store, vdir, options).run();
}

}  // namespace exchange
