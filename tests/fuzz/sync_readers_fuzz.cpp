// The first byte chooses the reader: even, HXCARD.UID (whatever it reads
// must be written and read back the same); odd, a .vcf of a vdir (a card it
// takes must survive a rewrite of every field and be taken again).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "exchange/card_text.h"
#include "exchange/sync_state.h"
#include "exchange/vdir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        const exchange::ParsedState parsed = exchange::parse_sync_state(text);
        if (!parsed.known_format) return 0;
        const std::string again = exchange::format_sync_state(parsed.state);
        const exchange::ParsedState back = exchange::parse_sync_state(again);
        if (!back.problems.empty() || back.state.entries.size() != parsed.state.entries.size() ||
            back.state.vdir != parsed.state.vdir || exchange::format_sync_state(back.state) != again)
            std::abort();
        return 0;
    }
    const exchange::VdirCard read = exchange::read_vdir_card(text);
    if (!read.readable) return 0;
    static exchange::CardTextConverter converter;  // opens OpenCC once
    std::vector<exchange::FieldNote> notes;
    const book::CardFields card = converter.to_card(read.read.values, notes);
    const std::string rewritten = exchange::update_vcard(read.card, read.read, exchange::card_values(card),
                                                         exchange::version_of(read.card));
    if (!exchange::read_vdir_card(rewritten).readable) std::abort();
    return 0;
}
