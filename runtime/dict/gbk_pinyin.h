// hxpygbk.dic, a file of our own beside korinpy.dic: the GBK characters
// outside GB2312 (朱镕基's 镕, 陶喆's 喆) under the toneless syllables they are
// read with. korinpy.dic stores a character as its GB2312 row and column with
// bit 7 cleared, which no GBK code outside GB2312 survives, and its 30400-byte
// buffer has room for a few hundred characters, not for thousands; so these
// come from here and follow every GB2312 character of their syllable.
//
// Layout: "HXPYGBK" 1Ah, u16 syllable count (little-endian), then per syllable
// the key byte (80h + initial), the final (0 to 37) and a u16 count of
// characters, in ascending order of (key, final); then the characters of each
// syllable in turn, two bytes each as in text (lead 81h-FEh, trail 40h-7Eh or
// 80h-FEh, never a GB2312 code), the commonest first. A pick moves its
// character forward, and the file is written back to the network directory
// with the other dictionaries, as korinpy.dic is.
//
//   dict::GbkPinyin g;  dict::gbk_pinyin_load(g, bytes);
//   std::span<const uint8_t> codes = dict::gbk_characters(g, dict::key_byte(19), 20);
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dict {

inline constexpr size_t kGbkPinyinHeaderSize = 10;
inline constexpr uint32_t kGbkPinyinMaxBytes = 1u << 20;  // most bytes read of the file

struct GbkPinyin {
    std::vector<uint8_t> image;
    size_t syllables = 0;
    size_t codes_offset = 0;  // where the characters begin
    bool available = false;
    bool changed = false;  // a pick moved a character: the file is written back
};

// Takes a copy of the file's bytes. 0, or -1 (nothing available) when they
// are no well-formed file.
int gbk_pinyin_load(GbkPinyin& g, std::span<const uint8_t> file);

// The characters of a toneless syllable (two bytes each), empty when none.
std::span<const uint8_t> gbk_characters(const GbkPinyin& g, uint8_t key, int fin);

// A character picked moves to the front of each syllable's list that holds
// it (the dynamic ordering of the lists). False when no list holds it.
bool gbk_move_forward(GbkPinyin& g, uint8_t lead, uint8_t trail);

// --- writer for the builder -------------------------------------------------------

struct GbkSyllable {
    uint8_t key = 0;    // 80h + initial
    uint8_t fin = 0;    // 0-37
    std::string codes;  // two bytes a character
};

// The file image from syllables in any order, without repeats. False with a
// reason when one is invalid.
bool build_gbk_pinyin(std::vector<GbkSyllable> syllables, std::vector<uint8_t>& image,
                      std::string& error);

}  // namespace dict
