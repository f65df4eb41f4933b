// hxcizu%c.dic as read from disk: the first bytes choose the typed keys, the rest
// is the file; the keys' bucket and a few others are read and searched.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/dict/table_dict.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t key_count = size > 0 ? data[0] % 9 : 0;
    if (key_count + 1 > size) key_count = size > 0 ? size - 1 : 0;
    const std::string_view keys(reinterpret_cast<const char*>(data + (size > 0 ? 1 : 0)),
                                key_count);
    const size_t skip = size > 0 ? 1 + key_count : 0;
    dict::SpanPhraseSource src({data + skip, size - skip});
    std::array<uint8_t, dict::kBucketScratchBytes> scratch{};
    std::array<uint8_t, 512> out{};
    dict::find_phrases(src, keys, scratch, out);
    for (uint32_t b : {0u, 1u, 9998u, 9999u, 12345u}) {
        const size_t n = dict::read_phrase_bucket(src, b, scratch);
        dict::find_phrases_in_bucket(std::span(scratch).first(n), keys, out);
    }
    // The scratch area itself as a bucket, whatever the file said.
    dict::find_phrases_in_bucket({data, size < scratch.size() ? size : scratch.size()}, keys, out);
    return 0;
}
