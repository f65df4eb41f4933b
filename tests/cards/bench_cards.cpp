// Figures for a large address book: load, save, memory per card and a byte-wise
// search over every name. Usage: bench_cards [CARDS] (default 1000000). Runs in
// a temporary directory that it removes afterwards.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "cards/card_store.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/keyboard.h"

namespace {

double now_seconds() { return static_cast<double>(pc::monotonic_ns()) * 1e-9; }

double seconds_since(double start) { return now_seconds() - start; }

// Resident set size in bytes.
long resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

std::string random_text(std::mt19937& random, size_t bytes, bool chinese) {
    std::string s;
    while (s.size() + (chinese ? 2 : 1) <= bytes) {
        if (chinese && random() % 4 != 0) {
            s.push_back(static_cast<char>(0xB0 + random() % 40));
            s.push_back(static_cast<char>(0xA1 + random() % 94));
        } else {
            s.push_back(static_cast<char>('a' + random() % 26));
        }
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const long cards = argc > 1 ? std::atol(argv[1]) : 1000000;
    char pattern[] = "/tmp/hxcard-bench-XXXXXX";
    const std::filesystem::path dir = mkdtemp(pattern);
    std::filesystem::current_path(dir);

    // About 150 bytes a record.
    {
        std::mt19937 random(1);
        const size_t widths[11] = {6, 12, 16, 14, 6, 16, 10, 10, 12, 8, 5};
        std::string file;
        file.reserve(static_cast<size_t>(cards) * 160);
        for (long i = 0; i < cards; ++i) {
            for (int f = 0; f < 11; ++f) {
                file += f ? ",\"" : "\"";
                file += random_text(random, widths[f], f == 0 || f == 1 || f >= 8);
                file += '"';
            }
            file += "\r\n";
        }
        std::ofstream(dir / "HXCARD.DBS", std::ios::binary) << file;
        std::printf("HXCARD.DBS: %ld cards, %.1f MB\n", cards,
                    static_cast<double>(file.size()) / 1e6);
    }

    pc::Keyboard keyboard(true);
    pc::Dos dos(keyboard, 640);
    book::CardStore store;
    const long before = resident_bytes();
    auto start = now_seconds();
    store.load(dos);
    const double load_s = seconds_since(start);
    const long after = resident_bytes();
    std::printf("load:   %.3f s (%zu cards)\n", load_s, store.count());
    std::printf(
        "memory: %.1f bytes per card resident (a card %zu bytes and its text; limit %.0f)\n",
        static_cast<double>(after - before) / static_cast<double>(cards), sizeof(book::Card),
        1.3 * 11 * 51 + 2 * sizeof(void*));

    start = now_seconds();
    const bool saved = store.save(dos);
    std::printf("save:   %.3f s (%s; DBS %.1f MB, GB %.1f MB)\n", seconds_since(start),
                saved ? "ok" : "FAILED",
                static_cast<double>(std::filesystem::file_size(dir / "HXCARD.DBS")) / 1e6,
                static_cast<double>(std::filesystem::file_size(dir / "HXCARD.GB")) / 1e6);

    // A second save, of one card changed: HXCARD.BAK is made already, and the
    // file was written by this store a moment ago.
    store.set_field(store.head(), book::Field::telephone, "0");
    start = now_seconds();
    const bool saved_again = store.save(dos);
    std::printf("again:  %.3f s (%s)\n", seconds_since(start), saved_again ? "ok" : "FAILED");

    // A byte-wise substring search over every name, for a text no name holds.
    start = now_seconds();
    size_t matches = 0;
    const char needle[] = "\xFE\xFE";
    for (const book::Card* c = store.head(); c != nullptr; c = c->next) {
        if (std::strstr(c->fields.field(book::Field::name), needle) != nullptr) ++matches;
    }
    std::printf("search: %.1f ms over %zu names (%zu matches)\n", seconds_since(start) * 1e3,
                store.count(), matches);

    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    return saved && saved_again ? 0 : 1;
}
