#include "runtime/dict/tolerance.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<int, int>>;

Pairs initials(const dict::TolerancePairs& t) {
    Pairs p;
    for (int i = 0; i < t.initial_count; ++i) p.emplace_back(t.initial_from[i], t.initial_to[i]);
    return p;
}

Pairs finals(const dict::TolerancePairs& t) {
    Pairs p;
    for (int i = 0; i < t.final_count; ++i) p.emplace_back(t.final_from[i], t.final_to[i]);
    return p;
}

dict::TolerancePairs load(const std::string& text) {
    dict::TolerancePairs t;
    t.initial_count = 9;  // loading replaces whatever was there
    dict::load_tolerance_text(
        t, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    return t;
}

TEST(Tolerance, TokenClasses) {
    const std::pair<const char*, int> cases[] = {
        {"an", 2},  {"ang", 3},  {"a", 0},   {"e", 5},    {"o", 19},      {"i", 9},
        {"uu", 31}, {"on", 37},  {"z", -24}, {"zh", -25}, {"zhang", -25}, {"chang", -7},
        {"h", -11}, {"sh", -21}, {"s", -20}, {"v", -26},  {"y", -2},      {"ax", 0},
        {"ex", -1}, {"ix", -99}, {"u", 22},  {"ux", -99}, {"", -99},
    };
    for (const auto& [token, cls] : cases) {
        EXPECT_EQ(dict::tolerance_class(token), cls) << token;
    }
}

TEST(Tolerance, Lines) {
    const struct {
        const char* text;
        Pairs initial, fin;
    } cases[] = {
        {"an ang en\n", {}, {{2, 3}, {2, 7}}},
        {"z an\n", {}, {}},
        {"an z\n", {}, {}},
        {"zh z ch\n", {{25, 24}, {25, 7}}, {}},
        {"zh,z;ch\n", {{25, 24}, {25, 7}}, {}},   // any non-letter separates
        {" zh z\n1zh z\n#zh z\nZh z\n", {}, {}},  // lines not starting with a-z
        {"\nz zh", {{24, 25}}, {}},               // last line without a line end
        {"z zh\r\nn l\r\n", {{24, 25}, {16, 14}}, {}},
        {"z ix zh\n", {{24, 25}}, {}},  // an unknown token pairs with nothing
        {"ix z zh\n", {}, {}},
        {"in ing\ning in\n", {}, {{15, 16}, {16, 15}}},  // one-way pairs, one per line
        {"ax an\n", {}, {{0, 2}}},                       // a token beginning with a is the final a
        {"z\n", {}, {}},
        {"", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const dict::TolerancePairs t = load(c.text);
        EXPECT_EQ(initials(t), c.initial);
        EXPECT_EQ(finals(t), c.fin);
    }
}

TEST(Tolerance, LongLinesAreReadInPieces) {
    // 79 characters are one read: the c ends the first piece, "h zh" is a line of its own.
    std::string text = "z" + std::string(77, ' ') + "c" + "h zh\n";
    dict::TolerancePairs t = load(text);
    EXPECT_EQ(initials(t), (Pairs{{24, 6}, {11, 25}}));
    // A line end right after 79 characters is an empty line.
    text = "z" + std::string(76, ' ') + "zh" + "\n" + "s sh\n";
    t = load(text);
    EXPECT_EQ(initials(t), (Pairs{{24, 25}, {20, 21}}));
}

TEST(Tolerance, TwentyPairsOfEachKind) {
    std::string text;
    for (int i = 0; i < 21; ++i) text += "z zh\n";
    for (int i = 0; i < 25; ++i) text += "an ang\n";
    const dict::TolerancePairs t = load(text);
    EXPECT_EQ(t.initial_count, 20);
    EXPECT_EQ(t.final_count, 20);
    // Also within one line.
    const dict::TolerancePairs one =
        load("z zh zh zh zh zh zh zh zh zh zh zh zh zh zh zh zh zh zh zh zh zh zh\n");
    EXPECT_EQ(one.initial_count, 20);
}

TEST(Tolerance, LineSource) {
    const char* lines[] = {"c ch\n", "an ang"};
    size_t next = 0;
    dict::TolerancePairs t;
    dict::load_tolerance_table(t, [&](char* buffer, int size) -> char* {
        if (next >= 2) return nullptr;
        std::snprintf(buffer, static_cast<size_t>(size), "%s", lines[next++]);
        return buffer;
    });
    EXPECT_EQ(initials(t), (Pairs{{6, 7}}));
    EXPECT_EQ(finals(t), (Pairs{{2, 3}}));
    dict::load_tolerance_table(t, nullptr);  // no file: no pairs
    EXPECT_EQ(t.initial_count + t.final_count, 0);
}

}  // namespace
