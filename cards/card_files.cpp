// Loading and saving the card store: HXCARD.DBS in, HXCARD.DBS and HXCARD.GB out.
// Both are DOS text files, read and written through text-mode streams (CR LF
// line ends, 1Ah ends the text) in large blocks.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cards/card_lock.h"
#include "cards/card_store.h"
#include "cards/dbs_format.h"
#include "cards/listing.h"
#include "cards/text_check.h"
#include "platform/dos.h"
#include "platform/safe_save.h"

namespace book {
namespace {

constexpr size_t read_chunk_bytes = 1 << 20;
// Output is gathered and handed to DOS in pieces of about this size.
constexpr size_t write_chunk_bytes = 1 << 20;
// The load's records go to blocks of this size (a record never spans two).
constexpr size_t staging_block_bytes = 4 << 20;
constexpr size_t record_most_bytes = card_field_count * (field_size + 1);  // with the lengths

// The first eight bytes of a name as one big-endian number, zero after its
// end: numbers in the order of the names' first eight bytes.
uint64_t name_prefix(const char* name, size_t length) {
    uint64_t prefix = 0;
    for (size_t i = 0; i < 8; ++i)
        prefix = (prefix << 8) | (i < length ? static_cast<uint8_t>(name[i]) : 0u);
    return prefix;
}

}  // namespace

// The records of a load as they are read, in large blocks: each one its
// eleven field lengths and then its packed text (its fields in file order,
// each with its zero), with a key to sort it by. They become cards only once
// sorted, in list order, so that a walk along the list reads memory in order.
class CardStore::Staging {
public:
    explicit Staging(size_t limit) : limit_(limit) {}

    // Room for the keys of a file of `bytes` bytes (at most one record for
    // every 22 bytes: the quotation marks of eleven values), so that the list
    // never moves as it grows; it takes memory only as it fills.
    void expect(uint64_t bytes) {
        const uint64_t most = std::min<uint64_t>(bytes / (2 * card_field_count) + 1, limit_);
        try {
            keys_.reserve(static_cast<size_t>(most));
        } catch (const std::length_error&) {
        } catch (const std::bad_alloc&) {
        }
    }

    // The next value of the file (as the reader keeps it: at most field_size
    // bytes); the eleventh of a record completes it.
    void value(const char* text, size_t length) {
        if (field_ == 0) {
            if (full_) return;
            if (static_cast<size_t>(end_ - at_) < record_most_bytes && !add_block()) {
                full_ = true;
                return;
            }
            record_ = at_;
            at_ += card_field_count;  // the lengths
        }
        // A zero byte ends a value; only a value without one that is longer
        // than a field needs the cut to a character boundary.
        size_t keep = static_cast<size_t>(find_byte<'\0'>(text, text + length) - text);
        if (keep > field_max_bytes) keep = fit_whole_characters(text, keep);
        std::memcpy(at_, text, keep);
        at_[keep] = '\0';
        at_ += keep + 1;
        record_[field_] = static_cast<char>(keep);
        if (++field_ < card_field_count) return;
        field_ = 0;
        finish_record();
    }
    // A record that a decoder made.
    void add(const CardFields& card) {
        for (size_t i = 0; i < card_field_count; ++i) {
            const char* text = card.text[static_cast<size_t>(file_field_order[i])];
            value(text, strnlen(text, field_size));
        }
    }

    // The records did not all fit (the memory, or the store's limit).
    bool full() const { return full_; }
    size_t records() const { return keys_.size(); }
    // Bytes of the packed text of every record.
    size_t text_bytes() const { return text_bytes_; }

    // Name order: empty names last, equal names in file order. The keys go
    // first into buckets by the first two bytes of the name, in one pass that
    // keeps their order, and each bucket is sorted on its own.
    void sort() {
        const auto before = [](const Key& a, const Key& b) {
            if (a.empty != b.empty) return b.empty;
            if (a.prefix != b.prefix) return a.prefix < b.prefix;
            // Equal first eight bytes: the names are equal, or both go on.
            if (length_of_name(a.record) >= 8 && length_of_name(b.record) >= 8) {
                const int order = std::strcmp(text_of(a.record) + 8, text_of(b.record) + 8);
                if (order != 0) return order < 0;
            }
            return a.index < b.index;
        };
        constexpr size_t empty_bucket = 1 << 16;
        const auto bucket = [](const Key& k) {
            return k.empty ? empty_bucket : static_cast<size_t>(k.prefix >> 48);
        };
        std::vector<Key> sorted;
        std::vector<uint32_t> ends;  // of each bucket once the keys are in
        try {
            sorted.resize(keys_.size());
            ends.assign(empty_bucket + 1, 0);
        } catch (const std::bad_alloc&) {
            std::sort(keys_.begin(), keys_.end(), before);
            return;
        }
        for (const Key& k : keys_) ++ends[bucket(k)];
        uint32_t start = 0;
        for (uint32_t& e : ends) start += std::exchange(e, start);
        for (const Key& k : keys_) sorted[ends[bucket(k)]++] = k;
        // The empty names are in file order already.
        for (size_t b = 0, from = 0; b < empty_bucket; from = ends[b++])
            if (ends[b] - from > 1)
                std::sort(sorted.begin() + static_cast<ptrdiff_t>(from), sorted.begin() + ends[b],
                          before);
        keys_.swap(sorted);
    }

    // The records in sorted order: on_record(text, lengths, size, place in the file).
    template <typename OnRecord>
    void each_sorted(OnRecord&& on_record) const {
        // The records are read in an order of their own: fetch a few ahead.
        constexpr size_t ahead = 12;
        for (size_t k = 0; k < keys_.size(); ++k) {
            if (k + ahead < keys_.size()) {
                __builtin_prefetch(keys_[k + ahead].record);
                __builtin_prefetch(keys_[k + ahead].record + 64);
            }
            const char* record = keys_[k].record;
            const auto* lengths = reinterpret_cast<const uint8_t*>(record);
            size_t size = card_field_count;
            for (size_t i = 0; i < card_field_count; ++i) size += lengths[i];
            on_record(text_of(record), lengths, size, keys_[k].index);
        }
    }

private:
    struct Key {
        uint64_t prefix;     // the name's first eight bytes
        const char* record;  // its lengths and text in the blocks
        uint32_t index;      // the place in the file
        bool empty;          // an empty name
    };
    static size_t length_of_name(const char* record) { return static_cast<uint8_t>(record[0]); }
    static const char* text_of(const char* record) { return record + card_field_count; }

    bool add_block() {
        std::unique_ptr<char[]> block(new (std::nothrow) char[staging_block_bytes]);
        if (!block) return false;
        try {
            blocks_.push_back(std::move(block));
        } catch (const std::bad_alloc&) {
            return false;
        }
        at_ = blocks_.back().get();
        end_ = at_ + staging_block_bytes;
        return true;
    }

    void finish_record() {
        const size_t size = static_cast<size_t>(at_ - record_) - card_field_count;
        if (keys_.size() >= limit_ || keys_.size() >= UINT32_MAX) {
            full_ = true;
            at_ = record_;
            return;
        }
        const size_t name_length = length_of_name(record_);
        try {
            keys_.push_back(Key{name_prefix(text_of(record_), name_length), record_,
                                static_cast<uint32_t>(keys_.size()), name_length == 0});
        } catch (const std::bad_alloc&) {
            full_ = true;
            at_ = record_;
            return;
        }
        text_bytes_ += size;
    }

    size_t limit_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* at_ = nullptr;
    char* end_ = nullptr;
    char* record_ = nullptr;  // where the record being read starts
    int field_ = 0;
    std::vector<Key> keys_;
    size_t text_bytes_ = 0;
    bool full_ = false;
};

namespace {

// Whether HXCARD.DBS is there: a file (of any kind) under the name, or where
// the name's links lead; a link that leads nowhere is no file.
bool database_there(pc::Dos& dos) { return dos.exists(dos.link_target(database_file_name)); }

// Writes gathered text in large blocks to the DOS text file that is to replace
// one of the store's files, and remembers any failure.
class Output {
public:
    // Every file that holds the cards gets the mode and group of HXCARD.DBS.
    Output(pc::Dos& dos, const char* name, const char* temp_label)
        : file_(dos, name, temp_label, database_file_name) {
        opened_ = file_.open("wt");
        text.reserve(write_chunk_bytes + 4096);
    }

    bool opened() const { return opened_; }
    // The hash of all the text written (before the text-mode translation).
    uint64_t text_hash() const { return hash_.value(); }
    void flush_if_full() {
        if (text.size() >= write_chunk_bytes) flush();
    }
    // Everything written and on the disk; the old file is still in place.
    bool finish() {
        flush();
        return file_.finish() && ok_;
    }
    // The new file in the old one's place.
    bool install() { return file_.install(); }
    // The new file's host path until it is installed.
    const std::string& path() const { return file_.path(); }

    std::string text;

private:
    void flush() {
        hash_.add(text.data(), text.size());
        if (ok_ && !text.empty() && file_.stream()->write(text.data(), text.size()) != text.size())
            ok_ = false;
        text.clear();
    }

    pc::FileReplacement file_;
    ContentHash hash_;
    bool opened_ = false;
    bool ok_ = true;
};

// Records whose values go whole (up to record_value_capacity bytes each) to a
// decoder, which makes the card.
class DecodedRecords {
public:
    explicit DecodedRecords(const RecordDecoder& decoder) : decoder_(decoder) {}

    template <typename OnCard>
    void feed(const char* data, size_t size, OnCard&& on_card) {
        values_.feed(data, size, [&](const char* value, size_t length, bool) {
            text_[field_].assign(value, length);
            if (++field_ < card_field_count) return;
            field_ = 0;
            std::array<std::string_view, card_field_count> views;
            for (int f = 0; f < card_field_count; ++f)
                views[static_cast<size_t>(f)] = text_[static_cast<size_t>(f)];
            CardFields card = blank_card();
            decoder_(std::span<const std::string_view, card_field_count>(views), ++records_, card);
            on_card(static_cast<const CardFields&>(card));
        });
    }

private:
    const RecordDecoder& decoder_;
    DbsValueReader<record_value_capacity> values_;
    std::string text_[card_field_count];
    int field_ = 0;
    size_t records_ = 0;
};

// Reads the text of HXCARD.DBS (after the text-mode translation) in large
// pieces to feed(data, size), and notes in the stamp what the file was and
// whether all of it was read. check_text: whether to tell UTF-8 text.
template <typename Feed>
DatabaseRead read_records(pc::Dos& dos, bool check_text, CardFileStamp& stamp, Feed&& feed) {
    DatabaseRead read;
    stamp = CardFileStamp{};
    // Before the open: a change made while the file is read is then within
    // the stamp's racy margin.
    stamp.taken_ns = stamp_clock_ns();
    std::unique_ptr<pc::DosStream> in = dos.fopen(database_file_name, "rt");
    if (!in) {
        // A file that is there but does not open (no permission, a directory or
        // a device in its place) is not an empty book.
        stamp.present = database_there(dos);
        stamp.whole = !stamp.present;
        return read;
    }
    stamp.present = true;
    read.opened = true;
    TextCheck check;
    ContentHash hash;
    std::vector<char> chunk(read_chunk_bytes);
    for (;;) {
        const size_t got = in->read(chunk.data(), chunk.size());
        hash.add(chunk.data(), got);
        if (check_text) check.feed(chunk.data(), got);
        feed(static_cast<const char*>(chunk.data()), got);
        if (got < chunk.size()) break;
    }
    // A read that failed is not the end of the file.
    stamp.whole = !in->error();
    stamp.text_hash = hash.value();
    if (const std::optional<pc::FileInfo> info = dos.file_info(in->handle())) stamp.info = *info;
    read.whole = stamp.whole;
    read.utf8_text = check_text && check.utf8_not_gb2312();
    return read;
}

}  // namespace

DatabaseRead read_database(pc::Dos& dos, const std::function<void(const CardFields&)>& on_card,
                           const RecordDecoder& decoder) {
    CardFileStamp stamp;
    DbsReader reader;
    DecodedRecords decoded(decoder);
    return read_records(dos, !decoder, stamp, [&](const char* data, size_t size) {
        if (decoder) decoded.feed(data, size, on_card);
        else reader.feed(data, size, on_card);
    });
}

void CardStore::load(pc::Dos& dos, const RecordDecoder& decoder, Purpose purpose) {
    finish_background_save(dos, true);
    clear();
    copy_stamp_ = CardFileStamp{};
    keep_original_ = false;
    // The lock is held from the load to the end of the run; without it the
    // cards are read all the same, and saves go to a file of their own.
    // Only the holder of the lock saves: what a save killed half way left
    // (HXCARD.$DB.k3J9xQ and its kind) is nobody's now.
    const bool looking = purpose == Purpose::looking;
    // A lock file that is not there is held by nobody.
    if (looking) lock_.look(dos);
    else lock_.acquire(dos);
    const bool locked = lock_.held();
    if (locked && !looking) {
        const std::string beside_book = dos.link_target(database_file_name);
        for (const std::string& directory :
             {dos.resolve("."), beside_book.substr(0, beside_book.rfind('/') + 1)})
            if (!directory.empty()) pc::remove_stale_replacements(directory, temporary_family);
    }
    bool short_of_memory = false;
    {
        Staging staging(card_limit_);
        if (const std::optional<pc::FileInfo> info = dos.file_info(database_file_name))
            staging.expect(info->size);
        DbsValueReader<field_size> values;
        DecodedRecords decoded(decoder);
        const DatabaseRead read =
            read_records(dos, !decoder, stamp_, [&](const char* data, size_t size) {
                if (decoder)
                    decoded.feed(data, size, [&](const CardFields& card) { staging.add(card); });
                else
                    values.feed(data, size, [&](const char* value, size_t length, bool) {
                        staging.value(value, length);
                    });
            });
        loaded_utf8_text_ = read.utf8_text;
        // The same list that inserting the records one by one would give,
        // without walking the list for every record.
        staging.sort();
        short_of_memory = !build_list(staging) || staging.full();
    }
    if (short_of_memory) show("纪录太多，内存不够！");
    // Cards that did not fit are as good as unread: the file keeps them.
    if (short_of_memory) stamp_.whole = false;
    load_notice_ = load_notice_text(stamp_, short_of_memory, count_, lock_);

    if (count_ == 0) insert(blank_card());
    changes_on_disk_ = changes_;
}

bool CardStore::build_list(Staging& staging) {
    const size_t n = staging.records();
    if (n == 0) return true;
    // One block of cards and one of text, filled in list order. Without the
    // memory for them at once, the cards take smaller blocks as far as they go.
    arena_->reserve(n, staging.text_bytes());
    bool all = true;
    size_t last_index = 0;
    staging.each_sorted([&](const char* text, const uint8_t* lengths, size_t size, uint32_t index) {
        if (!all) return;
        char* copy = arena_->text(size);
        Card* card = copy != nullptr ? arena_->card() : nullptr;
        if (card == nullptr) {
            all = false;
            return;
        }
        std::memcpy(copy, text, size);
        card->fields.text_ = copy;
        std::memcpy(card->fields.length_, lengths, card_field_count);
        card->previous = tail_;
        if (tail_ != nullptr) tail_->next = card;
        else head_ = card;
        tail_ = card;
        if (count_ % stretch_cards == 0)
            new_stretch(card, 0, static_cast<uint32_t>(stretch_order_.size()));
        card->stretch = stretch_order_.back();
        ++stretches_[card->stretch].count;
        ++count_;
        // Each insert makes its card current: the last record's card stays so.
        if (current_ == nullptr || index > last_index) {
            current_ = card;
            last_index = index;
        }
    });
    position_card_ = nullptr;
    return all;
}

bool CardStore::write_files(pc::Dos& dos, bool in_copy) {
    Output dbs(dos, database_file_name, database_temp_name);
    if (!dbs.opened()) return false;
    Output gb(dos, listing_file_name, listing_temp_name);
    if (!gb.opened()) return false;

    append_listing_title(gb.text);
    for (const Card* card = head_; card != nullptr; card = card->next) {
        append_listing_block(gb.text, card->fields);
        append_database_line(dbs.text, card->fields);
        gb.flush_if_full();
        dbs.flush_if_full();
    }
    // Both new files complete before either takes its old one's place; a save
    // that fails on the way leaves both old files as they were.
    const bool dbs_done = dbs.finish();
    const bool gb_done = gb.finish();
    if (!dbs_done || !gb_done) return false;
    if (!keep_previous(dos)) return false;
    CardFileStamp written;
    written.present = true;
    written.text_hash = dbs.text_hash();
    // Before the rename: another program's write after it is later still.
    written.taken_ns = stamp_clock_ns();
    if (in_copy) {
        // A copy ended between the rename and its report leaves the program
        // its new file: the program is told of it first (with the backup
        // made), so that it never takes the file for another program's.
        if (const std::optional<pc::FileInfo> info = dos.file_info(dbs.path()))
            written.info = *info;
        std::swap(stamp_, written);
        pc::BackgroundJob::tell_early(save_state());
        std::swap(stamp_, written);
    }
    if (!dbs.install()) return false;
    stamp_ = written;
    copy_stamp_ = CardFileStamp{};
    if (const std::optional<pc::FileInfo> info = dos.file_info(database_file_name))
        stamp_.info = *info;
    // The cards are on the disk now, whatever becomes of their listing.
    if (!gb.install()) note(SaveNote::Kind::listing_unwritten, listing_file_name);
    return true;
}

bool CardStore::keep_previous(pc::Dos& dos) {
    // The first save of the run keeps the cards as they were before it. It goes
    // first, so that nothing slow stands between the look at the file and the
    // rename that replaces it.
    if (stamp_.present && !backup_done_ && database_there(dos)) {
        if (!keep_backup(dos, database_file_name))
            note(SaveNote::Kind::no_backup, backup_file_name);
        backup_done_ = true;
    }
    const bool unchanged = confirm_unchanged(dos, database_file_name, stamp_);
    if (keep_original_ && unchanged) {
        const std::string kept = keep_beside(dos, database_file_name);
        if (kept.empty()) return false;
        note(SaveNote::Kind::kept_original, kept);
        keep_original_ = false;
        return true;
    }
    if (unchanged) return true;
    // The file a background copy put in place before it was ended.
    if (copy_stamp_.present && unchanged_since(dos, database_file_name, copy_stamp_)) return true;
    // Not the file this store read: another program wrote it, or it was not read
    // whole. It is kept under a name of its own before it is replaced.
    if (!database_there(dos)) return true;  // removed meanwhile: nothing to keep
    const std::string kept = keep_beside(dos, database_file_name);
    if (kept.empty()) return false;
    note(
        stamp_.present && stamp_.whole ? SaveNote::Kind::kept_changed : SaveNote::Kind::kept_unread,
        kept);
    return true;
}

bool CardStore::save_beside(pc::Dos& dos) {
    if (side_file_.empty()) side_file_ = reserve_beside(dos);
    if (side_file_.empty()) return false;
    Output dbs(dos, side_file_.c_str(), database_temp_name);
    if (!dbs.opened()) return false;
    for (const Card* card = head_; card != nullptr; card = card->next) {
        append_database_line(dbs.text, card->fields);
        dbs.flush_if_full();
    }
    if (!dbs.finish() || !dbs.install()) return false;
    // A lock file that is no lock file is said for what it is, not as another program.
    const bool bad_lock = lock_.refusal() == CardLock::Refusal::unusable;
    note(bad_lock ? SaveNote::Kind::saved_beside_bad_lock : SaveNote::Kind::saved_beside,
         side_file_, bad_lock ? lock_.why() : "");
    return true;
}

std::string CardStore::save_emergency_copy(pc::Dos& dos, std::span<const std::string> directories) {
    finish_background_save(dos, true);
    for (const std::string& directory : directories) {
        std::string name;
        // Private to the user: the directory may be one that others read.
        const int handle = create_beside(dos, directory, 0600, name);
        if (handle < 0) continue;
        std::unique_ptr<pc::DosStream> out = dos.fdopen(handle, "wt");
        bool ok = out != nullptr;
        std::string text;
        for (const Card* card = head_; ok && card != nullptr; card = card->next) {
            append_database_line(text, card->fields);
            if (text.size() < write_chunk_bytes && card->next != nullptr) continue;
            ok = out->write(text.data(), text.size()) == text.size();
            text.clear();
        }
        if (out) {
            ok = ok && out->flush() == 0 && !out->error() && dos.commit(handle) == 0;
            ok = out->close() == 0 && ok;
        } else {
            dos.close(handle);
        }
        if (ok) {
            dos.commit_directory(name);
            return dos.resolve(name);
        }
        dos.remove(name);
    }
    return "";
}

bool CardStore::save(pc::Dos& dos) {
    // One save at a time: a background one ends first, and this one starts
    // from what it did.
    finish_background_save(dos, true);
    notes_.clear();
    saving_ = true;
    // Another program held the cards at the load, or still does: HXCARD.DBS is
    // theirs until they end.
    const bool locked = lock_.acquire(dos);
    const bool saved = locked ? write_files(dos) : save_beside(dos);
    saving_ = false;
    if (saved && locked) changes_on_disk_ = changes_;
    return saved;
}

bool CardStore::matches_database(pc::Dos& dos) const {
    return changes_ == changes_on_disk_ && stamp_.whole &&
           unchanged_since(dos, database_file_name, stamp_);
}

bool CardStore::start_background_save(pc::Dos& dos) {
    if (saving_) return true;
    if (job_.running()) {
        save_again_ = true;
        return true;
    }
    notes_.clear();
    // The lock and the name of a side file are this program's for the run:
    // they are settled here, before the copy is made.
    const bool locked = lock_.acquire(dos);
    if (!locked && side_file_.empty()) side_file_ = reserve_beside(dos);
    // A save beside leaves HXCARD.DBS as it is.
    changes_in_copy_ = locked ? changes_ : changes_on_disk_;
    return job_.start(dos, [this, &dos, locked](std::string& report) {
        const bool saved = locked ? write_files(dos, true) : save_beside(dos);
        report = save_state();
        return saved;
    });
}

CardStore::BackgroundSave CardStore::finish_background_save(pc::Dos& dos, bool wait) {
    if (!job_.running()) return BackgroundSave::none;
    const std::optional<pc::BackgroundJob::Outcome> outcome = wait ? job_.wait() : job_.poll();
    if (!outcome) return BackgroundSave::running;
    // What the copy did to the files is done, whether it then failed or not.
    const bool taken = take_save_state(outcome->report);
    if (taken) {
        copy_stamp_ = CardFileStamp{};
    } else if (!outcome->early.empty()) {
        // Ended before its report, perhaps after its rename: HXCARD.DBS is
        // the file it read or the one it wrote, and the backup is made.
        const CardFileStamp before = stamp_;
        if (take_save_state(outcome->early)) {
            copy_stamp_ = stamp_;
            stamp_ = before;
        }
    }
    const bool saved = outcome->succeeded && taken;
    if (saved) changes_on_disk_ = changes_in_copy_;
    // A save asked for meanwhile (a failed one is done again by the caller,
    // and a caller that waits saves next itself).
    if (std::exchange(save_again_, false) && saved && !wait) start_background_save(dos);
    return saved ? BackgroundSave::saved : BackgroundSave::failed;
}

namespace {

// The bytes of a save's state, written by a background copy and read back
// here: numbers little-endian, texts with their length first.
class StateWriter {
public:
    void number(uint64_t v) {
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
    }
    void text(const std::string& t) {
        number(t.size());
        bytes += t;
    }
    std::string bytes;
};

class StateReader {
public:
    explicit StateReader(const std::string& bytes) : bytes_(bytes) {}
    bool number(uint64_t& v) {
        if (bytes_.size() - at_ < 8) return false;
        v = 0;
        for (size_t i = 0; i < 8; ++i)
            v |= static_cast<uint64_t>(static_cast<uint8_t>(bytes_[at_ + i])) << (8 * i);
        at_ += 8;
        return true;
    }
    bool text(std::string& t) {
        uint64_t size = 0;
        if (!number(size) || size > bytes_.size() - at_) return false;
        t = bytes_.substr(at_, static_cast<size_t>(size));
        at_ += static_cast<size_t>(size);
        return true;
    }
    bool at_end() const { return at_ == bytes_.size(); }

private:
    const std::string& bytes_;
    size_t at_ = 0;
};

}  // namespace

std::string CardStore::save_state() const {
    StateWriter w;
    w.number(stamp_.present);
    w.number(stamp_.whole);
    w.number(stamp_.info.regular);
    w.number(stamp_.info.size);
    w.number(static_cast<uint64_t>(stamp_.info.modified_ns));
    w.number(static_cast<uint64_t>(stamp_.info.changed_ns));
    w.number(stamp_.info.device);
    w.number(stamp_.info.inode);
    w.number(stamp_.text_hash);
    w.number(static_cast<uint64_t>(stamp_.taken_ns));
    w.number(backup_done_);
    w.number(keep_original_);
    w.text(side_file_);
    w.number(notes_.size());
    for (const SaveNote& n : notes_) {
        w.number(static_cast<uint64_t>(n.kind));
        w.text(n.file);
    }
    return w.bytes;
}

bool CardStore::take_save_state(const std::string& bytes) {
    StateReader r(bytes);
    CardFileStamp stamp;
    uint64_t present = 0, whole = 0, regular = 0, modified = 0, changed = 0, taken = 0, backup = 0,
             original = 0, count = 0;
    std::string side;
    if (!r.number(present) || !r.number(whole) || !r.number(regular) ||
        !r.number(stamp.info.size) || !r.number(modified) || !r.number(changed) ||
        !r.number(stamp.info.device) || !r.number(stamp.info.inode) || !r.number(stamp.text_hash) ||
        !r.number(taken) || !r.number(backup) || !r.number(original) || !r.text(side) ||
        !r.number(count))
        return false;
    std::vector<SaveNote> notes;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t kind = 0;
        std::string file;
        if (!r.number(kind) || kind > static_cast<uint64_t>(SaveNote::Kind::listing_unwritten) ||
            !r.text(file))
            return false;
        notes.push_back(SaveNote{static_cast<SaveNote::Kind>(kind), file});
    }
    if (!r.at_end()) return false;
    stamp.present = present != 0;
    stamp.whole = whole != 0;
    stamp.info.regular = regular != 0;
    stamp.info.modified_ns = static_cast<int64_t>(modified);
    stamp.info.changed_ns = static_cast<int64_t>(changed);
    stamp.taken_ns = static_cast<int64_t>(taken);
    stamp_ = stamp;
    backup_done_ = backup != 0;
    keep_original_ = original != 0;
    side_file_ = side;
    notes_.clear();
    for (const SaveNote& n : notes) note(n.kind, n.file);
    return true;
}

}  // namespace book
