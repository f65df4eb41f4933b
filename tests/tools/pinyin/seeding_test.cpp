// The seeded use counts on small lists: the orders they keep, the one they
// give up, and the reach of three picks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/pinyin/seeding.h"

namespace {

using tools::SeedMember;

std::vector<int> by_count(const std::vector<SeedMember>& list,
                          const std::vector<std::uint16_t>& counts) {
    std::vector<int> out;
    for (const SeedMember& m : list) out.push_back(m.number);
    std::stable_sort(out.begin(), out.end(), [&](int a, int b) {
        return counts[static_cast<std::size_t>(a)] > counts[static_cast<std::size_t>(b)];
    });
    return out;
}

TEST(Seeding, ListsKeepTheirOwnOrderAndTheirSecondPageIsThreePicksAway) {
    // Character 0 is frequent overall but rare in list b; list a's frequencies
    // fall steeply, so that its second page lies far below its first.
    std::vector<double> weight(40);
    for (std::size_t i = 0; i < weight.size(); ++i)
        weight[i] = 1e6 * std::pow(0.4, static_cast<double>(i));
    std::vector<SeedMember> a, b;
    for (int i = 0; i < 30; ++i) a.push_back({i, weight[static_cast<std::size_t>(i)]});
    for (int i = 30; i < 40; ++i) b.push_back({i, weight[static_cast<std::size_t>(i)]});
    b.push_back({0, 0.5});  // last in b whatever its own weight
    tools::SeedResult r = tools::seed_use_counts({a, b}, weight);
    ASSERT_EQ(r.counts.size(), weight.size());
    EXPECT_EQ(r.orders_given_up, 0u);
    EXPECT_EQ(r.pages_too_far, 0u);
    for (const auto& list : {a, b}) {
        std::vector<int> shown = by_count(list, r.counts);
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(shown[i], list[i].number) << i;
            if (i + 1 < list.size()) {
                EXPECT_GT(r.counts[static_cast<std::size_t>(shown[i])],
                          r.counts[static_cast<std::size_t>(shown[i + 1])]);
            }
        }
    }
    // Three picks of 11 lift every second-page character above the eleventh.
    const int eleventh = r.counts[10];
    for (int i = 11; i < 22; ++i)
        EXPECT_GT(r.counts[static_cast<std::size_t>(i)] + 3 * 11, eleventh) << i;
}

TEST(Seeding, TwoListsWantingOppositeOrdersFollowTheCommonerReading) {
    // x leads list a by far; list b puts y before x, less clearly.
    std::vector<double> weight = {1000, 500, 10};
    std::vector<SeedMember> a = {{0, 1000}, {1, 100}};
    std::vector<SeedMember> b = {{1, 300}, {0, 200}, {2, 10}};
    tools::SeedResult r = tools::seed_use_counts({a, b}, weight);
    EXPECT_EQ(r.orders_given_up, 1u);
    EXPECT_GT(r.counts[0], r.counts[1]);
    EXPECT_GT(r.counts[1], r.counts[2]);
    EXPECT_GT(r.counts[0], r.counts[2]);
}

}  // namespace
