// GB2312 and GBK codes and Unicode, both ways, from the C library's
// converters (EUC-CN, and GBK: code page 936). Every builder places characters
// by GB code through these tables.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tools {

class GbTable {
public:
    // Fills the table; stops the builder when the converter is missing.
    GbTable();
    // The Unicode character of a GB code (both bytes A1h-FEh), 0 when the code
    // has none.
    char32_t unicode_of(std::uint16_t gb) const;
    // The GB code of a Unicode character, 0 when GB2312 lacks it.
    std::uint16_t gb_of(char32_t c) const;

private:
    std::array<char32_t, 94 * 94> unicode_{};
    std::unordered_map<char32_t, std::uint16_t> gb_;
};

// Every double-byte GBK code: lead byte 81h-FEh, trail byte 40h-7Eh or
// 80h-FEh. GB2312's characters keep their codes in it.
class GbkTable {
public:
    // Fills the table; stops the builder when the converter is missing.
    GbkTable();
    // The Unicode character of a GBK code, 0 when the code has none (a
    // user-defined or empty place, or two bytes that are no GBK code).
    char32_t unicode_of(std::uint16_t code) const;
    // The GBK code of a Unicode character, 0 when GBK lacks it.
    std::uint16_t gbk_of(char32_t c) const;

private:
    std::vector<char32_t> unicode_;  // 126 lead bytes x 190 trail bytes
    std::unordered_map<char32_t, std::uint16_t> gbk_;
};

// Level-1 character number (0-3754 for B0A1h-D7F9h), -1 otherwise.
int level1_number(std::uint16_t gb);
inline bool is_hanzi(std::uint16_t gb) { return gb >= 0xB0A1 && gb <= 0xF7FE; }
// Whether a character is a CJK ideograph (the unified blocks of the basic
// plane, extension A and the compatibility ideographs).
inline bool is_ideograph(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0xF900 && c <= 0xFAFF);
}

}  // namespace tools
