// The PinYin dictionary korinpy.dic: layout, scrambling, the dictionary state over
// the shared 30400-byte buffer, lookups, use counts, and the builder's writer.
//
// Runtime (file I/O is the caller's):
//   dict::PinyinDictionary d;  d.buffer = {block.data, dict::kSharedBufferSize};
//   uint32_t n = read at most kSharedBufferSize bytes of the file into d.buffer;
//   if (dict::pinyin_take_loaded(d, n, ticks) != 0) -> treat as "not found";
//   size_t len; const uint8_t* chars = dict::find_syllable(d, 25, 20 * 5 + 1, len);
//   std::span<const uint8_t> out = dict::pinyin_prepare_save(d, ticks);  // write out
//
// Builder:
//   std::vector<dict::PinyinEntry> entries = {{dict::key_byte(25), 20 * 5 + 1, "\x56\x50"}};
//   std::vector<uint8_t> image; std::string error;
//   if (!dict::build_pinyin_dictionary(header, counts, entries, image, error)) ...
//   // image is plain (bytes 62 = 63); dict::pinyin_scramble can scramble it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace dict {

inline constexpr uint32_t kSharedBufferSize = 30400;  // the shared dictionary buffer
inline constexpr uint32_t kPinyinHeaderSize = 64;
inline constexpr uint32_t kUseCountOffset = 64;  // 3755 words
inline constexpr uint32_t kUseCountBytes = 7510;
inline constexpr uint32_t kEntryCountOffset = 7574;  // N, end entry included
inline constexpr uint32_t kIndexOffset = 7576;       // N entries of 4 bytes
inline constexpr uint32_t kIndexEntrySize = 4;
inline constexpr uint8_t kEndKey = 0xFF;  // key byte of the end entry

// Header bytes that take part in the scrambling.
inline constexpr uint32_t kScrambleSeedOffset = 7;
inline constexpr uint32_t kLoadStampOffset = 62;
inline constexpr uint32_t kSaveStampOffset = 63;
inline constexpr uint32_t kPlainTailBytes = 55;      // the last 55 bytes are never scrambled
inline constexpr uint32_t kScrambleMinLength = 120;  // shorter files are all plain
// Added to the save stamp when the tick count gives it the load stamp's value, so
// that a saved file is always scrambled.
inline constexpr uint8_t kSaveStampStep = 0x5B;

inline constexpr size_t kSortWeightCount = 1000;
inline constexpr size_t kSortCopyBytes = 2000;

// XORs bytes 64 to length - 56 with byte 7 ^ byte 62 ^ byte 63 when bytes 62 and
// 63 differ and the image is at least 120 bytes long. Its own inverse: the loader
// descrambles with it and the saver scrambles with it.
void pinyin_scramble(std::span<uint8_t> image);

// Lists sorted before, kept for reuse. The sort's result depends only on the
// characters given and their weights, and typing meets the same lists again
// and again (every word that begins with zh looks up the zh group), so a list
// whose characters and weights are those of a kept one takes the kept order
// instead of being sorted again. The sort's moves depend on nothing but how
// the weights compare, so new weights that compare among themselves as the
// kept ones did (a count that rose past none of the others) give the kept
// order too. The weights are checked against the use counts as they stand at
// each call: a slot counts as checked only while the counts equal the copy
// taken when it was last checked. A list is kept in one of a few slots chosen
// by a hash of its characters (the least recently used of them gives way).
struct SortMemo {
    static constexpr size_t kSets = 64;
    static constexpr size_t kWays = 4;
    struct Slot {
        uint16_t count = 0;    // characters weighed; 0: the slot is empty
        bool checked = false;  // weights known to match the counts copy
        uint32_t last_used = 0;
        uint64_t hash = 0;              // of the characters as given
        std::vector<uint8_t> input;     // the characters as given
        std::vector<uint16_t> weights;  // the weights of the sorted characters
        std::vector<uint8_t> output;    // the sorted characters
    };
    std::array<uint8_t, kUseCountBytes> counts{};  // the use counts the checks were made on
    bool counts_taken = false;
    uint32_t clock = 0;
    std::array<Slot, kSets * kWays> slots{};
};

struct PinyinDictionary {
    std::span<uint8_t> buffer;  // the shared dictionary buffer, kSharedBufferSize bytes
    uint32_t length = 0;        // L: bytes read; a save writes exactly these
    uint32_t entry_count = 0;   // N
    uint32_t index_offset = 0;  // buffer offset of the index (7576)
    uint32_t chars_offset = 0;  // buffer offset of the character area (7576 + 4N)
    uint32_t char_count = 0;    // C: whole characters between chars_offset and L
    // 7510 bytes of counts: in the buffer at 64, a separate block while a user table
    // holds the buffer, or empty when no counts are available.
    std::span<uint8_t> use_counts;
    char active_table = 0;  // 0: PinYin in the buffer, else 'A'-'Z'
    bool plain = false;     // the buffer holds a checked, unscrambled dictionary
    // The index is in ascending (key, final_tone) order, as the builder writes
    // it and an added syllable keeps it: lookups search it by halves.
    bool index_ordered = false;
    bool pinyin_unavailable = false;
    bool association_unavailable = false;
    std::array<uint16_t, kSortWeightCount> weights{};
    std::array<uint8_t, kSortCopyBytes> copy_area{};
    // Kept on the heap, taken once with the dictionary state: it is large.
    std::unique_ptr<SortMemo> sort_memo = std::make_unique<SortMemo>();

    uint8_t* index() const { return buffer.data() + index_offset; }
    uint8_t* characters() const { return buffer.data() + chars_offset; }
};

// The load after the caller has read at most kSharedBufferSize bytes of korinpy.dic
// into d.buffer (length_read of them): descrambles, stamps byte 62 with the tick
// count when the file was scrambled, checks the layout (index within the bytes
// read, starts ascending and within the character area) and sets the pointers.
// 0, or -1 when the bytes are no usable dictionary (then nothing is available).
int pinyin_take_loaded(PinyinDictionary& d, uint32_t length_read, uint32_t ticks);

// The save: stamps byte 63 from the tick count, scrambles the buffer in place and
// returns the L bytes to write. Empty (nothing to write, the -1 case) when PinYin is
// unavailable, a user table holds the buffer or nothing is loaded. Afterwards the
// buffer is scrambled and the lookups answer nothing until the next load.
std::span<const uint8_t> pinyin_prepare_save(PinyinDictionary& d, uint32_t ticks);

// While a user table holds the buffer the use counts live in a separate block of
// kUseCountBytes: set aside before the PinYin dictionary is saved and the table read
// over it (an empty or short block: no counts while the table is active), and
// copied back over the freshly loaded table when PinYin returns.
void pinyin_set_counts_aside(PinyinDictionary& d, std::span<uint8_t> block);
void pinyin_restore_counts(PinyinDictionary& d, std::span<const uint8_t> block);

// Raises the use counts of the characters of text, every two bytes; returns the
// bytes examined, or -1 when no counts are available.
int count_use(PinyinDictionary& d, const uint8_t* text, size_t byte_length);

// Orders 2-byte characters (stored form or GB codes) by descending use count.
// Returns the sorted list: the list itself when in_place, or when no counts are
// available or it holds one character; else the copy area (at most 2000 bytes).
std::span<uint8_t> sort_by_use(PinyinDictionary& d, uint8_t* list, size_t byte_length,
                               bool in_place);

// The characters of one syllable with one tone: a pointer into the character area
// and the length in bytes, or null and 0.
const uint8_t* find_syllable(const PinyinDictionary& d, int initial, int final_tone,
                             size_t& byte_length);
// All entries of an initial with one final in any tone (fin >= 0) or with any
// final (fin < 0), as one run of the character area; null and 0 when none.
const uint8_t* find_initial_group(const PinyinDictionary& d, int initial, int fin,
                                  size_t& byte_length);
// The spellings of every syllable that lists the character (bit 7 cleared), in
// index order, each followed by a blank; zero-terminated in out, cut at whole
// spellings. Returns the length.
size_t list_readings(const PinyinDictionary& d, uint8_t first, uint8_t second, bool zhuyin,
                     std::span<char> out);

// Word maintenance on the buffer: one character (stored form) under one syllable.
enum class EditResult { done, already_there, not_there, no_room, unavailable };
EditResult pinyin_add_character(PinyinDictionary& d, uint8_t key, uint8_t final_tone, uint8_t first,
                                uint8_t second);
EditResult pinyin_remove_character(PinyinDictionary& d, uint8_t key, uint8_t final_tone,
                                   uint8_t first, uint8_t second);

// --- writer for the builder -------------------------------------------------------

struct PinyinEntry {
    uint8_t key = 0;         // 0x80 + initial
    uint8_t final_tone = 0;  // final * 5 + tone
    std::string characters;  // stored form (bit 7 of both bytes cleared), in offer order
};

// A complete, plain korinpy.dic image from the 64-byte header, the 3755 use counts
// and the entries, which must be sorted by (key, final_tone) without repeats. False
// with a reason in error when the entries are invalid or the image would not fit the
// kSharedBufferSize buffer.
bool build_pinyin_dictionary(std::span<const uint8_t, kPinyinHeaderSize> header,
                             std::span<const uint16_t> use_counts,
                             std::span<const PinyinEntry> entries, std::vector<uint8_t>& image,
                             std::string& error);

}  // namespace dict
