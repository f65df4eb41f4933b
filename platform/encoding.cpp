// GBK <-> UTF-8 through the C library's iconv. Its "GB2312" (EUC-CN) and
// "GBK" differ on two GB2312 codes (A1A4h, A1AAh), so GB2312 codes go through
// "GB2312" and only the others through "GBK": GB2312 text converts exactly
// as it does on a GB2312-only system.
#include "platform/encoding.h"

#include <iconv.h>

#include <cstdint>

namespace pc {

namespace {

const char replacement[] = "\xEF\xBF\xBD";  // U+FFFD

// One iconv descriptor for the length of a conversion.
class Converter {
public:
    Converter(const char* to, const char* from) : to_(to), from_(from) {}
    ~Converter() {
        if (opened_ && ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts one whole character; false when the input is not one. The
    // descriptor is opened at the first character it is needed for.
    bool convert(const char* in, size_t length, std::string& out) {
        if (!opened_) {
            cd_ = iconv_open(to_, from_);
            opened_ = true;
        }
        if (!ok()) return false;
        char buffer[16];
        char* src = const_cast<char*>(in);
        size_t src_left = length;
        char* dst = buffer;
        size_t dst_left = sizeof buffer;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1) ||
            src_left != 0)
            return false;
        out.append(buffer, sizeof buffer - dst_left);
        return true;
    }

private:
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    const char* to_;
    const char* from_;
    bool opened_ = false;
    iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
};

// Length of the UTF-8 sequence at s[i], 0 when it is not a well-formed one.
size_t utf8_length(std::string_view s, size_t i) {
    const auto byte = [&s](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t b = byte(i);
    size_t length;
    uint32_t cp;
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        cp = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        cp = b & 0x0Fu;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        cp = b & 0x07u;
    } else return 0;
    if (i + length > s.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

// One character through GBK, kept only when it became one double-byte code
// (GBK's one-byte 80h, the euro sign of code page 936, is no character here).
bool gbk_character(Converter& gbk, const char* in, size_t length, std::string& out) {
    const size_t before = out.size();
    if (!gbk.convert(in, length, out)) return false;
    if (out.size() - before == 2 &&
        gbk::is_double(static_cast<uint8_t>(out[before]), static_cast<uint8_t>(out[before + 1])))
        return true;
    out.resize(before);
    return false;
}

}  // namespace

bool utf8_well_formed(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const size_t length = utf8_length(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string gb_to_utf8(const std::string& gb) {
    std::string out;
    out.reserve(gb.size() * 3 / 2);
    Converter gb2312("UTF-8", "GB2312");
    Converter gbk("UTF-8", "GBK");
    for (size_t i = 0; i < gb.size();) {
        const auto b = static_cast<uint8_t>(gb[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        if (gbk::char_length(gb, i) == 2) {
            // A code that names no character is one unknown character: the
            // text after it stays aligned on its characters.
            Converter& c = gbk::is_gb2312(b, static_cast<uint8_t>(gb[i + 1])) ? gb2312 : gbk;
            if (!c.convert(gb.data() + i, 2, out)) out += replacement;
            i += 2;
            continue;
        }
        // A byte that starts no character; the next byte gets its own try.
        out += replacement;
        ++i;
    }
    return out;
}

std::string utf8_to_gb(const std::string& utf8, int* dropped, gbk::Repertoire repertoire) {
    std::string out;
    out.reserve(utf8.size());
    int lost = 0;
    Converter gb2312("GB2312", "UTF-8");
    Converter gbk("GBK", "UTF-8");
    const bool any_gbk = repertoire == gbk::Repertoire::gbk;
    for (size_t i = 0; i < utf8.size();) {
        const size_t length = utf8_length(utf8, i);
        if (length == 0) {  // a malformed byte is dropped like a missing character
            ++lost;
            ++i;
            continue;
        }
        if (length == 1) out += utf8[i];
        else if (!gb2312.convert(utf8.data() + i, length, out) &&
                 !(any_gbk && gbk_character(gbk, utf8.data() + i, length, out)))
            ++lost;
        i += length;
    }
    if (dropped) *dropped = lost;
    return out;
}

}  // namespace pc
