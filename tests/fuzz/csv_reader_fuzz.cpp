// CSV files: delimiter and header detected, columns mapped, and every card
// read comes back the same from every writer once stored.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/exchange_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzz::check_cards(exchange::read_cards(text, exchange::InputFormat::csv));
    return 0;
}
