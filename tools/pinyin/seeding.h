// The use counts korinpy.dic starts with. The runtime orders a toneless list
// by the use counts alone, one count per character, so a character read two
// ways stands in two lists with the same count. The seeds are chosen so that
// every list shows its characters in the order of that list's own reading
// counts (a rare reading of a frequent character sinks in its list), and on
// a scale where a user's choices show: a pick adds 11 to a count, and three
// picks lift any character of a list's second page onto its first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tools {

inline constexpr int kPageCharacters = 11;  // candidates a page of the input bar shows
inline constexpr int kPickStep = 11;        // what one pick adds to a count
inline constexpr int kPicksToFirstPage = 3;

struct SeedMember {
    int number = 0;    // level-1 character number
    double count = 0;  // its count in this list's reading
};

struct SeedResult {
    std::vector<std::uint16_t> counts;  // per level-1 character number
    std::size_t orders_given_up = 0;  // neighbours in a list whose order clashed with another list
    std::size_t pages_too_far = 0;    // lists where three picks do not reach the first page
};

// lists: the level-1 characters of every toneless list, in the order the
// list is to show them. weight: per level-1 number, the character's overall
// frequency, which orders characters that share no list (the lists of an
// initial typed alone).
SeedResult seed_use_counts(const std::vector<std::vector<SeedMember>>& lists,
                           const std::vector<double>& weight);

}  // namespace tools
