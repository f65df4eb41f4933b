// Little-endian words in byte buffers, always checked against the buffer's size.
// Dictionary files are read and written only through these helpers, never by
// casting file bytes to structs.
//
//   uint16_t n = 0;
//   if (!dict::get_u16(bytes, 7574, n)) return -1;   // too short: refuse
//   dict::put_u16(out, 7574, n);                     // out must be large enough
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace dict {

// Reads: false (and the value untouched) when the word does not lie within bytes.
inline bool get_u16(std::span<const uint8_t> bytes, size_t offset, uint16_t& value) {
    if (offset > bytes.size() || bytes.size() - offset < 2) return false;
    value = static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
    return true;
}

inline bool get_u32(std::span<const uint8_t> bytes, size_t offset, uint32_t& value) {
    if (offset > bytes.size() || bytes.size() - offset < 4) return false;
    value = static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
            static_cast<uint32_t>(bytes[offset + 2]) << 16 |
            static_cast<uint32_t>(bytes[offset + 3]) << 24;
    return true;
}

// Unchecked forms for offsets the caller has already proven to be inside.
inline uint16_t load_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t load_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline void store_u16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void store_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Writes: false when the word would not fit.
inline bool put_u16(std::span<uint8_t> bytes, size_t offset, uint16_t value) {
    if (offset > bytes.size() || bytes.size() - offset < 2) return false;
    store_u16(bytes.data() + offset, value);
    return true;
}

inline bool put_u32(std::span<uint8_t> bytes, size_t offset, uint32_t value) {
    if (offset > bytes.size() || bytes.size() - offset < 4) return false;
    store_u32(bytes.data() + offset, value);
    return true;
}

// GB2312 level-1 character number of a code given with or without bit 7:
// (first - B0h) * 94 + (second - A1h) after setting bit 7 of both bytes; -1 when
// that falls outside 0 to 3754 (B0A1 to D7F9), the characters with use counts.
inline int level1_number(uint8_t first, uint8_t second) {
    int h = first | 0x80;
    int l = second | 0x80;
    int n = (h - 0xB0) * 94 + (l - 0xA1);
    return (n >= 0 && n <= 3754) ? n : -1;
}

inline constexpr int kLevel1Count = 3755;

}  // namespace dict
