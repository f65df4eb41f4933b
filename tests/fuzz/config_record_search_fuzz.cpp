// The marker search: never reads past the data, and what it reports is there.
#include <cstdint>
#include <cstdlib>

#include "config/record_search.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t reads = 0;
    const cfg::SearchResult r = cfg::search_record_marker([&]() -> int {
        if (reads > size) std::abort();  // asked again after the end
        return reads < size ? data[reads++] : (++reads, -1);
    });
    if (r.outcome != cfg::SearchOutcome::not_found) {
        const auto at = static_cast<size_t>(r.position);
        if (at + 6 > size) std::abort();
        if (data[at] != 'O' || data[at + 1] != 'P' || data[at + 2] != 'T') std::abort();
        const auto version = static_cast<uint16_t>(data[at + 4] | (data[at + 5] << 8));
        if (version != r.version) std::abort();
        if ((version == cfg::expected_version) != (r.outcome == cfg::SearchOutcome::found)) {
            std::abort();
        }
    }
    return 0;
}
