#include "exchange/unicode.h"

#include <iconv.h>

#include <vector>

namespace exchange {
namespace {

// The double-byte codes: lead bytes 81h-FEh, trail bytes 40h-FEh (7Fh, which
// is no trail byte, keeps an empty place).
constexpr size_t lead_count = 0xFE - 0x81 + 1;
constexpr size_t trail_count = 0xFE - 0x40 + 1;

constexpr size_t place_of(uint8_t lead, uint8_t trail) {
    return static_cast<size_t>(lead - 0x81) * trail_count + static_cast<size_t>(trail - 0x40);
}

// The characters of many two-byte codes in an iconv encoding at once: each
// code is converted alone (a code without a character gives 0), in one pass.
std::vector<char32_t> decode_pairs(const char* encoding, const std::vector<uint16_t>& pairs) {
    std::vector<char32_t> out(pairs.size(), 0);
    iconv_t cd = iconv_open("UTF-32LE", encoding);
    if (cd == reinterpret_cast<iconv_t>(-1)) return out;
    for (size_t k = 0; k < pairs.size(); ++k) {
        char in[2] = {static_cast<char>(pairs[k] >> 8), static_cast<char>(pairs[k] & 0xFF)};
        char result[8];
        char* src = in;
        size_t src_left = sizeof in;
        char* dst = result;
        size_t dst_left = sizeof result;
        if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1) ||
            src_left != 0 || sizeof result - dst_left != 4) {
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            continue;
        }
        const auto* b = reinterpret_cast<const uint8_t*>(result);
        out[k] = static_cast<char32_t>(b[0] | (b[1] << 8) | (b[2] << 16) |
                                       (static_cast<uint32_t>(b[3]) << 24));
    }
    iconv_close(cd);
    return out;
}

bool private_use(char32_t c) { return c >= 0xE000 && c <= 0xF8FF; }

// Both directions, made once from the C library's tables. The character of
// each code is GB18030's, whose mappings modern text uses; the reverse
// direction also knows GB2312's and CP936's older mappings, for characters
// that have no code of their own.
struct GbkTables {
    std::vector<char32_t> to_unicode = std::vector<char32_t>(lead_count * trail_count, 0);
    std::vector<uint16_t> from_bmp = std::vector<uint16_t>(0x10000, 0);
    // Characters whose code is no GB2312 code while GB2312's own mapping
    // gives them one (U+2015 is A844 in GBK, A1AA in GB2312).
    std::vector<uint16_t> gb2312_from_bmp = std::vector<uint16_t>(0x10000, 0);
    // The few codes GB18030 maps beyond the BMP (FE51h is U+20087).
    std::vector<std::pair<char32_t, uint16_t>> beyond_bmp;

    GbkTables() {
        std::vector<uint16_t> pairs;
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail)
                if (gbk::is_trail(static_cast<uint8_t>(trail)))
                    pairs.push_back(static_cast<uint16_t>(lead << 8 | trail));
        const std::vector<char32_t> modern = decode_pairs("GB18030", pairs);
        const std::vector<char32_t> cp936 = decode_pairs("CP936", pairs);
        std::vector<uint16_t> gb2312_pairs;
        for (const uint16_t p : pairs)
            if (gbk::is_gb2312(static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)))
                gb2312_pairs.push_back(p);
        const std::vector<char32_t> gb2312 = decode_pairs("GB2312", gb2312_pairs);

        const auto code_of = [](uint16_t p) {
            return place_of(static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p));
        };
        for (size_t k = 0; k < pairs.size(); ++k) {
            char32_t c = modern[k] != 0 ? modern[k] : cp936[k];
            if (private_use(c)) c = 0;  // a user-defined code
            to_unicode[code_of(pairs[k])] = c;
        }
        const auto map_back = [&](std::vector<uint16_t>& table, char32_t c, uint16_t p) {
            if (c == 0 || c > 0xFFFF || private_use(c) || table[c] != 0) return;
            table[c] = p;
        };
        for (size_t k = 0; k < pairs.size(); ++k) {
            const char32_t c = to_unicode[code_of(pairs[k])];
            if (c > 0xFFFF) beyond_bmp.emplace_back(c, pairs[k]);
            map_back(from_bmp, c, pairs[k]);
        }
        for (size_t k = 0; k < gb2312_pairs.size(); ++k) {
            map_back(from_bmp, gb2312[k], gb2312_pairs[k]);
            const char32_t c = gb2312[k];
            if (c != 0 && c <= 0xFFFF && from_bmp[c] != gb2312_pairs[k] &&
                !gbk::is_gb2312(static_cast<uint8_t>(from_bmp[c] >> 8),
                                static_cast<uint8_t>(from_bmp[c])))
                map_back(gb2312_from_bmp, c, gb2312_pairs[k]);
        }
        for (size_t k = 0; k < pairs.size(); ++k) map_back(from_bmp, cp936[k], pairs[k]);
    }
};

const GbkTables& tables() {
    static const GbkTables t;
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

char32_t gbk_to_unicode(uint8_t lead, uint8_t trail) {
    if (!gbk::is_double(lead, trail)) return 0;
    return tables().to_unicode[place_of(lead, trail)];
}

uint16_t unicode_to_gbk(char32_t c, gbk::Repertoire repertoire) {
    if (c < 0x80) return 0;
    const GbkTables& t = tables();
    if (c > 0xFFFF) {
        if (repertoire != gbk::Repertoire::gbk) return 0;
        for (const auto& [beyond, code] : t.beyond_bmp)
            if (beyond == c) return code;
        return 0;
    }
    const uint16_t code = t.from_bmp[c];
    if (code == 0 ||
        gbk::storable(repertoire, static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)))
        return code;
    return t.gb2312_from_bmp[c];
}

std::string card_text_to_utf8(std::string_view gb, size_t* bad) {
    std::string out;
    out.reserve(gb.size() * 3 / 2);
    size_t bad_count = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(gb.data());
    for (size_t i = 0; i < gb.size();) {
        const size_t length = gbk::char_length(bytes, i, gb.size());
        if (length == 1 && bytes[i] < 0x80) {
            out += static_cast<char>(bytes[i]);
        } else if (const char32_t c = length == 2 ? gbk_to_unicode(bytes[i], bytes[i + 1]) : 0) {
            append_utf8(out, c);
        } else {
            // A code without a character, or a byte that is no text.
            append_utf8(out, replacement_character);
            ++bad_count;
        }
        i += length;
    }
    if (bad != nullptr) *bad = bad_count;
    return out;
}

}  // namespace exchange
