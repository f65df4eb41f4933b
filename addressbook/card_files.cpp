// Loading and saving the card store: HXCARD.DBS in, HXCARD.DBS and HXCARD.GB out.
// Both are DOS text files, read and written through text-mode streams (CR LF
// line ends, 1Ah ends the text) in large blocks.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "addressbook/card_lock.h"
#include "addressbook/card_store.h"
#include "addressbook/dbs_format.h"
#include "addressbook/listing.h"
#include "addressbook/text_check.h"
#include "platform/dos.h"
#include "platform/safe_save.h"

namespace book {
namespace {

constexpr size_t read_chunk_bytes = 1 << 20;
// Output is gathered and handed to DOS in pieces of about this size.
constexpr size_t write_chunk_bytes = 1 << 20;

// A loaded record, ordered by: cards with an empty name last, then the first
// eight bytes of the name as one big-endian number (which orders like the bytes
// themselves), then the whole name, then the place in the file.
struct SortKey {
    uint64_t prefix;
    size_t text;      // offset of the record's packed text in the staging buffer
    size_t sequence;  // place in the file
    bool empty;
};

// Records are kept packed (each field's bytes and its zero, in card order) until
// they are sorted, and only then become cards, allocated in list order so that a
// walk along the list reads memory in order.
class Staging {
public:
    void add(const CardFields& record) {
        SortKey key{};
        key.text = text_.size();
        key.sequence = keys_.size();
        const auto* name = reinterpret_cast<const uint8_t*>(record.field(Field::name));
        // The field is zero after its terminator, so the eight bytes are there.
        for (int i = 0; i < 8; ++i) key.prefix = (key.prefix << 8) | name[i];
        key.empty = name[0] == 0;
        for (int f = 0; f < card_field_count; ++f) {
            text_.append(record.text[f], std::strlen(record.text[f]) + 1);
        }
        keys_.push_back(key);
    }

    void sort() {
        const char* text = text_.data();
        std::sort(keys_.begin(), keys_.end(), [text](const SortKey& a, const SortKey& b) {
            if (a.empty != b.empty) return b.empty;
            if (!a.empty) {
                if (a.prefix != b.prefix) return a.prefix < b.prefix;
                const int order = std::strcmp(text + a.text, text + b.text);
                if (order != 0) return order < 0;
            }
            return a.sequence < b.sequence;
        });
    }

    void unpack(const SortKey& key, CardFields& card) const {
        std::memset(&card, 0, sizeof card);
        const char* p = text_.data() + key.text;
        for (int f = 0; f < card_field_count; ++f) {
            const size_t length = std::strlen(p);
            std::memcpy(card.text[f], p, length);
            p += length + 1;
        }
    }

    const std::vector<SortKey>& keys() const { return keys_; }

private:
    std::string text_;
    std::vector<SortKey> keys_;
};

// Writes gathered text in large blocks to the DOS text file that is to replace
// one of the store's files, and remembers any failure.
class Output {
public:
    Output(pc::Dos& dos, const char* name, const char* temp_label) : file_(dos, name, temp_label) {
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
            for (int f = 0; f < card_field_count; ++f) views[static_cast<size_t>(f)] = text_[static_cast<size_t>(f)];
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

// Reads every complete record of HXCARD.DBS, in file order, to on_card (each
// through the decoder when there is one), and notes in the stamp what the file
// was and whether all of it was read.
DatabaseRead read_records(pc::Dos& dos, const std::function<void(const CardFields&)>& on_card,
                          const RecordDecoder& decoder, CardFileStamp& stamp) {
    DatabaseRead read;
    stamp = CardFileStamp{};
    std::unique_ptr<pc::DosStream> in = dos.fopen(database_file_name, "rt");
    if (!in) {
        // A file that is there but does not open (no permission, a directory or
        // a device in its place) is not an empty book.
        stamp.present = dos.exists(database_file_name);
        stamp.whole = !stamp.present;
        return read;
    }
    stamp.present = true;
    read.opened = true;
    DbsReader reader;
    DecodedRecords decoded(decoder);
    TextCheck check;
    ContentHash hash;
    std::vector<char> chunk(read_chunk_bytes);
    for (;;) {
        const size_t got = in->read(chunk.data(), chunk.size());
        hash.add(chunk.data(), got);
        if (decoder) {
            decoded.feed(chunk.data(), got, on_card);
        } else {
            check.feed(chunk.data(), got);
            reader.feed(chunk.data(), got, on_card);
        }
        if (got < chunk.size()) break;
    }
    // A read that failed is not the end of the file.
    stamp.whole = !in->error();
    stamp.text_hash = hash.value();
    if (const std::optional<pc::FileInfo> info = dos.file_info(in->handle())) stamp.info = *info;
    read.whole = stamp.whole;
    read.utf8_text = !decoder && check.utf8_not_gb2312();
    return read;
}

}  // namespace

DatabaseRead read_database(pc::Dos& dos, const std::function<void(const CardFields&)>& on_card,
                           const RecordDecoder& decoder) {
    CardFileStamp stamp;
    return read_records(dos, on_card, decoder, stamp);
}

void CardStore::load(pc::Dos& dos, const RecordDecoder& decoder) {
    clear();
    // The lock is held from the load to the end of the run; without it the
    // cards are read all the same, and saves go to a file of their own.
    lock_.acquire(dos);
    Staging staging;
    bool short_of_memory = false;
    const DatabaseRead read = read_records(
        dos,
        [&](const CardFields& record) {
            if (staging.keys().size() >= card_limit_) {
                short_of_memory = true;
                return;
            }
            try {
                staging.add(record);
            } catch (const std::bad_alloc&) {
                short_of_memory = true;
            }
        },
        decoder, stamp_);
    loaded_utf8_text_ = read.utf8_text;

    // The same list that inserting the records one by one would give, without
    // walking the list for every record.
    staging.sort();
    size_t last_sequence = 0;
    for (const SortKey& key : staging.keys()) {
        Card* card = new (std::nothrow) Card;
        if (card == nullptr) {
            short_of_memory = true;
            continue;
        }
        staging.unpack(key, card->fields);
        card->previous = tail_;
        if (tail_ != nullptr) tail_->next = card;
        else head_ = card;
        tail_ = card;
        ++count_;
        // Each insert makes its card current: the last record's card stays so.
        if (current_ == nullptr || key.sequence > last_sequence) {
            current_ = card;
            last_sequence = key.sequence;
        }
    }
    position_card_ = nullptr;
    if (short_of_memory) show("纪录太多，内存不够！");
    // Cards that did not fit are as good as unread: the file keeps them.
    if (short_of_memory) stamp_.whole = false;
    load_notice_ = load_notice_text(stamp_, short_of_memory, count_, lock_.held());

    if (count_ == 0) insert(blank_card());
}

bool CardStore::write_files(pc::Dos& dos) {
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
    if (!dbs.install()) return false;
    stamp_ = CardFileStamp{};
    stamp_.present = true;
    stamp_.text_hash = dbs.text_hash();
    if (const std::optional<pc::FileInfo> info = dos.file_info(database_file_name)) stamp_.info = *info;
    return gb.install();
}

bool CardStore::keep_previous(pc::Dos& dos) {
    // The first save of the run keeps the cards as they were before it. It goes
    // first, so that nothing slow stands between the look at the file and the
    // rename that replaces it.
    if (stamp_.present && !backup_done_ && dos.exists(database_file_name)) {
        if (!keep_backup(dos, database_file_name)) note(SaveNote::Kind::no_backup, backup_file_name);
        backup_done_ = true;
    }
    if (unchanged_since(dos, database_file_name, stamp_)) return true;
    // Not the file this store read: another program wrote it, or it was not read
    // whole. It is kept under a name of its own before it is replaced.
    if (!dos.exists(database_file_name)) return true;  // removed meanwhile: nothing to keep
    const std::string kept = keep_beside(dos, database_file_name);
    if (kept.empty()) return false;
    note(stamp_.present && stamp_.whole ? SaveNote::Kind::kept_changed : SaveNote::Kind::kept_unread,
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
    note(SaveNote::Kind::saved_beside, side_file_);
    return true;
}

bool CardStore::save(pc::Dos& dos) {
    notes_.clear();
    // Another program held the cards at the load, or still does: HXCARD.DBS is
    // theirs until they end.
    if (!lock_.acquire(dos)) return save_beside(dos);
    return write_files(dos);
}

}  // namespace book
