// GB2312 codes and Unicode, both ways, from the C library's converter
// (EUC-CN). Every builder places characters by GB code through this table.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>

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

// Level-1 character number (0-3754 for B0A1h-D7F9h), -1 otherwise.
int level1_number(std::uint16_t gb);
inline bool is_hanzi(std::uint16_t gb) { return gb >= 0xB0A1 && gb <= 0xF7FE; }

}  // namespace tools
