// HXCARD.DBS text in arbitrary pieces: every card that comes out holds at most 50
// bytes per field with no Chinese character split at the cut, the same cards
// as a plain reading of the format byte by byte, and reading the same text in
// pieces gives the same cards. The card store's load of the
// same text as a file gives those cards too, in name order (empty names last,
// equal names in file order), with the last record's card current and every
// card's place counted right.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card.h"
#include "cards/card_store.h"
#include "cards/dbs_format.h"
#include "platform/dos.h"
#include "platform/keyboard.h"

namespace {

void check(const book::CardFields& card) {
    for (int f = 0; f < book::card_field_count; ++f) {
        const size_t length = strnlen(card.text[f], book::field_size);
        if (length > book::field_max_bytes) std::abort();
        for (size_t i = length; i < book::field_size; ++i) {
            if (card.text[f][i] != 0) std::abort();
        }
    }
}

// A directory of its own for the loads, made once.
const std::filesystem::path& work_directory() {
    static const std::filesystem::path dir = [] {
        char pattern[] = "/tmp/fuzz-dbs-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr) std::abort();
        static const std::string removed = made;
        std::atexit([] { std::filesystem::remove_all(removed); });
        return std::filesystem::path(made);
    }();
    return dir;
}

// The store reads HXCARD.DBS in the current directory: a load runs in the
// work directory, and the fuzzer's own is current again after it (its corpus
// may be named by a relative path).
class InWorkDirectory {
public:
    InWorkDirectory() : back_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (back_ < 0 || ::chdir(work_directory().c_str()) != 0) std::abort();
    }
    ~InWorkDirectory() {
        if (::fchdir(back_) != 0) std::abort();
        ::close(back_);
    }
    InWorkDirectory(const InWorkDirectory&) = delete;
    InWorkDirectory& operator=(const InWorkDirectory&) = delete;

private:
    int back_;
};

void check_load(const uint8_t* data, size_t size, const std::vector<book::CardFields>& whole) {
    // What the text-mode read gives the reader: CR LF as LF, up to a 1Ah.
    std::vector<book::CardFields> read;
    {
        std::string text;
        for (size_t i = 0; i < size && data[i] != 0x1A; ++i) {
            if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') continue;
            text.push_back(static_cast<char>(data[i]));
        }
        book::DbsReader reader;
        reader.feed(text.data(), text.size(),
                    [&](const book::CardFields& card) { read.push_back(card); });
    }
    if (std::memchr(data, '\r', size) == nullptr && std::memchr(data, 0x1A, size) == nullptr &&
        read.size() != whole.size())
        std::abort();
    std::ofstream(work_directory() / "HXCARD.DBS", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    pc::Keyboard keyboard(true);
    pc::Dos dos(keyboard, 640);
    book::CardStore store;
    {
        const InWorkDirectory here;
        store.load(dos);
    }
    std::vector<size_t> order(read.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return book::name_before(read[a].field(book::Field::name),
                                 read[b].field(book::Field::name));
    });
    if (read.empty()) {
        if (store.count() != 1 || !book::is_blank(store.head()->fields)) std::abort();
        return;
    }
    if (store.count() != read.size()) std::abort();
    size_t place = 0;
    for (const book::Card* c = store.head(); c != nullptr; c = c->next, ++place) {
        const book::CardFields image = c->fields.image();
        if (std::memcmp(&image, &read[order[place]], sizeof image) != 0) std::abort();
        if (store.place_of(c) != place + 1) std::abort();
        if (c == store.current() && order[place] != read.size() - 1) std::abort();
    }
}

// The records read the plain way, a byte at a time: each value is what stands
// between a quotation mark and the next, stored as a field keeps it.
std::vector<book::CardFields> plain_records(const char* text, size_t size) {
    std::vector<book::CardFields> records;
    book::CardFields card = book::blank_card();
    std::string value;
    bool inside = false;
    int field = 0;
    for (size_t i = 0; i < size; ++i) {
        if (text[i] != '"') {
            if (inside) value.push_back(text[i]);
            continue;
        }
        if (inside) {
            book::set_field(card, book::file_field_order[field], value);
            value.clear();
            if (++field == book::card_field_count) {
                records.push_back(card);
                field = 0;
            }
        }
        inside = !inside;
    }
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    std::vector<book::CardFields> whole;
    book::DbsReader one;
    one.feed(text, size, [&](const book::CardFields& card) {
        check(card);
        whole.push_back(card);
    });
    const std::vector<book::CardFields> plain = plain_records(text, size);
    if (plain.size() != whole.size()) std::abort();
    for (size_t i = 0; i < plain.size(); ++i)
        if (std::memcmp(&plain[i], &whole[i], sizeof plain[i]) != 0) std::abort();

    // The same bytes in pieces whose sizes come from the data itself, each
    // read into a room of its own that the next piece writes over, as reads
    // of a file do; a record that lies whole in a piece comes with its text,
    // which holds every value.
    book::DbsRecordReader pieces;
    std::vector<char> room;
    size_t at = 0, seen = 0;
    while (at < size) {
        size_t piece = data[at] % 4 == 0 ? 64 + data[at] : 1 + data[at] % 17;
        if (piece > size - at) piece = size - at;
        room.assign(text + at, text + at + piece);
        const std::less<const char*> before;
        pieces.feed(room.data(), room.size(), [&](const book::DbsRecord& record) {
            if (seen >= whole.size()) std::abort();
            for (size_t i = 0; i < book::card_field_count; ++i) {
                const std::string_view value = record.values[i];
                if (value != whole[seen].field(book::file_field_order[i])) std::abort();
                if (record.text.empty()) continue;
                if (before(value.data(), record.text.data()) ||
                    before(record.text.data() + record.text.size(), value.data() + value.size()))
                    std::abort();
            }
            if (!record.text.empty() &&
                (before(record.text.data(), room.data()) ||
                 before(room.data() + room.size(), record.text.data() + record.text.size())))
                std::abort();
            ++seen;
        });
        at += piece;
    }
    if (seen != whole.size()) std::abort();
    check_load(data, size, whole);
    return 0;
}
