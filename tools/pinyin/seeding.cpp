#include "tools/pinyin/seeding.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <unordered_set>

namespace tools {

namespace {

// Counts grow by this many per factor e of frequency before the lists'
// orders are imposed. It orders characters that share no list (the lists of
// an initial typed alone, the candidates of a table method); a second page
// is lifted to within three picks of its first whatever the scale.
constexpr double kFrequencyScale = 16.0;
constexpr int kRoundsMax = 400;

// "a shows before b": count(a) > count(b). A graph without cycles.
class Order {
public:
    explicit Order(std::size_t n) : above_(n), stamp_(n, 0) {}

    // Adds the order unless it contradicts those already given; false then.
    bool add(int a, int b) {
        if (a == b) return false;
        if (!edges_.insert(key(a, b)).second) return true;
        if (reaches(b, a)) {
            edges_.erase(key(a, b));
            return false;
        }
        above_[static_cast<std::size_t>(a)].push_back(b);
        return true;
    }

    // Every count at least its floor and above the counts of what it precedes.
    std::vector<int> counts(const std::vector<int>& floor) const {
        const std::size_t n = above_.size();
        std::vector<int> indegree(n, 0);
        for (const auto& bs : above_) {
            for (int b : bs) ++indegree[static_cast<std::size_t>(b)];
        }
        std::vector<int> order;
        order.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            if (indegree[i] == 0) order.push_back(static_cast<int>(i));
        }
        for (std::size_t k = 0; k < order.size(); ++k) {
            for (int b : above_[static_cast<std::size_t>(order[k])]) {
                if (--indegree[static_cast<std::size_t>(b)] == 0) order.push_back(b);
            }
        }
        std::vector<int> out(floor);
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            int& v = out[static_cast<std::size_t>(*it)];
            for (int b : above_[static_cast<std::size_t>(*it)])
                v = std::max(v, out[static_cast<std::size_t>(b)] + 1);
        }
        return out;
    }

private:
    static std::uint64_t key(int a, int b) {
        return static_cast<std::uint64_t>(a) << 32 | static_cast<std::uint32_t>(b);
    }

    bool reaches(int from, int to) {
        ++mark_;
        std::vector<int> todo{from};
        stamp_[static_cast<std::size_t>(from)] = mark_;
        while (!todo.empty()) {
            int v = todo.back();
            todo.pop_back();
            if (v == to) return true;
            for (int b : above_[static_cast<std::size_t>(v)]) {
                if (stamp_[static_cast<std::size_t>(b)] != mark_) {
                    stamp_[static_cast<std::size_t>(b)] = mark_;
                    todo.push_back(b);
                }
            }
        }
        return false;
    }

    std::vector<std::vector<int>> above_;
    std::vector<unsigned> stamp_;
    unsigned mark_ = 0;
    std::unordered_set<std::uint64_t> edges_;
};

}  // namespace

SeedResult seed_use_counts(const std::vector<std::vector<SeedMember>>& lists,
                           const std::vector<double>& weight) {
    const std::size_t n = weight.size();
    SeedResult result;

    // The orders, the most telling first: every list's first character above
    // the rest of its list, then the neighbours near the top of the lists
    // before those further down, the more frequent readings first.
    struct Wanted {
        std::size_t position;
        double count;
        int a, b;
    };
    std::vector<Wanted> wanted;
    for (const auto& list : lists) {
        for (std::size_t i = 1; i < list.size(); ++i)
            wanted.push_back({0, list[0].count, list[0].number, list[i].number});
        for (std::size_t i = 1; i + 1 < list.size(); ++i) {
            wanted.push_back({i, list[i].count, list[i].number, list[i + 1].number});
        }
    }
    std::stable_sort(wanted.begin(), wanted.end(), [](const Wanted& x, const Wanted& y) {
        return std::tie(x.position, y.count) < std::tie(y.position, x.count);
    });
    Order order(n);
    for (const Wanted& w : wanted) {
        if (!order.add(w.a, w.b)) ++result.orders_given_up;
    }

    std::vector<int> floor(n, 1);
    for (std::size_t i = 0; i < n; ++i) {
        floor[i] = 1 + static_cast<int>(
                           std::lround(kFrequencyScale * std::log1p(std::max(0.0, weight[i]))));
    }
    // The second page of a list is lifted to within three picks of its
    // first page's last character; the orders then lift what stands above.
    const int reach = kPicksToFirstPage * kPickStep - 1;
    std::vector<int> counts = order.counts(floor);
    for (int round = 0; round < kRoundsMax; ++round) {
        bool lifted = false;
        for (const auto& list : lists) {
            if (list.size() <= static_cast<std::size_t>(kPageCharacters)) continue;
            std::vector<int> shown;
            for (const SeedMember& m : list) shown.push_back(m.number);
            std::stable_sort(shown.begin(), shown.end(), [&](int a, int b) {
                return counts[static_cast<std::size_t>(a)] > counts[static_cast<std::size_t>(b)];
            });
            const int last_of_first = counts[static_cast<std::size_t>(shown[kPageCharacters - 1])];
            const std::size_t end =
                std::min(shown.size(), static_cast<std::size_t>(2 * kPageCharacters));
            for (std::size_t j = kPageCharacters; j < end; ++j) {
                int& f = floor[static_cast<std::size_t>(shown[j])];
                if (counts[static_cast<std::size_t>(shown[j])] < last_of_first - reach &&
                    f < last_of_first - reach) {
                    f = last_of_first - reach;
                    lifted = true;
                }
            }
        }
        if (!lifted) break;
        counts = order.counts(floor);
    }
    for (const auto& list : lists) {
        if (list.size() <= static_cast<std::size_t>(kPageCharacters)) continue;
        std::vector<int> c;
        for (const SeedMember& m : list) c.push_back(counts[static_cast<std::size_t>(m.number)]);
        std::sort(c.rbegin(), c.rend());
        const std::size_t last =
            std::min(c.size(), static_cast<std::size_t>(2 * kPageCharacters)) - 1;
        if (c[last] + reach < c[kPageCharacters - 1]) ++result.pages_too_far;
    }
    result.counts.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        result.counts[i] = static_cast<std::uint16_t>(std::clamp(counts[i], 1, 60000));
    return result;
}

}  // namespace tools
