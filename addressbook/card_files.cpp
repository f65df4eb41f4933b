// Loading and saving the card store: HXCARD.DBS in, HXCARD.DBS and HXCARD.GB out.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "addressbook/card_store.h"
#include "addressbook/dbs_format.h"
#include "addressbook/listing.h"
#include "platform/dos.h"

namespace book {
namespace {

constexpr size_t read_chunk_bytes = 1 << 16;
// Output is gathered and handed to the stream in pieces of about this size.
constexpr size_t write_chunk_bytes = 1 << 18;

// A loaded card with what orders it: cards with an empty name last, then the
// first eight bytes of the name as one big-endian number (which orders like the
// bytes themselves), then the whole name, then the place in the file.
struct SortKey {
    uint64_t prefix;
    size_t sequence;
    Card* card;
    bool empty;
};

SortKey make_key(Card* card, size_t sequence) {
    const auto* name = reinterpret_cast<const uint8_t*>(card->fields.field(Field::name));
    uint64_t prefix = 0;
    // The field is zero after its terminator, so the eight bytes are always there.
    for (int i = 0; i < 8; ++i) prefix = (prefix << 8) | name[i];
    return {prefix, sequence, card, name[0] == 0};
}

bool key_less(const SortKey& a, const SortKey& b) {
    if (a.empty != b.empty) return b.empty;
    if (!a.empty) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        const int order =
            std::strcmp(a.card->fields.field(Field::name), b.card->fields.field(Field::name));
        if (order != 0) return order < 0;
    }
    return a.sequence < b.sequence;
}

// Writes gathered text to a stream in large pieces and remembers any failure.
class Output {
public:
    explicit Output(std::unique_ptr<pc::DosStream> stream) : stream_(std::move(stream)) {
        text.reserve(write_chunk_bytes + 4096);
    }
    void flush_if_full() {
        if (text.size() >= write_chunk_bytes) flush();
    }
    void flush() {
        if (ok_ && !text.empty() && stream_->write(text.data(), text.size()) != text.size()) {
            ok_ = false;
        }
        text.clear();
    }
    // Everything written and the file closed.
    bool finish() {
        flush();
        if (stream_->error()) ok_ = false;
        if (stream_->close() != 0) ok_ = false;
        return ok_;
    }

    std::string text;

private:
    std::unique_ptr<pc::DosStream> stream_;
    bool ok_ = true;
};

}  // namespace

void CardStore::load(pc::Dos& dos) {
    clear();
    std::vector<SortKey> keys;
    Card* last_loaded = nullptr;
    if (std::unique_ptr<pc::DosStream> file = dos.fopen(database_file_name, "rt")) {
        DbsReader reader;
        std::vector<char> chunk(read_chunk_bytes);
        size_t loaded = 0;  // cards held so far, for the memory limit
        auto on_card = [&](const CardFields& record) {
            Card* card = loaded < card_limit_ ? new (std::nothrow) Card : nullptr;
            if (card != nullptr) {
                card->fields = record;
                try {
                    keys.push_back(make_key(card, keys.size()));
                } catch (const std::bad_alloc&) {
                    delete card;
                    card = nullptr;
                }
            }
            if (card == nullptr) {
                show("纪录太多，内存不够！");
                return;
            }
            ++loaded;
            last_loaded = card;
        };
        for (;;) {
            const size_t got = file->read(chunk.data(), chunk.size());
            if (got == 0) break;
            reader.feed(chunk.data(), got, on_card);
        }
    }

    // The same list that inserting the records one by one would give, without
    // walking the list for every record.
    std::sort(keys.begin(), keys.end(), key_less);
    Card* previous = nullptr;
    for (const SortKey& key : keys) {
        key.card->previous = previous;
        if (previous != nullptr) previous->next = key.card;
        else head_ = key.card;
        previous = key.card;
    }
    tail_ = previous;
    count_ = keys.size();
    current_ = last_loaded;
    position_card_ = nullptr;

    if (count_ == 0) insert(blank_card());
}

bool CardStore::save(pc::Dos& dos) {
    std::unique_ptr<pc::DosStream> dbs_stream = dos.fopen(database_temp_name, "wt");
    if (!dbs_stream) return false;
    std::unique_ptr<pc::DosStream> gb_stream = dos.fopen(listing_temp_name, "wt");
    if (!gb_stream) {
        dbs_stream->close();
        dos.remove(database_temp_name);
        return false;
    }
    Output dbs(std::move(dbs_stream));
    Output gb(std::move(gb_stream));

    append_listing_title(gb.text);
    for (const Card* card = head_; card != nullptr; card = card->next) {
        append_listing_block(gb.text, card->fields);
        append_database_line(dbs.text, card->fields);
        gb.flush_if_full();
        dbs.flush_if_full();
    }
    const bool dbs_done = dbs.finish();
    const bool gb_done = gb.finish();
    if (!dbs_done || !gb_done) {
        dos.remove(database_temp_name);
        dos.remove(listing_temp_name);
        return false;
    }
    // An old file of either name in other letter case is the one replaced.
    if (!dos.rename(database_temp_name, dos.resolve(database_file_name))) {
        dos.remove(database_temp_name);
        dos.remove(listing_temp_name);
        return false;
    }
    if (!dos.rename(listing_temp_name, dos.resolve(listing_file_name))) {
        dos.remove(listing_temp_name);
        return false;
    }
    return true;
}

}  // namespace book
