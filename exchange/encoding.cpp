#include "exchange/encoding.h"

#include <iconv.h>
#include <uchardet/uchardet.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>

#include "cards/text_check.h"

namespace exchange {
namespace {

// uchardet needs no more than this to make up its mind.
constexpr size_t detection_bytes = 1 << 20;

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool starts_with(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

// UTF-16 without a byte-order mark: text that is mostly ASCII leaves every
// other byte zero.
const char* utf16_by_zeros(std::string_view bytes) {
    const size_t pairs = std::min(bytes.size(), size_t{4096}) / 2;
    if (pairs < 2) return nullptr;
    size_t even_zero = 0, odd_zero = 0;
    for (size_t i = 0; i < pairs; ++i) {
        if (bytes[2 * i] == 0) ++even_zero;
        if (bytes[2 * i + 1] == 0) ++odd_zero;
    }
    if (odd_zero * 10 >= pairs * 4 && even_zero * 20 < pairs) return "UTF-16LE";
    if (even_zero * 10 >= pairs * 4 && odd_zero * 20 < pairs) return "UTF-16BE";
    return nullptr;
}

std::string uchardet_answer(std::string_view bytes) {
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> detector(
        uchardet_new(), &uchardet_delete);
    if (!detector) return {};
    const size_t size = std::min(bytes.size(), detection_bytes);
    if (uchardet_handle_data(detector.get(), bytes.data(), size) != 0) return {};
    uchardet_data_end(detector.get());
    const char* name = uchardet_get_charset(detector.get());
    return name != nullptr ? upper(name) : std::string();
}

// How ordinary a reading of the double-byte pairs makes the text: the share
// of pairs that fall among the punctuation rows and the common characters
// (GB2312 level 1; Big5's frequent characters A440-C67E). Text in the other
// encoding scores low: GB2312 pairs land on rare Big5 characters half the
// time, and Big5 second bytes below A1h are no GB2312 at all.
struct PairScore {
    size_t pairs = 0;
    size_t ordinary = 0;
    double share() const { return pairs == 0 ? 0.0 : static_cast<double>(ordinary) / static_cast<double>(pairs); }
};

PairScore score_pairs(std::string_view bytes, bool big5) {
    PairScore s;
    const size_t end = std::min(bytes.size(), detection_bytes);
    for (size_t i = 0; i + 1 < end;) {
        const auto lead = static_cast<uint8_t>(bytes[i]);
        const auto trail = static_cast<uint8_t>(bytes[i + 1]);
        if (lead < 0x81 || lead == 0xFF) {
            ++i;
            continue;
        }
        ++s.pairs;
        const bool high_trail = trail >= 0xA1 && trail <= 0xFE;
        const bool low_trail = trail >= 0x40 && trail <= 0x7E;
        if (big5) {
            if ((lead >= 0xA1 && lead <= 0xA3 && (high_trail || low_trail)) ||
                (lead >= 0xA4 && lead <= 0xC5 && (high_trail || low_trail)) ||
                (lead == 0xC6 && low_trail))
                ++s.ordinary;
        } else if (high_trail && ((lead >= 0xA1 && lead <= 0xA3) || (lead >= 0xB0 && lead <= 0xD7))) {
            ++s.ordinary;
        }
        i += 2;
    }
    return s;
}

bool iconv_knows(const std::string& name) {
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(cd);
    return true;
}

size_t bom_length(std::string_view bytes, const std::string& encoding) {
    if (encoding == "UTF-8" && starts_with(bytes, "\xEF\xBB\xBF")) return 3;
    if (encoding == "UTF-16LE" && starts_with(bytes, "\xFF\xFE")) return 2;
    if (encoding == "UTF-16BE" && starts_with(bytes, "\xFE\xFF")) return 2;
    if (encoding == "UTF-32LE" && starts_with(bytes, std::string_view("\xFF\xFE\0\0", 4))) return 4;
    if (encoding == "UTF-32BE" && starts_with(bytes, std::string_view("\0\0\xFE\xFF", 4))) return 4;
    return 0;
}

}  // namespace

std::string iconv_name(std::string_view name) {
    const std::string u = upper(name);
    if (u == "GB2312" || u == "GBK" || u == "CP936" || u == "EUC-CN" || u == "GB18030" ||
        u == "X-GBK" || u == "WINDOWS-936")
        return gb_encoding;
    if (u == "BIG5" || u == "BIG-5" || u == "CP950" || u == "BIG5-HKSCS") return big5_encoding;
    if (u == "UTF8") return utf8_encoding;
    return u;
}

std::string detect_encoding(std::string_view bytes) {
    if (starts_with(bytes, std::string_view("\xFF\xFE\0\0", 4))) return "UTF-32LE";
    if (starts_with(bytes, std::string_view("\0\0\xFE\xFF", 4))) return "UTF-32BE";
    if (starts_with(bytes, "\xEF\xBB\xBF")) return utf8_encoding;
    if (starts_with(bytes, "\xFF\xFE")) return "UTF-16LE";
    if (starts_with(bytes, "\xFE\xFF")) return "UTF-16BE";
    if (const char* utf16 = utf16_by_zeros(bytes)) return utf16;
    if (book::is_utf8(bytes)) return utf8_encoding;

    const std::string answer = uchardet_answer(bytes);
    const std::string named = iconv_name(answer);
    if (named == gb_encoding || named == big5_encoding || named.starts_with("UTF-")) return named;

    const PairScore gb = score_pairs(bytes, false);
    const PairScore big5 = score_pairs(bytes, true);
    if (gb.pairs > 0 && std::max(gb.share(), big5.share()) >= 0.5)
        return big5.share() > gb.share() ? big5_encoding : gb_encoding;
    if (!named.empty() && iconv_knows(named)) return named;
    return gb_encoding;
}

// Runs iconv over all of `input`. At a sequence it cannot convert (or one the
// end cuts off), `mark` appends its stand-in to `out` and returns how many
// bytes of the input to step over.
template <typename Mark>
void convert_all(iconv_t cd, std::string_view input, std::string& out, Mark mark) {
    out.resize(input.size() * 2 + 16);
    char* src = const_cast<char*>(input.data());
    size_t src_left = input.size();
    size_t used = 0;
    while (src_left > 0) {
        if (out.size() - used < 64) out.resize(out.size() * 2);
        char* dst = out.data() + used;
        size_t dst_left = out.size() - used;
        const size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
        used = out.size() - dst_left;
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        out.resize(used);
        const size_t skip = std::min(mark(std::string_view(src, src_left), out), src_left);
        used = out.size();
        src += skip;
        src_left -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(used);
}

std::optional<DecodedText> decode_text(std::string_view bytes, const std::string& encoding) {
    iconv_t cd = iconv_open("UTF-8", encoding.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    DecodedText result;
    result.encoding = encoding;
    // What one unreadable unit is: a byte, or a code unit of UTF-16 and UTF-32.
    const size_t unit = encoding.starts_with("UTF-16") ? 2 : encoding.starts_with("UTF-32") ? 4 : 1;
    bytes.remove_prefix(bom_length(bytes, encoding));
    convert_all(cd, bytes, result.utf8, [&](std::string_view, std::string& out) {
        // A sequence that is no text: one replacement character for its first unit.
        out += "\xEF\xBF\xBD";
        ++result.replaced;
        return unit;
    });
    iconv_close(cd);
    return result;
}

std::string encode_text(std::string_view utf8, const std::string& encoding) {
    iconv_t cd = iconv_open(encoding.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(utf8);
    std::string out;
    convert_all(cd, utf8, out, [](std::string_view rest, std::string& text) {
        // One character the encoding lacks: its UTF-8 bytes become one "?".
        text += '?';
        size_t length = 1;
        while (length < rest.size() && (static_cast<uint8_t>(rest[length]) & 0xC0) == 0x80) ++length;
        return length;
    });
    iconv_close(cd);
    return out;
}

DecodedText decode_any(std::string_view bytes) {
    std::string encoding = detect_encoding(bytes);
    if (auto decoded = decode_text(bytes, encoding)) return std::move(*decoded);
    return *decode_text(bytes, gb_encoding);
}

}  // namespace exchange
