// The PinYin tolerance table tolerate.dic: lines of tokens, the first token the
// typed sound, the others the sounds also tried for it.
//
//   dict::TolerancePairs pairs;
//   dict::load_tolerance_text(pairs, file_bytes);            // whole file in memory
//   dict::load_tolerance_table(pairs, [&](char* b, int n) { return stream.gets(b, n); });
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace dict {

inline constexpr int kTolerancePairMax = 20;
inline constexpr int kToleranceLineMax = 79;  // characters taken per read
inline constexpr int kTokenNone = -99;

struct TolerancePairs {
    uint8_t initial_count = 0;
    std::array<uint8_t, kTolerancePairMax> initial_from{};
    std::array<uint8_t, kTolerancePairMax> initial_to{};
    uint8_t final_count = 0;
    std::array<uint8_t, kTolerancePairMax> final_from{};
    std::array<uint8_t, kTolerancePairMax> final_to{};
};

// A token's class: its final index (0-37), minus its initial index (-1 to -26;
// ch, sh, zh from c, s, z followed by h; a token beginning with a that is no final
// is the final a, 0), or kTokenNone.
int tolerance_class(std::string_view token);

// One line (or piece of a line) of the file.
void tolerance_add_line(TolerancePairs& pairs, std::string_view line);

// fgets-style source: fills buffer (size bytes with the zero) and returns it, or
// null at the end.
using LineSource = std::function<char*(char* buffer, int size)>;
// Empties both tables and reads every line of the source.
void load_tolerance_table(TolerancePairs& pairs, const LineSource& gets);
// The same over the bytes of the file.
void load_tolerance_text(TolerancePairs& pairs, std::span<const uint8_t> text);

}  // namespace dict
