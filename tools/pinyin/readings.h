// Readings of Unihan (tone-marked PinYin such as "zhōng") as syllable codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tools {

struct Syllable {
  std::uint8_t key = 0;         // 0x80 + initial
  std::uint8_t final_tone = 0;  // final * 5 + tone
  auto operator<=>(const Syllable&) const = default;
};

// One reading with its tone mark (none: the neutral tone 5); nothing for a
// reading that no syllable code can hold (m, n, ng, hm ...).
std::optional<Syllable> syllable_of_reading(std::string_view reading);

// The reading without its tone, u-umlaut written v ("lv", "nve"), the way a
// toneless PinYin table is typed; empty when it is not plain letters.
std::string toneless_keys(std::string_view reading);

}  // namespace tools
