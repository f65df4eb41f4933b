// The first byte chooses the reader: 0 mod 4, HXCARD.UID (whatever it reads
// must be written and read back the same); 2 mod 4, HXCARD.VCF (the same);
// odd, a .vcf of a vdir (a card it takes must survive a rewrite of every
// field, and of each field alone, and be taken again).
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
    if (data[0] % 4 == 2) {
        const exchange::ParsedVcfs parsed = exchange::parse_kept_vcfs(text);
        const std::string again = exchange::format_kept_vcfs(parsed.vcfs);
        const exchange::ParsedVcfs back = exchange::parse_kept_vcfs(again);
        if (!back.problem.empty() || back.vcfs.size() != parsed.vcfs.size() ||
            exchange::format_kept_vcfs(back.vcfs) != again)
            std::abort();
        return 0;
    }
    if (data[0] % 2 == 0) {
        const exchange::ParsedState parsed = exchange::parse_sync_state(text);
        if (!parsed.known_format) return 0;
        const std::string again = exchange::format_sync_state(parsed.state);
        const exchange::ParsedState back = exchange::parse_sync_state(again);
        if (!back.problems.empty() || back.state.entries.size() != parsed.state.entries.size() ||
            back.state.vdir != parsed.state.vdir ||
            exchange::format_sync_state(back.state) != again)
            std::abort();
        return 0;
    }
    const exchange::VdirCard read = exchange::read_vdir_card(text);
    if (!read.readable) return 0;
    static exchange::CardTextConverter converter;  // opens OpenCC once
    std::vector<exchange::FieldNote> notes;
    const book::CardFields card = converter.to_card(read.read.values, notes);
    const std::string rewritten = exchange::update_vcard(
        read.card, read.read, exchange::card_values(card), exchange::version_of(read.card));
    if (!exchange::read_vdir_card(rewritten).readable) std::abort();
    for (size_t f = 0; f < book::card_field_count; ++f) {
        exchange::FieldMask one{};
        one[f] = true;
        const std::string edited =
            exchange::update_vcard(read.card, read.read, exchange::card_values(card),
                                   exchange::version_of(read.card), one);
        if (!exchange::read_vdir_card(edited).readable) std::abort();
    }
    return 0;
}
