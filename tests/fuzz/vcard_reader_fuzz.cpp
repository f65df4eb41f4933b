// vCard files: every property keeps its lines and knows where they were, and
// every card read comes back the same from every writer once stored.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/fuzz/exchange_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const exchange::VcardFile file = exchange::parse_vcards(text);
    size_t lines = 1;
    for (const char c : text) lines += c == '\n' || c == '\r';
    for (const exchange::Vcard& card : file.cards) {
        for (const exchange::VcardProperty& p : card.properties)
            if (p.raw.empty() || p.line < card.begin_line || p.line > lines) std::abort();
        const exchange::IncomingCard in = exchange::card_from_vcard(card, "GB18030");
        exchange::update_vcard(card, in, in.values, exchange::VcardVersion::v30);
    }
    fuzz::check_cards(exchange::read_cards(text, exchange::InputFormat::vcard));
    return 0;
}
