/*
 * Byte strings built in memory stand for files and are passed to search_record_marker, which looks
 * for the letters OPT, one more byte and a two-byte version. The first complete marker settles the
 * outcome, whether its version is right or wrong, and later ones are not considered. with_version
 * builds the end of such a marker for both tests.
 */
#include "config/record_search.h"

#include <gtest/gtest.h>

#include <string>

namespace cfg {
namespace {

std::string with_version(std::string bytes, uint16_t version) {
    // The low byte goes first: 301 is 0x012D and becomes 2D 01.
    bytes += static_cast<char>(version & 0xFF);
    bytes += static_cast<char>(version >> 8);
    return bytes;
}

// The length is given because a string built from the literal alone would stop before the zero
// byte.
const std::string marker("OPT\0", 4);

struct SearchCase {
    const char* name;
    std::string bytes;
    SearchOutcome outcome;
    // Offset of the marker's O from the start of the bytes. It is not compared for not_found,
    // where the table holds a filler 0.
    int64_t position;
};

// A byte that breaks a partial match is not tried again as a new start. In OOPT the second O is
// used up and nothing is found; in OPOOPT the O at 2 is used up and the one at 3 starts the match.
TEST(RecordSearch, FindsTheFirstMarkerByteByByte) {
    const SearchCase cases[] = {
        {"marker inside the file", with_version(std::string("MZ\x90\0xx", 6) + marker, 301),
         SearchOutcome::found, 6},
        {"marker at the very start", with_version(marker, 301), SearchOutcome::found, 0},
        {"any byte may end the marker", with_version("abOPTX", 301), SearchOutcome::found, 2},
        {"a second O breaks the match and is consumed", with_version("OO" + marker.substr(1), 301),
         SearchOutcome::not_found, 0},
        {"OP then O: the O is consumed", with_version("OPO" + marker.substr(1), 301),
         SearchOutcome::not_found, 0},
        {"after a consumed byte the next O starts a match",
         with_version("OPOO" + marker.substr(1), 301), SearchOutcome::found, 3},
        {"OPT after a broken match of three", with_version("OPX" + marker, 301) + "z",
         SearchOutcome::found, 3},
        {"first marker decides: right version first",
         with_version(with_version("x" + marker, 301) + marker, 300), SearchOutcome::found, 1},
        {"first marker decides: wrong version first",
         with_version(with_version(marker, 300) + "yy" + marker, 301), SearchOutcome::wrong_version,
         0},
        {"no marker", "just some bytes OP OT PT", SearchOutcome::not_found, 0},
        {"empty file", "", SearchOutcome::not_found, 0},
        {"file ends inside the version word", "xx" + marker + "\x2D", SearchOutcome::not_found, 0},
        {"file ends after the letters", "xxOPT", SearchOutcome::not_found, 0},
    };
    for (const SearchCase& c : cases) {
        const SearchResult r =
            search_record_marker(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(r.outcome, c.outcome) << c.name;
        if (c.outcome != SearchOutcome::not_found) {
            EXPECT_EQ(r.position, c.position) << c.name;
        }
    }
}

TEST(RecordSearch, ReportsTheVersionItFound) {
    // Three dots put the marker at offset 3, and 600 differs from the accepted 301, so the result
    // must carry both the position and the version read.
    const std::string bytes = with_version("..." + marker, 0x0258);  // 600
    const SearchResult r =
        search_record_marker(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(r.outcome, SearchOutcome::wrong_version);
    EXPECT_EQ(r.version, 600);
    EXPECT_EQ(r.position, 3);
}

}  // namespace
}  // namespace cfg
