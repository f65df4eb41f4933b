/*
 * Scans a byte stream in one forward pass for the settings marker and the version word behind it.
 * The source is a callback, so an open file and a memory block go through the same loop.
 */
#include "config/record_search.h"

namespace cfg {

SearchResult search_record_marker(const std::function<int()>& next_byte) {
    SearchResult result;
    int64_t position = 0;
    for (;;) {
        int c = next_byte();
        if (c < 0) return result;
        // position is the offset where the current attempt began, so a failed attempt adds all the
        // bytes it used. In "OOPT" the second O is used up by the first, and nothing is found.
        if (c != 'O') {
            position += 1;
            continue;
        }
        c = next_byte();
        if (c < 0) return result;
        if (c != 'P') {
            position += 2;
            continue;
        }
        c = next_byte();
        if (c < 0) return result;
        if (c != 'T') {
            position += 3;
            continue;
        }
        // The marker's terminating byte, then the version word, low byte first.
        const int terminator = next_byte();
        // Once the end is met, next_byte is not called again. The terminator's value is not
        // compared. The bytes 2Dh 01h give 012Dh, which is 301.
        const int low = terminator < 0 ? -1 : next_byte();
        const int high = low < 0 ? -1 : next_byte();
        if (high < 0) return result;  // a marker cut off by the end of the file
        result.position = position;
        result.version = static_cast<uint16_t>(low | (high << 8));
        result.outcome = result.version == expected_version ? SearchOutcome::found
                                                            : SearchOutcome::wrong_version;
        return result;
    }
}

SearchResult search_record_marker(const uint8_t* data, size_t size) {
    size_t at = 0;
    return search_record_marker([&]() -> int { return at < size ? data[at++] : -1; });
}

}  // namespace cfg
