// GB2312 <-> UTF-8 through the C library's iconv ("GB2312" is EUC-CN there).
#include "platform/encoding.h"

#include <iconv.h>

#include <cstdint>

namespace pc {

namespace {

const char replacement[] = "\xEF\xBF\xBD";  // U+FFFD

// One iconv descriptor for the length of a conversion.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts one whole character; false when the input is not one.
    bool convert(const char* in, size_t length, std::string& out) {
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
    iconv_t cd_;
};

bool is_gb_byte(uint8_t b) {
    return b >= 0xA1 && b <= 0xFE;
}

// Length of the UTF-8 sequence at s[i], 0 when it is not a well-formed one.
size_t utf8_length(std::string_view s, size_t i) {
    const auto byte = [&s](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t b = byte(i);
    size_t length;
    uint32_t cp;
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) { length = 2; cp = b & 0x1Fu; }
    else if (b >= 0xE0 && b <= 0xEF) { length = 3; cp = b & 0x0Fu; }
    else if (b >= 0xF0 && b <= 0xF4) { length = 4; cp = b & 0x07u; }
    else return 0;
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
    Converter converter("UTF-8", "GB2312");
    for (size_t i = 0; i < gb.size();) {
        const auto b = static_cast<uint8_t>(gb[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        if (i + 1 < gb.size() && is_gb_byte(b) && is_gb_byte(static_cast<uint8_t>(gb[i + 1]))) {
            // A code of two GB bytes that names no character is one unknown
            // character: the text after it stays aligned on its pairs.
            if (!converter.ok() || !converter.convert(gb.data() + i, 2, out)) out += replacement;
            i += 2;
            continue;
        }
        // A byte that starts no GB2312 character; the next byte gets its own try.
        out += replacement;
        ++i;
    }
    return out;
}

std::string utf8_to_gb(const std::string& utf8, int* dropped) {
    std::string out;
    out.reserve(utf8.size());
    int lost = 0;
    Converter converter("GB2312", "UTF-8");
    for (size_t i = 0; i < utf8.size();) {
        const size_t length = utf8_length(utf8, i);
        if (length == 0) {  // a malformed byte is dropped like a missing character
            ++lost;
            ++i;
            continue;
        }
        if (length == 1) out += utf8[i];
        else if (!converter.ok() || !converter.convert(utf8.data() + i, length, out)) ++lost;
        i += length;
    }
    if (dropped) *dropped = lost;
    return out;
}

}  // namespace pc
