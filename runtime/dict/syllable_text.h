// Syllable text: typed PinYin or ZhuYin to a syllable code, and a code back to
// its spelling with the tone.
//
//   char copy[] = "zhuang";                  // parse_pinyin rewrites its text
//   int initial, fin;
//   if (dict::parse_pinyin(copy, initial, fin) == 0) { ... }   // 25, 26
//   dict::Spelling s = dict::spell_pinyin(0x80 | 25, 26 * 5 + 1);  // "zhuang1 "
//
// A syllable is an initial index (0-26, the position in kInitials), a final index
// (0-37, the position in kFinals) and a tone 1-5 (5 neutral). Dictionaries store
// it as a key byte, 0x80 + initial, and a final-tone byte, final * 5 + tone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dict {

// Initial letters; C, S and Z stand for ch, sh and zh. Indexes 0-4 are the classes
// of syllables without a consonant, 26 is the symbol pseudo-initial v.
inline constexpr std::string_view kInitials = "aeyowbcCdfghjklmnpqrsStxzZv";
inline constexpr int kInitialCount = 27;
inline constexpr int kFinalCount = 38;
inline constexpr int kInitialV = 26;

// The finals; "uu" stands for u-umlaut.
inline constexpr std::array<std::string_view, kFinalCount> kFinals = {
    "a",    "ai", "an", "ang", "ao",   "e",  "ei",   "en",  "eng", "i",  "ia", "ian", "iang",
    "iao",  "ie", "in", "ing", "iong", "iu", "o",    "ong", "ou",  "u",  "ua", "uai", "uan",
    "uang", "ui", "un", "ung", "uo",   "uu", "uuan", "uue", "uun", "er", "io", "on"};

// ZhuYin forms as GB2312 bytes (bopomofo live in row 8). The initials string
// holds 27 two-byte entries; the last, for v, is a tilde and a blank.
extern const std::string_view kZhuyinInitials;
extern const std::array<std::string_view, kFinalCount> kZhuyinFinals;
// Tone marks 1-5, two bytes each: "- ", "/ ", A1A6 (caron), "\ ", A1A4 (middle dot).
extern const std::string_view kZhuyinToneMarks;

// The key byte and final-tone byte of a syllable.
inline constexpr uint8_t key_byte(int initial) { return static_cast<uint8_t>(0x80 | initial); }
inline constexpr uint8_t final_tone_byte(int fin, int tone) {
    return static_cast<uint8_t>(fin * 5 + tone);
}
inline constexpr int final_of(uint8_t final_tone) { return (final_tone - 1) / 5; }
inline constexpr int tone_of(uint8_t final_tone) { return (final_tone - 1) % 5 + 1; }

// Typed lower-case PinYin without tone, zero-terminated, REWRITTEN IN PLACE:
// 0 a whole syllable (initial and fin set), 1 an initial alone (fin = -1),
// -1 not a syllable.
int parse_pinyin(char* text, int& initial, int& fin);
// The same on a copy of text (at most 31 bytes; longer text is no syllable).
int parse_pinyin(std::string_view text, int& initial, int& fin);

// A string of two-byte ZhuYin symbols without tone; 0, 1 or -1 as above.
int parse_zhuyin(std::string_view text, int& initial, int& fin);

// A spelling: at most 10 bytes and a terminating zero, no allocation.
struct Spelling {
    std::array<char, 16> bytes{};
    uint8_t length = 0;
    std::string_view view() const { return {bytes.data(), length}; }
};

// "zhong1 ", "yu3 ", ... Bytes that are no valid syllable (initial above 26,
// final above 37, final-tone byte 0) give an empty spelling.
Spelling spell_pinyin(uint8_t key, uint8_t final_tone);
// ZhuYin symbols, the tone mark and a blank; the classes 0-4 write no initial.
Spelling spell_zhuyin(uint8_t key, uint8_t final_tone);

}  // namespace dict
