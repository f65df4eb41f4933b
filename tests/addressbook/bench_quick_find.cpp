// The time of each key of the quick find over 100,000 cards: the first key
// looks through every card, each one after it through what the last found.
// Usage: bench_quick_find [CARDS]
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "addressbook/quick_find.h"
#include "cards/card.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/keyboard.h"

// Fills a store with random cards, then types four queries one character at a time and prints the
// slowest and the mean key of each. The fixed seed gives runs of the same size the same cards, so
// their figures can be compared. If the name readings cannot be loaded, it ends with 1 before a
// card is made.
int main(int argc, char** argv) {
    const size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    pc::Keyboard keyboard(true);
    pc::Dos dos(keyboard, 640);
    const auto readings =
        exchange::load_name_readings(dos, std::string(HX_PROGRAM_DIR) + "/hxcard");
    if (!readings) {
        std::fprintf(stderr, "bench_quick_find: no korinpy.dic in %s\n", HX_PROGRAM_DIR);
        return 1;
    }
    const std::string surnames = "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐";
    const std::string given = "伟芳娜秀敏静丽强磊军洋勇艳杰娟涛明超秀兰霞平刚桂英华玉萍红";
    std::mt19937 rng(7);
    auto pick = [&](const std::string& set) {
        // Counts in two-byte GB2312 characters, so a name never gets half of one: index 3 takes
        // bytes 6 and 7.
        const size_t i = rng() % (set.size() / 2);
        return set.substr(i * 2, 2);
    };
    std::vector<book::CardFields> images;
    for (size_t i = 0; i < n; ++i) {
        book::CardFields f = book::blank_card();
        std::string name = pick(surnames) + pick(given);
        if (rng() % 2) name += pick(given);
        book::set_field(f, book::Field::name, name);
        // The query "company 12" begins 111 of these 5000 names: 12, 120 to 129 and 1200 to 1299.
        book::set_field(f, book::Field::company, "Company " + std::to_string(rng() % 5000));
        book::set_field(f, book::Field::telephone,
                        "139 " + std::to_string(1000 + rng() % 9000) + " " +
                            std::to_string(1000 + rng() % 9000));
        book::set_field(f, book::Field::email, "user" + std::to_string(i) + "@example.com");
        images.push_back(f);
    }
    book::CardStore store;
    store.merge(images);
    for (const std::string typed : {"zhangwei", "zw", "1391234", "company 12"}) {
        // A new find for each query, so its first key does not start from what the query before it
        // found.
        book::QuickFind find(store, &*readings);
        double worst = 0, total = 0;
        std::string q;
        for (char c : typed) {
            q += c;
            // Only set_query lies between the two clock readings; appending the character and the
            // sums stay outside.
            const int64_t t0 = pc::monotonic_ns();
            find.set_query(q);
            const double ms = static_cast<double>(pc::monotonic_ns() - t0) / 1e6;
            worst = std::max(worst, ms);
            total += ms;
        }
        std::printf("%-12s %zu cards: worst key %.2f ms, mean %.2f ms, %zu found\n", typed.c_str(),
                    n, worst, total / static_cast<double>(typed.size()), find.found().size());
    }
    return 0;
}
