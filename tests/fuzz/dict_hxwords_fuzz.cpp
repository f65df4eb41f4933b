// hxwords.dic as read from disk: load, then look up every record's own word,
// a word that differs from it in its last byte, and its readings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "runtime/dict/word_facts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dict::WordFacts f;
    if (dict::word_facts_load(f, {data, size}) != 0) return 0;
    uint32_t sum = 0;
    for (uint32_t offset : f.records) {
        const uint8_t* p = f.image.data() + offset;
        const size_t length = 2u * p[0];
        dict::WordFact w;
        if (!dict::find_word_fact(f, p + 3, length, w) || w.chars != p[0]) std::abort();
        for (size_t k = 0; k <= w.chars; ++k) sum += dict::word_reads(w, k, 0x80, -1);
        std::vector<uint8_t> other(p + 3, p + 3 + length);
        other.back() = static_cast<uint8_t>(other.back() ^ 1);
        sum += dict::find_word_fact(f, other.data(), other.size(), w) ? w.weight : 0;
    }
    return sum == 0xFFFFFFFF;
}
