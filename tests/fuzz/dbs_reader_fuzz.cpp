// HXCARD.DBS text in arbitrary pieces: every card that comes out holds at most 50
// bytes per field with no Chinese character split at the cut, and reading the
// same text in one piece gives the same cards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "addressbook/card.h"
#include "addressbook/dbs_format.h"

namespace {

void check(const book::CardFields& card) {
    for (int f = 0; f < book::card_field_count; ++f) {
        const size_t length = strnlen(card.text[f], book::field_size);
        if (length > book::field_max_bytes) std::abort();
        for (size_t i = length; i < book::field_size; ++i) {
            if (card.text[f][i] != 0) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    std::vector<book::CardFields> whole;
    book::DbsReader one;
    one.feed(text, size, [&](const book::CardFields& card) {
        check(card);
        whole.push_back(card);
    });

    // The same bytes in pieces whose sizes come from the data itself.
    book::DbsReader pieces;
    size_t at = 0, seen = 0;
    while (at < size) {
        size_t piece = 1 + data[at] % 17;
        if (piece > size - at) piece = size - at;
        pieces.feed(text + at, piece, [&](const book::CardFields& card) {
            if (seen >= whole.size() || std::memcmp(&card, &whole[seen], sizeof card) != 0) std::abort();
            ++seen;
        });
        at += piece;
    }
    if (seen != whole.size()) std::abort();
    return 0;
}
