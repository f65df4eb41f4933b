#include "exchange/encoding.h"

#include <iconv.h>
#include <uchardet/uchardet.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>

#include "cards/text_check.h"
#include "exchange/gbk_unihan.h"
#include "exchange/unicode.h"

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

// What one reading of a file's double-byte text makes of it: whether every
// byte is text in that encoding, and how many of its Chinese characters (and
// full-width punctuation) are among the commonest of the script it is
// written in. Big5 read as GBK, or GBK as Big5, gives rare characters: 馬雲
// in Big5 is 皑冻 as GBK.
struct Reading {
    bool valid = false;
    size_t characters = 0;  // Chinese characters and full-width punctuation
    size_t common = 0;
    double share() const {
        return characters == 0 ? 0.0
                               : static_cast<double>(common) / static_cast<double>(characters);
    }
};

bool among(const char32_t* list, size_t count, char32_t c) {
    return std::binary_search(list, list + count, c);
}

Reading read_as(std::string_view bytes, const char* encoding, bool traditional) {
    Reading r;
    const std::string_view piece = bytes.substr(0, detection_bytes);
    const std::optional<DecodedText> decoded = decode_text(piece, encoding);
    if (!decoded) return r;
    // The end of a piece of a longer file may cut a character in two.
    r.valid = decoded->replaced == 0 || (piece.size() < bytes.size() && decoded->replaced == 1);
    const std::string& text = decoded->utf8;
    for (size_t at = 0; at < text.size();) {
        const char32_t c = next_utf8(text, at);
        if (c < 0x2E80 || c == replacement_character) continue;
        ++r.characters;
        const bool punctuation = (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF);
        if (punctuation ||
            (traditional ? among(unihan::common_traditional, unihan::common_traditional_count, c)
                         : among(unihan::common_simplified, unihan::common_simplified_count, c)))
            ++r.common;
    }
    return r;
}

// Fewer double-byte characters than this, and a file whose readings both make
// sense is too short to tell: it is refused rather than read wrongly.
constexpr size_t long_enough_characters = 64;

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

// Well-formed UTF-8 with the line folds of a vCard (a line end before a
// blank or tab) taken out: some writers fold at 75 bytes through the middle
// of a character, and the reader unfolds before it decodes.
bool utf8_once_unfolded(std::string_view bytes) {
    book::TextCheck check;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos) end = bytes.size();
        size_t piece_end = end;
        const bool fold =
            end + 1 < bytes.size() && (bytes[end + 1] == ' ' || bytes[end + 1] == '\t');
        if (fold && piece_end > at && bytes[piece_end - 1] == '\r') --piece_end;
        check.feed(bytes.substr(at, (fold ? piece_end : std::min(end + 1, bytes.size())) - at));
        at = fold ? end + 2 : end + 1;
    }
    return check.valid_utf8();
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

Detection detect_file_encoding(std::string_view bytes) {
    if (starts_with(bytes, std::string_view("\xFF\xFE\0\0", 4))) return {"UTF-32LE", true};
    if (starts_with(bytes, std::string_view("\0\0\xFE\xFF", 4))) return {"UTF-32BE", true};
    if (starts_with(bytes, "\xEF\xBB\xBF")) return {utf8_encoding, true};
    if (starts_with(bytes, "\xFF\xFE")) return {"UTF-16LE", true};
    if (starts_with(bytes, "\xFE\xFF")) return {"UTF-16BE", true};
    if (const char* utf16 = utf16_by_zeros(bytes)) return {utf16, true};
    if (book::is_utf8(bytes) || utf8_once_unfolded(bytes)) return {utf8_encoding, true};

    // The text is no UTF-8: an answer of uchardet that says so is not taken,
    // nor any other that the bytes contradict.
    const std::string named = iconv_name(uchardet_answer(bytes));
    const auto uncontradicted = [&](const std::string& encoding) {
        if (encoding.empty() || encoding == utf8_encoding || !iconv_knows(encoding)) return false;
        const std::optional<DecodedText> decoded =
            decode_text(bytes.substr(0, detection_bytes), encoding);
        return decoded && decoded->replaced <= (bytes.size() > detection_bytes ? 1u : 0u);
    };
    const Reading gb = read_as(bytes, gb_encoding, false);
    const Reading big5 = read_as(bytes, big5_encoding, true);
    const auto plausible = [](const Reading& r) {
        return r.valid && r.characters > 0 && r.share() >= 0.5;
    };
    // One reading that makes ordinary text, clearly more of it than the other.
    const size_t pairs = std::max(gb.characters, big5.characters);
    const size_t margin = std::max<size_t>(1, pairs / 10);
    if (plausible(gb) && (!big5.valid || gb.common >= big5.common + margin))
        return {gb_encoding, true};
    if (plausible(big5) && (!gb.valid || big5.common >= gb.common + margin))
        return {big5_encoding, true};
    const bool chinese_answer = named == gb_encoding || named == big5_encoding;
    if (!plausible(gb) && !plausible(big5)) {
        // No Chinese text: another encoding uchardet names (Latin-1, Windows-1252...).
        if (!chinese_answer && uncontradicted(named)) return {named, true};
        if (gb.valid && gb.characters >= long_enough_characters) return {gb_encoding, true};
        if (big5.valid && big5.characters >= long_enough_characters) return {big5_encoding, true};
        return {uncontradicted(named) ? named : std::string(gb.valid ? gb_encoding : big5_encoding),
                false};
    }
    // Both readings make sense: a long file goes by the better one (or
    // uchardet's answer on a tie), a short one is too little to tell.
    const bool certain = pairs >= long_enough_characters;
    if (gb.share() != big5.share() && gb.valid && big5.valid)
        return {gb.share() > big5.share() ? gb_encoding : big5_encoding, certain};
    if (chinese_answer && uncontradicted(named)) return {named, certain};
    return {gb.valid ? gb_encoding : big5_encoding, certain};
}

std::string detect_encoding(std::string_view bytes) { return detect_file_encoding(bytes).encoding; }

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
        while (length < rest.size() && (static_cast<uint8_t>(rest[length]) & 0xC0) == 0x80)
            ++length;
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
