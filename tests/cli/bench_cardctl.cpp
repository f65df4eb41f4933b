// Figures for hxcardctl on a large address book: export and import of every
// format, and queries, each as a whole run of the program (best and median of
// five), and the query's matching alone over the loaded cards. Usage:
// bench_cardctl [CARDS] (default 100000). Runs in a temporary directory that
// it removes afterwards.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "cards/card_store.h"
#include "cli/card_query.h"
#include "exchange/name_readings.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/keyboard.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

double now_seconds() { return static_cast<double>(pc::monotonic_ns()) * 1e-9; }

// Each character is two bytes, so 8 characters make a value of 16 bytes.
std::string chinese(std::mt19937& random, size_t characters) {
    std::string s;
    for (size_t i = 0; i < characters; ++i) {
        s.push_back(
            static_cast<char>(0xB0 + random() % 39));  // level 1, rows B0-D6 (all 94 cells used)
        s.push_back(static_cast<char>(0xA1 + random() % 94));
    }
    return s;
}

std::string digits(std::mt19937& random, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('0' + random() % 10));
    return s;
}

std::string letters(std::mt19937& random, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + random() % 26));
    return s;
}

// One run of the program in `dir`, its standard output to `out`; seconds.
double run(const fs::path& dir, const std::vector<std::string>& args,
           const char* out = "/dev/null") {
    const std::string program = std::string(HX_PROGRAM_DIR) + "/hxcardctl";
    // argv copies nothing: it points into `program` and `args`, which outlive the spawn. The
    // closing null pointer ends the list.
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    const fs::path old = fs::current_path();
    // The spawn call is given no directory, so the benchmark itself moves to `dir`, which the
    // child inherits, and moves back after the wait. The current directory belongs to the whole
    // process: two threads must not run this at once.
    fs::current_path(dir);
    const double start = now_seconds();
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    const double seconds = now_seconds() - start;
    fs::current_path(old);
    posix_spawn_file_actions_destroy(&files);
    // Status 1 passes without remark, since the program also ends with it when it finds or adds
    // nothing, as some runs below intend.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) std::printf("  (exit status %d)\n", status);
    return seconds;
}

// `times` comes by value, so sorting leaves the caller's order alone. It must hold at least one
// time, as the elements are read unchecked.
void report(const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("%-44s best %7.3f s, median %7.3f s\n", what, times.front(),
                times[times.size() / 2]);
}

// An odd count gives a true median: after sorting, index 5 / 2 = 2 has two times on each side.
constexpr int rounds = 5;

}  // namespace

int main(int argc, char** argv) {
    const long cards = argc > 1 ? std::atol(argv[1]) : 100000;
    // mkdtemp writes the unique name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/hxcardctl-bench-XXXXXX";
    const fs::path dir = mkdtemp(pattern);
    const fs::path book = dir / "book";
    fs::create_directories(book);
    {
        // With a fixed seed the same build makes the same cards on each run with the same CARDS,
        // so figures can be compared.
        std::mt19937 random(1);
        std::string file;
        for (long i = 0; i < cards; ++i) {
            // The values stay below the 50 bytes a field keeps; the longest, the mail address, has
            // 8 + 12 = 20.
            const std::string values[11] = {chinese(random, 2 + random() % 2),
                                            chinese(random, 4 + random() % 4),
                                            chinese(random, 6) + digits(random, 2),
                                            chinese(random, 3) + " " + digits(random, 6),
                                            chinese(random, 2),
                                            letters(random, 8) + "@example.com",
                                            digits(random, 11),
                                            digits(random, 11),
                                            chinese(random, 8),
                                            chinese(random, 4),
                                            ""};
            // The values go between quotes unescaped. That works since they hold just letters,
            // digits, blanks, @, dots and bytes from A1h up, none of which is a quote.
            for (int f = 0; f < 11; ++f) file += (f ? ",\"" : "\"") + values[f] + "\"";
            file += "\r\n";
        }
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the first run reads the file.
        std::ofstream(book / "HXCARD.DBS", std::ios::binary) << file;
        std::printf("HXCARD.DBS: %ld cards, %.1f MB\n", cards,
                    static_cast<double>(file.size()) / 1e6);
    }

    struct Export {
        const char* format;
        const char* file;
    };
    // The exports come first because the imports below read the files they leave in `dir`;
    // book3.vcf is measured on export only.
    for (const Export e : {Export{"vcard", "book.vcf"},
                           {"vcard3", "book3.vcf"},
                           {"vcard21", "book21.vcf"},
                           {"thunderbird", "book.csv"},
                           {"google", "google.csv"}}) {
        std::vector<double> times;
        for (int r = 0; r < rounds; ++r)
            times.push_back(run(book, {"export", "-f", e.format, "-o", (dir / e.file).string()}));
        const std::string what = std::string("export ") + e.format + " (" +
                                 std::to_string(fs::file_size(dir / e.file) / 1000000) + " MB)";
        report(what.c_str(), times);
    }
    for (const char* file : {"book.vcf", "book21.vcf", "book.csv", "google.csv"}) {
        std::vector<double> times;
        for (int r = 0; r < rounds; ++r) {
            // Each round imports into a new directory; in one kept from the round before, the
            // cards would be there already. Making and removing it stays outside the timed run.
            const fs::path into = dir / ("into-" + std::to_string(r));
            fs::create_directories(into);
            times.push_back(run(into, {"import", (dir / file).string()}));
            fs::remove_all(into);
        }
        report((std::string("import ") + file + " into an empty directory").c_str(), times);
    }
    {
        std::vector<double> times;
        for (int r = 0; r < rounds; ++r)
            times.push_back(run(book, {"import", (dir / "book.vcf").string()}));
        report("import book.vcf again (every card a duplicate)", times);
    }
    {
        // Every card again with another telephone number: each updates the
        // card its UID names.
        std::ifstream in(dir / "book.vcf", std::ios::binary);
        std::ofstream out(dir / "changed.vcf", std::ios::binary);
        // getline drops the line feed but keeps a carriage return, which the reversal must leave
        // at the end. A line ending in voice:13900001111 becomes voice:11110000931: the length
        // stays, and the number changes unless it reads the same backwards.
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with("TEL;") && line.find("voice") != std::string::npos) {
                const size_t colon = line.find(':');
                std::reverse(line.begin() + static_cast<long>(colon) + 1,
                             line.end() - (line.ends_with('\r') ? 1 : 0));
            }
            out << line << '\n';
        }
    }
    {
        std::vector<double> times;
        for (int r = 0; r < rounds; ++r) {
            const fs::path into = dir / ("update-" + std::to_string(r));
            fs::create_directories(into);
            // Each round starts from the unchanged cards. After one update the telephones already
            // agree, and a second one would have nothing to change.
            fs::copy_file(book / "HXCARD.DBS", into / "HXCARD.DBS");
            times.push_back(run(into, {"import", "--update", (dir / "changed.vcf").string()}));
            fs::remove_all(into);
        }
        report("import --update (every card's telephone)", times);
    }
    struct Query {
        const char* what;
        std::vector<std::string> args;
    };
    for (const Query& q :
         {Query{"query zs (PinYin and text)", {"query", "zs"}},
          Query{"query qqqq (nothing found)", {"query", "qqqq"}},
          Query{"query --mutt example (every card)", {"query", "--mutt", "example"}},
          Query{"query of one Chinese character", {"query", "\xE5\x95\x8A"}},
          Query{"list (every card, in columns)", {"list"}},
          Query{"list --parsable", {"list", "--parsable"}},
          Query{"list --format '{name}\\t{email}'", {"list", "--format", "{name}\\t{email}"}},
          Query{"list --sort telephone", {"list", "--sort", "telephone"}},
          Query{"list zs", {"list", "zs"}}}) {
        std::vector<double> times;
        for (int r = 0; r < rounds; ++r) times.push_back(run(book, q.args));
        report(q.what, times);
    }

    // The matching alone, over the cards loaded once.
    fs::current_path(book);
    pc::Keyboard keyboard(true);
    // Dos finds the directory it starts in, so the change to `book` has to come before this line.
    pc::Dos dos(keyboard, 640);
    book::CardStore store;
    store.load(dos);
    const std::optional<exchange::NameReadings> readings =
        exchange::load_name_readings(dos, std::string(HX_PROGRAM_DIR) + "/hxcardctl");
    exchange::CardTextConverter converter;
    for (const char* text : {"zs", "zhangsan", "qqqq", "example.com", "\xE5\x95\x8A"}) {
        // Built before the clock starts, so preparing the text is not measured. Without readings
        // the query gets a null pointer.
        const cli::CardQuery query(text, converter, readings ? &*readings : nullptr);
        std::vector<double> times;
        size_t found = 0;
        for (int r = 0; r < rounds; ++r) {
            // Reset in each round; otherwise the count printed would be that of five passes.
            found = 0;
            const double start = now_seconds();
            for (const book::Card* c = store.head(); c != nullptr; c = c->next) {
                std::string_view values[book::card_field_count];
                for (size_t i = 0; i < book::card_field_count; ++i)
                    values[i] = {c->fields.at(i), c->fields.length_at(i)};
                // The card's packed text holds its values as a read piece does.
                const std::string_view packed(c->fields.at(0), c->fields.size() - 1);
                // The record carries both the values and the packed text, as one that lies whole
                // in a read piece does. A match counts as 1.
                found +=
                    query.matches(book::DbsRecord{book::DbsRecordReader::Values(values), packed});
            }
            times.push_back(now_seconds() - start);
        }
        std::sort(times.begin(), times.end());
        std::printf("matching \"%s\" over %zu cards: best %.1f ms, median %.1f ms (%zu found)\n",
                    text[0] & 0x80 ? "(one Chinese character)" : text, store.count(),
                    times.front() * 1e3, times[rounds / 2] * 1e3, found);
    }
    // The process still stands in `book`, inside the tree about to be removed.
    fs::current_path("/");
    fs::remove_all(dir);
    return 0;
}
