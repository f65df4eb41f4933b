// The association dictionary korinlx.dic: for every level-1 character the words
// that begin with it.
//
// Runtime (file I/O is the caller's):
//   dict::AssocDictionary a;  a.block = {block.data, dict::kAssocBlockSize};
//   read up to kAssocIndexSize bytes into a.index_area and up to kAssocDataMax bytes
//   into a.block; dict::assoc_take_loaded(a, index_read, data_read);
//   size_t len; const uint8_t* words = dict::find_words(a, 0xD6, 0xD0, len);
//   save: write a.index_area, then a.block.first(a.data_length).
//
// Builder:
//   std::vector<std::string> words = {"中国", "中华人民"};   // GB2312 words
//   std::vector<uint8_t> image; std::string error;
//   dict::build_association_dictionary(header, words, image, error);
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dict {

inline constexpr uint32_t kAssocHeaderSize = 64;
inline constexpr uint32_t kAssocStartCount = 3756;  // 3755 starts and the end word
inline constexpr uint32_t kAssocIndexSize = 7576;   // header and start table
inline constexpr uint32_t kAssocBlockSize = 65536;
inline constexpr uint32_t kAssocDataMax = 65530;    // most data bytes read
inline constexpr uint32_t kAssocEditLimit = 65500;  // edits stop below this

struct AssocDictionary {
    std::array<uint8_t, kAssocIndexSize> index_area{};  // header, then the start words
    std::span<uint8_t> block;                           // kAssocBlockSize bytes
    uint32_t data_length = 0;
    bool unavailable = true;

    uint16_t start(uint32_t i) const;  // word i of the start table (i < 3756)
    void set_start(uint32_t i, uint16_t v);
};

// After the caller read index_read bytes into index_area and data_read bytes into
// block: data length := min(data_read, 65530, 2 x end word). -1 (unavailable) when
// the start table is incomplete or the block is missing.
int assoc_take_loaded(AssocDictionary& a, uint32_t index_read, uint32_t data_read);
// The same from a whole file image (tests, tools, fuzzing).
int assoc_load_image(AssocDictionary& a, std::span<const uint8_t> file);

// The entries of one character (bytes with or without bit 7): a pointer into the
// block and their length; null with byte_length untouched when there are none.
// Starts that run past the data read are clipped to it.
const uint8_t* find_words(const AssocDictionary& a, uint8_t first, uint8_t second,
                          size_t& byte_length);

// The word of a run of GB2312 characters typed in a field (the run that ends at the
// cursor): its first character is the key, the following bytes above A0h (at most
// 80, whole characters) the rest in stored form, marked when longer than one
// character. False when the key is not level 1 or there is no rest.
inline constexpr size_t kAssocRestMax = 80;
struct AssocWord {
    uint8_t key_first = 0, key_second = 0;  // bit 7 set
    std::array<uint8_t, kAssocRestMax> rest{};
    size_t rest_length = 0;
    std::span<const uint8_t> rest_bytes() const { return {rest.data(), rest_length}; }
};
bool assoc_word_from_run(std::span<const uint8_t> run, AssocWord& word);

enum class AssocEdit { done, already_there, not_there, no_room, unavailable };
// Adds (direction +1) or removes (-1) one word under its key character. rest: the
// characters after the key in stored form, bit 7 of the first byte set when it holds
// more than one character. An addition that would bring the data to 65500 bytes is
// refused (no_room); removals always work.
AssocEdit maintain_association_word(AssocDictionary& a, int direction, uint8_t key_first,
                                    uint8_t key_second, std::span<const uint8_t> rest);

// A complete korinlx.dic image from the 64-byte header and GB2312 words of two or
// more characters, each beginning with a level-1 character. Words of one key keep
// their given order, two-character words first. False with a reason in error when a
// word is invalid or the data would pass kAssocDataMax bytes.
bool build_association_dictionary(std::span<const uint8_t, kAssocHeaderSize> header,
                                  std::span<const std::string> words, std::vector<uint8_t>& image,
                                  std::string& error);

}  // namespace dict
