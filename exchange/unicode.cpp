/*
 * Converts the two-byte codes of card text to Unicode and back, and decodes UTF-8 strictly, one
 * character at a time. Lookups in both directions read one shared pair of tables, which the first
 * lookup builds through iconv and nothing changes afterwards. Zero stands for "no mapping" in both
 * tables and in the functions that read them. If iconv cannot open GB2312, both tables stay zero
 * and every pair of high bytes counts as unreadable.
 */
#include "exchange/unicode.h"

#include <iconv.h>

#include <array>
#include <vector>

namespace exchange {
namespace {

constexpr int row_count = 94;  // rows and cells of the GB2312 square, A1h-FEh

// The character one two-byte code has in an iconv encoding, 0 when none.
char32_t decode_pair(iconv_t cd, uint8_t first, uint8_t second) {
    char in[2] = {static_cast<char>(first), static_cast<char>(second)};
    char out[8];
    char* src = in;
    size_t src_left = sizeof in;
    char* dst = out;
    size_t dst_left = sizeof out;
    // Puts the converter back into its initial state, because the same descriptor serves thousands
    // of pairs and a failed one must not affect the next.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Accepts a pair only when both bytes were used and exactly one UTF-32 unit came out; a pair
    // that yields two characters fills eight bytes and counts as none.
    if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1) || src_left != 0 ||
        sizeof out - dst_left != 4)
        return 0;
    const auto* b = reinterpret_cast<const uint8_t*>(out);
    return static_cast<char32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

// Both directions, made once from the C library's tables. The set of codes is
// GB2312's; the character given for each is GB18030's, whose mappings modern
// text uses, and the reverse direction knows both.
struct GbTables {
    std::array<char32_t, row_count * row_count> to_unicode{};
    // Indexed directly by code point, so it needs a slot for each value up to U+FFFF.
    std::vector<uint16_t> from_bmp = std::vector<uint16_t>(0x10000, 0);

    GbTables() {
        iconv_t gb2312 = iconv_open("UTF-32LE", "GB2312");
        iconv_t gb18030 = iconv_open("UTF-32LE", "GB18030");
        const auto bad = reinterpret_cast<iconv_t>(-1);
        std::array<char32_t, row_count * row_count> old_mapping{};
        for (int row = 0; row < row_count && gb2312 != bad; ++row) {
            for (int cell = 0; cell < row_count; ++cell) {
                const auto first = static_cast<uint8_t>(0xA1 + row);
                const auto second = static_cast<uint8_t>(0xA1 + cell);
                const char32_t c = decode_pair(gb2312, first, second);
                if (c == 0) continue;
                // GB18030 is asked only about codes GB2312 has, so it can change a character but
                // never add a code.
                const char32_t modern = gb18030 != bad ? decode_pair(gb18030, first, second) : 0;
                const size_t at = static_cast<size_t>(row * row_count + cell);
                old_mapping[at] = c;
                to_unicode[at] = modern != 0 ? modern : c;
            }
        }
        // GB2312's own mapping first, so that no code is taken over by another.
        for (const auto* table : {&old_mapping, &to_unicode}) {
            for (size_t at = 0; at < table->size(); ++at) {
                const char32_t c = (*table)[at];
                // The first code to claim a character keeps it. Where the mappings differ, the
                // second pass adds the modern character as another way to the same code.
                if (c == 0 || c > 0xFFFF || from_bmp[c] != 0) continue;
                // Undoes the row and cell arithmetic: index 97 is row 1, cell 3, which gives
                // A2A4h.
                from_bmp[c] = static_cast<uint16_t>(((0xA1 + at / row_count) << 8) | (0xA1 + at % row_count));
            }
        }
        if (gb2312 != bad) iconv_close(gb2312);
        if (gb18030 != bad) iconv_close(gb18030);
    }
};

const GbTables& tables() {
    static const GbTables t;
    return t;
}

}  // namespace

char32_t next_utf8(std::string_view text, size_t& at) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    // The caller must pass `at` below text.size(); nothing here checks it.
    const uint8_t b = byte(at);
    if (b < 0x80) {
        ++at;
        return b;
    }
    size_t length;
    char32_t c;
    uint8_t low = 0x80, high = 0xBF;  // range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        c = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        c = b & 0x0Fu;
        // The narrowed second-byte ranges refuse overlong forms (after E0, F0), surrogates (after
        // ED) and values above U+10FFFF (after F4).
        if (b == 0xE0) low = 0xA0;
        if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        c = b & 0x07u;
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;
    } else {
        ++at;
        return replacement_character;
    }
    // The length test comes first, so a sequence cut off by the end of the text is not read past
    // it.
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) {
        ++at;
        return replacement_character;
    }
    for (size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) {
            ++at;
            return replacement_character;
        }
        // For E4 BD A0, c goes from 4 to 13Dh to 4F60h.
        c = (c << 6) | (byte(at + k) & 0x3Fu);
    }
    at += length;
    return c;
}

size_t utf8_length(std::string_view text) {
    size_t count = 0;
    for (size_t at = 0; at < text.size(); ++count) next_utf8(text, at);
    return count;
}

char32_t gb_to_unicode(uint8_t first, uint8_t second) {
    // Keeps the index inside the square; other bytes would reach outside the table.
    if (first < 0xA1 || first > 0xFE || second < 0xA1 || second > 0xFE) return 0;
    return tables().to_unicode[static_cast<size_t>((first - 0xA1) * row_count + (second - 0xA1))];
}

uint16_t unicode_to_gb(char32_t c) {
    if (c < 0x80 || c > 0xFFFF) return 0;
    return tables().from_bmp[c];
}

std::string card_text_to_utf8(std::string_view gb, size_t* bad) {
    std::string out;
    out.reserve(gb.size() * 3 / 2);
    size_t bad_count = 0;
    for (size_t i = 0; i < gb.size();) {
        const auto b = static_cast<uint8_t>(gb[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const char32_t c = i + 1 < gb.size() ? gb_to_unicode(b, static_cast<uint8_t>(gb[i + 1])) : 0;
        if (c != 0) {
            append_utf8(out, c);
            i += 2;
        } else {
            // For 81h 41h only the first byte is replaced and the "A" survives as ordinary text.
            append_utf8(out, replacement_character);
            ++bad_count;
            // A pair of high bytes is one unknown character, else the byte alone.
            i += (b >= 0xA1 && i + 1 < gb.size() && static_cast<uint8_t>(gb[i + 1]) >= 0xA1) ? size_t{2} : size_t{1};
        }
    }
    if (bad != nullptr) *bad = bad_count;
    return out;
}

}  // namespace exchange
