/*
 * Converts between Unicode characters and double-byte GB2312 or GBK codes. Each table is filled
 * once, in its constructor, by asking an iconv converter about the byte pairs of its range; after
 * that a flat array answers code to character and a hash map answers the reverse. In both tables 0
 * means "no such character", so the lookups need no separate failure flag.
 */
#include "tools/common/gb_table.h"

#include <iconv.h>

#include "tools/common/source.h"

namespace tools {

namespace {

// One converter from a double-byte encoding to UTF-32, for two bytes at a time.
class DoubleByteDecoder {
public:
    explicit DoubleByteDecoder(const char* encoding) : cd_(iconv_open("UTF-32LE", encoding)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            fail(std::string("the C library cannot convert ") + encoding + " (iconv)");
        }
    }
    ~DoubleByteDecoder() { iconv_close(cd_); }
    DoubleByteDecoder(const DoubleByteDecoder&) = delete;
    DoubleByteDecoder& operator=(const DoubleByteDecoder&) = delete;

    // The one character of the two bytes, 0 when they make none.
    char32_t decode(int first, int second) {
        char in[2] = {static_cast<char>(first), static_cast<char>(second)};
        unsigned char out[8] = {};
        char* ip = in;
        char* op = reinterpret_cast<char*>(out);
        std::size_t il = 2;
        std::size_t ol = sizeof out;
        // Puts the converter back in its initial state, so that a pair that failed before cannot
        // affect this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // An error, an unread byte or anything but one 4-byte UTF-32 character (8 - 4 leaves ol at
        // 4) counts as no character.
        if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0 || ol != 4)
            return 0;
        return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
    }

private:
    iconv_t cd_;
};

constexpr int gbk_trails = 190;
// 0-189 over the trail bytes 40h-7Eh, 80h-FEh; -1 for another byte.
int trail_place(int b) {
    if (b >= 0x40 && b <= 0x7E) return b - 0x40;
    // 7Fh is no trail byte, so the upper range closes up by one: 7Eh gives 62, 80h gives 63, FEh
    // gives 189.
    if (b >= 0x80 && b <= 0xFE) return b - 0x41;
    return -1;
}

}  // namespace

GbTable::GbTable() {
    DoubleByteDecoder decoder("GB2312");
    for (int row = 0; row < 94; ++row) {
        for (int col = 0; col < 94; ++col) {
            char32_t c = decoder.decode(0xA1 + row, 0xA1 + col);
            if (c == 0) continue;
            auto gb = static_cast<std::uint16_t>((0xA1 + row) << 8 | (0xA1 + col));
            unicode_[static_cast<std::size_t>(row * 94 + col)] = c;
            gb_.emplace(c, gb);
        }
    }
}

char32_t GbTable::unicode_of(std::uint16_t gb) const {
    int h = gb >> 8;
    int l = gb & 0xFF;
    if (h < 0xA1 || h > 0xFE || l < 0xA1 || l > 0xFE) return 0;
    // Must match the place the constructor filled: B0A1h gives 15 * 94 + 0 = 1410.
    return unicode_[static_cast<std::size_t>((h - 0xA1) * 94 + (l - 0xA1))];
}

std::uint16_t GbTable::gb_of(char32_t c) const {
    auto it = gb_.find(c);
    return it == gb_.end() ? 0 : it->second;
}

GbkTable::GbkTable() : unicode_(126 * gbk_trails, 0) {
    DoubleByteDecoder decoder("GBK");
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            int place = trail_place(trail);
            if (place < 0) continue;
            char32_t c = decoder.decode(lead, trail);
            if (c == 0) continue;
            unicode_[static_cast<std::size_t>((lead - 0x81) * gbk_trails + place)] = c;
            // emplace keeps the first entry, so if two codes gave one character the lower code
            // would stay.
            gbk_.emplace(c, static_cast<std::uint16_t>(lead << 8 | trail));
        }
    }
}

char32_t GbkTable::unicode_of(std::uint16_t code) const {
    int lead = code >> 8;
    int place = trail_place(code & 0xFF);
    if (lead < 0x81 || lead > 0xFE || place < 0) return 0;
    return unicode_[static_cast<std::size_t>((lead - 0x81) * gbk_trails + place)];
}

std::uint16_t GbkTable::gbk_of(char32_t c) const {
    auto it = gbk_.find(c);
    return it == gbk_.end() ? 0 : it->second;
}

int level1_number(std::uint16_t gb) {
    int h = gb >> 8;
    int l = gb & 0xFF;
    if (l < 0xA1 || l > 0xFE) return -1;
    // Counts in rows of 94 from B0A1h: D7F9h gives 39 * 94 + 88 = 3754, the last number accepted;
    // a lead byte below B0h makes n negative.
    int n = (h - 0xB0) * 94 + (l - 0xA1);
    return n >= 0 && n <= 3754 ? n : -1;
}

}  // namespace tools
