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
// reading that no syllable code can hold. Syllabic nasals (m, n, ng, hm, hng)
// are filed under the syllables they are typed as (mu, en, hen, heng).
std::optional<Syllable> syllable_of_reading(std::string_view reading);
// The same for toneless letters (u-umlaut as "v" or "uu") and a tone.
std::optional<Syllable> syllable_of_letters(std::string letters, int tone);

// The syllable without its tone: what a toneless entry lists together.
inline std::uint16_t toneless_of(Syllable s) {
    return static_cast<std::uint16_t>(s.key << 8 | (s.final_tone - 1) / 5);
}

// The reading without its tone, u-umlaut written v ("lv", "nve"), the way a
// toneless PinYin table is typed; empty when it is not plain letters.
std::string toneless_keys(std::string_view reading);

}  // namespace tools
