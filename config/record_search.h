// Finding the built-in settings record inside the main program's executable: the
// first place where the three marker letters stand, read byte by byte.
#pragma once

#include <cstdint>
#include <functional>

namespace cfg {

enum class SearchOutcome : uint8_t {
    found,          // marker and the expected version word
    not_found,      // no marker (or the file ends inside the first one)
    wrong_version,  // the first marker carries another version word
};

struct SearchResult {
    SearchOutcome outcome = SearchOutcome::not_found;
    int64_t position = 0;  // offset of the marker's first letter
    uint16_t version = 0;  // the word after the marker (found and wrong_version)
};

// The version word the record of this program's own format carries.
inline constexpr uint16_t expected_version = 301;

// next_byte returns the next byte of the file (0-255) or -1 at its end. A byte
// that breaks a partial match ("O" then not "P", "OP" then not "T") is consumed
// with it and never starts a match itself. Only the first marker counts.
SearchResult search_record_marker(const std::function<int()>& next_byte);

// The same over bytes in memory.
SearchResult search_record_marker(const uint8_t* data, size_t size);

}  // namespace cfg
