// Address books for the side-by-side benchmark, and the lean floor a load is
// measured against.
//   bench_books make CARDS DIR   DIR/HXCARD.DBS (GB2312, CR LF) and DIR/addressbook
//                                (abook's format, UTF-8) holding the same cards
//   bench_books floor FILE       reads an HXCARD.DBS the leanest way C++ allows:
//                                maps it, parses every record into a card, sorts
//                                once by name and links the list; prints the
//                                seconds taken and the peak resident memory
// The cards come from a fixed seed, so every run makes the same books.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/encoding.h"

namespace {

double now_seconds() { return static_cast<double>(pc::monotonic_ns()) * 1e-9; }

// --- the books ----------------------------------------------------------------

constexpr int field_count = 11;

class CardMaker {
public:
    // The eleven values in file order: name, company, three address lines,
    // e-mail, fax, telephone, three notes.
    std::array<std::string, field_count> next() {
        std::array<std::string, field_count> v;
        v[0] = chinese(2 + pick(2)) + " " + latin(4 + pick(5));
        v[1] = chinese(4 + pick(5));
        v[2] = chinese(3 + pick(4)) + std::to_string(1 + pick(300)) + "\xBA\xC5";  // 号
        v[3] = chinese(2 + pick(2)) + " " + std::to_string(100000 + pick(900000));
        v[4] = pick(4) == 0 ? std::string("\xD6\xD0\xB9\xFA") : std::string();  // 中国
        v[5] = latin(3 + pick(6)) + "@" + latin(4 + pick(5)) + ".cn";
        v[6] = pick(3) == 0 ? digits(8) : std::string();
        v[7] = digits(8 + pick(4));
        v[8] = chinese(pick(7));
        v[9] = pick(5) == 0 ? chinese(3 + pick(5)) : std::string();
        v[10] = pick(9) == 0 ? latin(5 + pick(8)) : std::string();
        return v;
    }

private:
    unsigned pick(unsigned n) { return static_cast<unsigned>(random_() % n); }
    // Level-1 characters, GB2312 bytes.
    std::string chinese(unsigned count) {
        std::string s;
        for (unsigned i = 0; i < count; ++i) {
            const unsigned n = pick(3755);
            s.push_back(static_cast<char>(0xB0 + n / 94));
            s.push_back(static_cast<char>(0xA1 + n % 94));
        }
        return s;
    }
    std::string latin(unsigned count) {
        std::string s;
        for (unsigned i = 0; i < count; ++i) s.push_back(static_cast<char>('a' + pick(26)));
        return s;
    }
    std::string digits(unsigned count) {
        std::string s;
        for (unsigned i = 0; i < count; ++i) s.push_back(static_cast<char>('0' + pick(10)));
        return s;
    }
    std::mt19937_64 random_{20};
};

bool write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) std::fprintf(stderr, "bench_books: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

int make_books(long cards, const std::string& dir) {
    CardMaker maker;
    std::string dbs,
        abook = "# abook addressbook file\n\n[format]\nprogram=abook\nversion=0.6.1\n\n";
    dbs.reserve(static_cast<size_t>(cards) * 160);
    abook.reserve(static_cast<size_t>(cards) * 230);
    // abook's fields for ours: the company goes to nick, the third address line
    // to city, the notes together to notes.
    for (long i = 0; i < cards; ++i) {
        const auto v = maker.next();
        for (int f = 0; f < field_count; ++f) {
            dbs += f ? ",\"" : "\"";
            dbs += v[static_cast<size_t>(f)];
            dbs += '"';
        }
        dbs += "\r\n";
        std::string notes = v[8];
        for (int f = 9; f < 11; ++f)
            if (!v[static_cast<size_t>(f)].empty()) notes += " " + v[static_cast<size_t>(f)];
        const std::pair<const char*, const std::string*> keys[] = {
            {"name", &v[0]},     {"email", &v[5]}, {"address", &v[2]},
            {"address2", &v[3]}, {"city", &v[4]},  {"phone", &v[7]},
            {"fax", &v[6]},      {"nick", &v[1]},  {"notes", &notes},
        };
        abook += "[" + std::to_string(i) + "]\n";
        for (const auto& [key, value] : keys) {
            if (value->empty()) continue;
            abook += key;
            abook += '=';
            abook += pc::gb_to_utf8(*value);
            abook += '\n';
        }
        abook += '\n';
    }
    if (!write_file(dir + "/HXCARD.DBS", dbs) || !write_file(dir + "/addressbook", abook)) return 1;
    std::printf("%ld cards: HXCARD.DBS %.1f MB, addressbook %.1f MB\n", cards,
                static_cast<double>(dbs.size()) / 1e6, static_cast<double>(abook.size()) / 1e6);
    return 0;
}

// --- the floor ------------------------------------------------------------------

constexpr size_t field_bytes = 51;  // 50 bytes of text and the zero

struct Card {
    std::array<std::array<char, field_bytes>, field_count> text{};
    Card* next = nullptr;
    Card* prev = nullptr;
};

// Copies a value of a record, cut at 50 bytes before a Chinese character that
// would not fit, as the program's reader does.
void store_value(std::array<char, field_bytes>& out, const char* p, size_t n) {
    if (n > field_bytes - 1) {
        n = 0;
        while (n < field_bytes - 1) {
            const bool pair =
                static_cast<uint8_t>(p[n]) >= 0xA1 && static_cast<uint8_t>(p[n + 1]) >= 0xA1;
            if (pair && n + 2 > field_bytes - 1) break;
            n += pair ? 2 : 1;
        }
    }
    std::memcpy(out.data(), p, n);
    out[n] = 0;
}

int floor_load(const std::string& path) {
    const double start = now_seconds();
    const int fd = open(path.c_str(), O_RDONLY);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
        std::perror(path.c_str());
        return 1;
    }
    const auto size = static_cast<size_t>(st.st_size);
    const char* data =
        size ? static_cast<const char*>(mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0))
             : nullptr;
    if (size && data == MAP_FAILED) {
        std::perror("mmap");
        return 1;
    }
    madvise(const_cast<char*>(data), size, MADV_SEQUENTIAL);
    const char* p = data;
    const char* const end = data + size;
    const char* stop = static_cast<const char*>(std::memchr(p, 0x1A, size));  // the DOS end of text
    const char* const last = stop ? stop : end;
    // One card a line: room for them all at once, so the cards are never moved.
    std::vector<Card> cards;
    cards.reserve(static_cast<size_t>(std::count(p, last, '\n')) + 1);
    Card card;
    int field = 0;
    while (p < last) {
        const auto* open_quote =
            static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(last - p)));
        if (!open_quote) break;
        const auto* close_quote = static_cast<const char*>(
            std::memchr(open_quote + 1, '"', static_cast<size_t>(last - open_quote - 1)));
        if (!close_quote) break;
        store_value(card.text[static_cast<size_t>(field)], open_quote + 1,
                    static_cast<size_t>(close_quote - open_quote - 1));
        p = close_quote + 1;
        if (++field == field_count) {
            cards.push_back(card);
            field = 0;
        }
    }
    // One sort of compact keys: empty names last, then the first eight bytes of
    // the name as a big-endian number, the whole name, the place in the file.
    struct Key {
        uint64_t prefix;
        uint32_t index;
        bool empty;
    };
    std::vector<Key> keys(cards.size());
    for (size_t i = 0; i < cards.size(); ++i) {
        const char* name = cards[i].text[0].data();
        uint64_t prefix = 0;
        size_t n = 0;
        for (; n < 8 && name[n]; ++n) prefix = (prefix << 8) | static_cast<uint8_t>(name[n]);
        prefix <<= 8 * (8 - n);
        keys[i] = {prefix, static_cast<uint32_t>(i), name[0] == 0};
    }
    std::sort(keys.begin(), keys.end(), [&cards](const Key& a, const Key& b) {
        if (a.empty != b.empty) return b.empty;
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        const int order = std::strcmp(cards[a.index].text[0].data(), cards[b.index].text[0].data());
        return order != 0 ? order < 0 : a.index < b.index;
    });
    std::vector<Card*> order(cards.size());
    for (size_t i = 0; i < keys.size(); ++i) order[i] = &cards[keys[i].index];
    for (size_t i = 0; i < order.size(); ++i) {
        order[i]->prev = i ? order[i - 1] : nullptr;
        order[i]->next = i + 1 < order.size() ? order[i + 1] : nullptr;
    }
    const double seconds = now_seconds() - start;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("floor: %zu cards in %.3f s, peak RSS %.1f MiB, first %s\n", cards.size(), seconds,
                static_cast<double>(usage.ru_maxrss) / 1024.0,
                order.empty() ? "-" : order.front()->text[0].data());
    if (size) munmap(const_cast<char*>(data), size);
    close(fd);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "make" && argc == 4) {
        char* rest = nullptr;
        const long cards = std::strtol(argv[2], &rest, 10);
        if (cards < 0 || !rest || *rest) {
            std::fprintf(stderr, "bench_books: %s is no number of cards\n", argv[2]);
            return 2;
        }
        return make_books(cards, argv[3]);
    }
    if (what == "floor" && argc == 3) return floor_load(argv[2]);
    std::fprintf(stderr, "usage: bench_books make CARDS DIR | bench_books floor HXCARD.DBS\n");
    return 2;
}
