// Table input methods: the code table hxinput%c.dic (a key code for every GB2312
// character) and the phrase file hxcizu%c.dic (key sequences to words, in hashed
// buckets).
//
// Runtime:
//   dict::CodeTable t;
//   if (dict::table_open(t, bytes_read) != 0) -> refuse the table;
//   uint32_t c = dict::code_of(t, 0xD6 - 0xA0, 0xD0 - 0xA0);
//   dict::KeyText k = dict::keys_of_code(t, c);
//   dict::SpanPhraseSource src(phrase_bytes);   // or any PhraseSource over a stream
//   std::array<uint8_t, dict::kBucketScratchBytes> scratch;
//   size_t n = dict::find_phrases(src, "wq", scratch, candidates);
//
// Builder:
//   dict::CodeTableHeader h{...};  dict::default_multipliers(h) or set h.multipliers;
//   dict::build_code_table(h, codes, image, error);
//   dict::build_phrase_file(records, image, error);
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dict {

inline constexpr uint32_t kTableMaxBytes = 27200;  // most bytes of a code table read
inline constexpr uint32_t kTableHasCodesOffset = 61;
inline constexpr uint32_t kTableNameOffset = 62;  // 6 bytes, zero-terminated
inline constexpr uint32_t kTableNameBytes = 6;
inline constexpr uint32_t kTableKeyKindOffset = 68;
inline constexpr uint32_t kTableMaxLengthOffset = 69;
inline constexpr uint32_t kTableSelectionOffset = 70;
inline constexpr uint32_t kTableKeyLowOffset = 72;
inline constexpr uint32_t kTableKeyHighOffset = 73;
inline constexpr uint32_t kTableFirstRowOffset = 74;
inline constexpr uint32_t kTableLastRowOffset = 75;
inline constexpr uint32_t kTableMultiplierOffset = 76;  // 8 x 32 bits
inline constexpr uint32_t kTableCodesOffset = 108;      // 94 x 32 bits per row
inline constexpr uint32_t kTableRowBytes = 376;
inline constexpr int kMaxCodeKeys = 8;

inline constexpr uint32_t kBucketCount = 10000;  // values in the bucket table
inline constexpr uint32_t kBucketModulus = 9999;
inline constexpr uint32_t kBucketTableBytes = 4 * kBucketCount;
inline constexpr size_t kBucketScratchBytes = 6000;
// Added to every file offset in a phrase file's bucket table.
inline constexpr uint32_t kPhraseOffsetBias = 0x00480000;

enum class KeyKind : uint8_t { letters = 0, digits = 1, letters_digits = 2 };

struct CodeTableHeader {
    bool has_codes = true;
    std::array<char, kTableNameBytes> name{};  // zero-terminated when shorter than 6
    uint8_t key_kind = 0;
    uint8_t max_length = 0;
    uint8_t selection_mode = 0;
    uint8_t key_low = 0;
    uint8_t key_high = 0;
    uint8_t first_row = 0;
    uint8_t last_row = 0;
    std::array<uint32_t, kMaxCodeKeys> multipliers{};
};

// A checked code table over the bytes read (they must outlive it).
struct CodeTable {
    CodeTableHeader header;
    std::span<const uint8_t> bytes;
    uint32_t row_count = 0;  // rows whose codes are inside bytes (0 when has_codes is off)
};

// Reads and checks the header: -1 for fewer than 108 bytes, a key kind above 2, a
// maximum length of 0 or above 8, a zero multiplier within the maximum length, and
// (when the codes are used) rows outside 1-94, a first row after the last, or rows
// that the bytes do not hold.
int table_open(CodeTable& t, std::span<const uint8_t> bytes);

// The digit of a key for a key kind (may be negative for keys outside the kind).
int key_digit(uint8_t key_kind, char key);
// The code value of keys: the sum of (digit + 1) x multiplier per position, 32 bits.
uint32_t code_value(const CodeTableHeader& h, std::string_view keys);
// Whether every position outweighs all later ones for the keys key_low to key_high,
// and the largest code fits 32 bits.
bool multipliers_valid(const CodeTableHeader& h);
// Sets multipliers (base^(n-1-i), base = highest digit + 2) that satisfy the rule;
// false when they cannot fit 32 bits.
bool default_multipliers(CodeTableHeader& h);

// The code of a character by row (first byte - A0h) and column (second byte - A0h),
// both 1-94; 0 when the table has none for it.
uint32_t code_of(const CodeTable& t, int row, int column);

struct KeyText {
    std::array<char, kMaxCodeKeys + 1> bytes{};
    uint8_t length = 0;
    std::string_view view() const { return {bytes.data(), length}; }
};
// The keys of a code value, lower case.
KeyText keys_of_code(const CodeTable& t, uint32_t code);

// The bucket of a key sequence: sum of (p ^ c) * (p | c) over the keys from '0' to
// 'z' (stopping at the first other), mod 9999.
uint32_t phrase_bucket(std::string_view keys);

// Random access to a phrase file (a DOS stream in the runtime, bytes in tests).
class PhraseSource {
public:
    virtual ~PhraseSource() = default;
    virtual uint64_t size() = 0;                                            // file length
    virtual bool read_at(uint64_t offset, uint8_t* out, size_t count) = 0;  // all or false
};

class SpanPhraseSource final : public PhraseSource {
public:
    explicit SpanPhraseSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    uint64_t size() override { return bytes_.size(); }
    bool read_at(uint64_t offset, uint8_t* out, size_t count) override;

private:
    std::span<const uint8_t> bytes_;
};

// Reads bucket b into scratch; its length, or 0 when the bucket is empty, lies
// outside the file, runs backwards or is larger than the scratch area.
size_t read_phrase_bucket(PhraseSource& src, uint32_t bucket, std::span<uint8_t> scratch);
// The words of every record in the bucket whose keys equal keys exactly, in file
// order, concatenated into out (whole words only; those that do not fit are left
// out). Returns their length.
size_t find_phrases_in_bucket(std::span<const uint8_t> bucket, std::string_view keys,
                              std::span<uint8_t> out);
size_t find_phrases(PhraseSource& src, std::string_view keys, std::span<uint8_t> scratch,
                    std::span<uint8_t> out);

// --- writers for the builder --------------------------------------------------------

struct TableCode {
    uint8_t first = 0, second = 0;  // GB code
    std::string keys;               // typed keys of its code
};
// A code table image. Characters outside the rows, keys outside the kind or range or
// longer than the maximum, and multipliers breaking the rule are errors. The first
// code given for a character is kept.
bool build_code_table(const CodeTableHeader& h, std::span<const TableCode> codes,
                      std::vector<uint8_t>& image, std::string& error);

struct PhraseRecord {
    std::string keys;  // '0' to 'z'
    std::string word;  // GB2312 bytes, each above A0h
};
// A phrase file image; records of one bucket keep their order. False when a record
// is invalid or a bucket would pass kBucketScratchBytes.
bool build_phrase_file(std::span<const PhraseRecord> records, std::vector<uint8_t>& image,
                       std::string& error);

}  // namespace dict
