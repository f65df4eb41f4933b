/*
 * Judges bytes as UTF-8 and as GB2312 in one pass. Two small state machines run side by side, one
 * counting the continuation bytes still due, the other remembering the first byte of a pair. Their
 * state stays in the object between calls, so a character may be split between two feeds.
 */
#include "cards/text_check.h"

#include <cstring>

namespace book {
namespace {

constexpr uint64_t high_bits = 0x8080808080808080ull;

}  // namespace

void TextCheck::feed(const char* data, size_t size) {
    const auto* p = reinterpret_cast<const uint8_t*>(data);
    const uint8_t* const end = p + size;
    while (p < end && utf8_ok_) {
        // Runs of ASCII between characters, eight bytes at a time.
        if (utf8_needed_ == 0 && !gb_lead_) {
            // Only at a character boundary: an ASCII byte inside a character must reach the checks
            // below and fail them.
            while (end - p >= 8) {
                uint64_t word;
                std::memcpy(&word, p, sizeof word);
                if ((word & high_bits) != 0) break;
                p += 8;
            }
            if (p == end) break;
        }
        const uint8_t b = *p++;
        if (b >= 0x80) non_ascii_ = true;

        if (gb_ok_) {
            const bool gb_byte = b >= 0xA1 && b <= 0xFE;
            // The UTF-8 character E4 B8 AD pairs E4 with B8 and leaves AD waiting, so an ASCII
            // byte after it rules GB2312 out.
            if (gb_lead_) {
                gb_lead_ = false;
                if (!gb_byte) gb_ok_ = false;
            } else if (gb_byte) {
                gb_lead_ = true;
            } else if (b >= 0x80) {
                gb_ok_ = false;
            }
        }

        if (utf8_needed_ > 0) {
            if (b < next_low_ || b > next_high_) {
                utf8_ok_ = false;
                break;
            }
            --utf8_needed_;
            // A narrowed range holds for the first continuation byte alone: E0 80 fails, E0 A0 80
            // passes.
            next_low_ = 0x80;
            next_high_ = 0xBF;
            continue;
        }
        if (b < 0x80) continue;
        if (b >= 0xC2 && b <= 0xDF) {
            utf8_needed_ = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            utf8_needed_ = 2;
            if (b == 0xE0) next_low_ = 0xA0;   // overlong below U+0800
            if (b == 0xED) next_high_ = 0x9F;  // surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            utf8_needed_ = 3;
            if (b == 0xF0) next_low_ = 0x90;   // overlong below U+10000
            if (b == 0xF4) next_high_ = 0x8F;  // past U+10FFFF
        } else {
            utf8_ok_ = false;
        }
    }
    // Once the bytes are no UTF-8 the answers are settled; nothing more is read.
}

bool is_utf8(std::string_view text) {
    TextCheck check;
    check.feed(text);
    return check.valid_utf8();
}

}  // namespace book
