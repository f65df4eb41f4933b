// Code tables and phrase files of the table input methods.
#include "runtime/dict/table_dict.h"

#include <algorithm>
#include <cstring>

#include "runtime/dict/byte_io.h"

namespace dict {

// Digits count from 0 at the base key: 'a' for kind 0, '0' for kind 1. Any other kind folds
// letters to upper case and counts from '0', so '9' is 9, 'A' is 17 and 'Z' is 42, with 10 to 16
// falling on punctuation. Nothing is range-checked here: a key below the base gives a negative
// digit, which callers have to reject.
int key_digit(uint8_t key_kind, char key) {
    switch (key_kind) {
    case 0: return key - 'a';
    case 1: return key - '0';
    default: {
        const char upper = (key >= 'a' && key <= 'z') ? static_cast<char>(key - 'a' + 'A') : key;
        return upper - '0';
    }
    }
}

// Each key adds its digit plus one, times the multiplier of its position. The plus one keeps 0
// free for "no key", so "a" and "aa" differ. With kind 0 and multipliers 27 and 1, "ab" is 1 * 27
// + 2 * 1 = 29 and "b" alone is 54. Keys past kMaxCodeKeys are ignored.
uint32_t code_value(const CodeTableHeader& h, std::string_view keys) {
    uint32_t code = 0;
    const size_t n = std::min<size_t>(keys.size(), kMaxCodeKeys);
    for (size_t i = 0; i < n; ++i) {
        code += static_cast<uint32_t>(key_digit(h.key_kind, keys[i]) + 1) * h.multipliers[i];
    }
    return code;
}

namespace {

// The largest digit of any key of the table's range.
int highest_digit(const CodeTableHeader& h) {
    // Both ends are tried because nothing here guarantees that key_low comes before key_high.
    return std::max(key_digit(h.key_kind, static_cast<char>(h.key_low)),
                    key_digit(h.key_kind, static_cast<char>(h.key_high)));
}

}  // namespace

// Walks from the last position to the first and demands that each multiplier exceed the largest
// sum all later positions can reach. That is what lets keys_of_code get each digit back by plain
// division. For 'a' to 'z' with multipliers 27 and 1, the last position reaches 26, 27 passes, and
// the total of 26 + 26 * 27 = 728 is the code of "zz".
bool multipliers_valid(const CodeTableHeader& h) {
    if (h.max_length == 0 || h.max_length > kMaxCodeKeys) return false;
    const int top = highest_digit(h);
    if (top < 0) return false;
    uint64_t later = 0;  // the largest sum of the positions after i
    for (int i = h.max_length - 1; i >= 0; --i) {
        const uint64_t m = h.multipliers[static_cast<size_t>(i)];
        if (m == 0 || m <= later) return false;
        later += static_cast<uint64_t>(top + 1) * m;
    }
    // The largest possible code has to fit the 32-bit slot it is stored in.
    return later <= 0xFFFFFFFFull;
}

// Gives the last position 1 and each earlier one a factor of top + 2, since a position holds top +
// 1 digits or no key at all. For 'a' to 'z' the top digit is 25 and the factor 27. Positions past
// max_length stay 0. The multipliers are overwritten even when the result is false.
bool default_multipliers(CodeTableHeader& h) {
    if (h.max_length == 0 || h.max_length > kMaxCodeKeys) return false;
    const int top = highest_digit(h);
    if (top < 0) return false;
    uint64_t m = 1;
    h.multipliers = {};
    for (int i = h.max_length - 1; i >= 0; --i) {
        if (m > 0xFFFFFFFFull) return false;
        h.multipliers[static_cast<size_t>(i)] = static_cast<uint32_t>(m);
        m *= static_cast<uint64_t>(top + 2);
    }
    // Each multiplier may fit 32 bits while the sum of all positions does not, so the full check
    // still has to run.
    return multipliers_valid(h);
}

// The header is filled in before it is checked, so after -1 it may hold rejected values. The bytes
// and row_count are set only once their checks have passed, which leaves a refused table with no
// rows and makes code_of answer 0.
int table_open(CodeTable& t, std::span<const uint8_t> bytes) {
    t = CodeTable{};
    bytes = bytes.first(std::min<size_t>(bytes.size(), kTableMaxBytes));
    if (bytes.size() < kTableCodesOffset) return -1;
    CodeTableHeader& h = t.header;
    h.has_codes = bytes[kTableHasCodesOffset] != 0;
    for (uint32_t i = 0; i < kTableNameBytes; ++i) {
        h.name[i] = static_cast<char>(bytes[kTableNameOffset + i]);
    }
    h.key_kind = bytes[kTableKeyKindOffset];
    h.max_length = bytes[kTableMaxLengthOffset];
    h.selection_mode = bytes[kTableSelectionOffset];
    h.key_low = bytes[kTableKeyLowOffset];
    h.key_high = bytes[kTableKeyHighOffset];
    h.first_row = bytes[kTableFirstRowOffset];
    h.last_row = bytes[kTableLastRowOffset];
    for (size_t i = 0; i < kMaxCodeKeys; ++i) {
        h.multipliers[i] = load_u32(bytes.data() + kTableMultiplierOffset + 4 * i);
    }
    if (h.key_kind > 2 || h.max_length == 0 || h.max_length > kMaxCodeKeys) return -1;
    for (size_t i = 0; i < h.max_length; ++i) {
        if (h.multipliers[i] == 0) return -1;  // keys_of_code divides by them
    }
    // A table without codes keeps row_count at 0, and its row bytes are not checked.
    if (h.has_codes) {
        if (h.first_row < 1 || h.last_row > 94 || h.first_row > h.last_row) return -1;
        const uint32_t rows = static_cast<uint32_t>(h.last_row - h.first_row + 1);
        if (kTableCodesOffset + kTableRowBytes * rows > bytes.size()) return -1;
        t.row_count = rows;
    }
    t.bytes = bytes;
    return 0;
}

// Row and column count from 1, and the slots run row by row from first_row, 94 to a row. With
// first_row 16, row 17 and column 2 give slot 1 * 94 + 1 = 95, which is 380 bytes past
// kTableCodesOffset. The result is 0 for a character outside the table as well as for an empty
// slot.
uint32_t code_of(const CodeTable& t, int row, int column) {
    if (t.row_count == 0 || column < 1 || column > 94) return 0;
    const int r = row - t.header.first_row;
    if (r < 0 || static_cast<uint32_t>(r) >= t.row_count) return 0;
    const size_t at =
        kTableCodesOffset + 4 * (static_cast<size_t>(r) * 94 + static_cast<size_t>(column - 1));
    uint32_t code = 0;
    get_u32(t.bytes, at, code);
    return code;
}

// Undoes code_value, taking the quotient by each multiplier as one key and going on with the
// remainder. With kind 0 and multipliers 27 and 1, 29 gives 1 and 2, so "ab"; 54 leaves nothing
// after the first key, so "b".
KeyText keys_of_code(const CodeTable& t, uint32_t code) {
    KeyText k;
    // One below the first key, because quotients start at 1: 96 + 1 is 'a' and 47 + 1 is '0'.
    const int base = t.header.key_kind == 0 ? 96 : 47;
    for (int i = 0; i < t.header.max_length && i < kMaxCodeKeys && code != 0; ++i) {
        const uint32_t m = t.header.multipliers[static_cast<size_t>(i)];
        if (m == 0) break;
        const uint32_t q = code / m;
        // A quotient no key gives means the code is not of this table: stop there.
        if (q == 0 || q + static_cast<uint32_t>(base) > 0x7E) break;
        char key = static_cast<char>(q + static_cast<uint32_t>(base));
        // In kind 2 a letter comes out in upper case: quotient 18 gives 47 + 18 = 'A', returned as
        // 'a'.
        if (key >= 'A' && key <= 'Z') key = static_cast<char>(key - 'A' + 'a');
        k.bytes[k.length++] = key;
        code %= m;
    }
    k.bytes[k.length] = '\0';
    return k;
}

// Mixes each key with its position, counted from 1, so order matters: "ab" sums to 9312 + 9408 =
// 18720, "ba" to 9801 + 9801 = 19602. The sum stops at the first character outside '0' to 'z'.
// build_phrase_file places records by this value, so a changed formula would no longer find the
// phrases of existing files.
uint32_t phrase_bucket(std::string_view keys) {
    uint32_t sum = 0;
    uint32_t p = 1;
    for (char key : keys) {
        const uint32_t c = static_cast<uint8_t>(key);
        if (c < '0' || c > 'z') break;
        sum += (p ^ c) * (p | c);
        ++p;
    }
    return sum % kBucketModulus;
}

bool SpanPhraseSource::read_at(uint64_t offset, uint8_t* out, size_t count) {
    // Subtracting after the first test avoids offset + count, which could wrap around.
    if (offset > bytes_.size() || bytes_.size() - offset < count) return false;
    if (count > 0) std::memcpy(out, bytes_.data() + offset, count);
    return true;
}

// A bucket's end is the start of the next one, so two neighbouring table entries are read at once.
// An empty bucket, a failed read and offsets that make no sense all return 0.
size_t read_phrase_bucket(PhraseSource& src, uint32_t bucket, std::span<uint8_t> scratch) {
    if (bucket + 1 >= kBucketCount) return 0;
    uint8_t pair[8];
    if (!src.read_at(4ull * bucket, pair, sizeof pair)) return 0;
    const uint32_t s = load_u32(pair);
    const uint32_t e = load_u32(pair + 4);
    // Stored offsets carry kPhraseOffsetBias; a smaller start would wrap in the subtraction below.
    if (s < kPhraseOffsetBias || e < s) return 0;
    const uint64_t offset = s - kPhraseOffsetBias;
    const size_t length = e - s;
    if (length == 0 || length > scratch.size() || length > kBucketScratchBytes) return 0;
    const uint64_t size = src.size();
    if (offset > size || size - offset < length) return 0;
    if (!src.read_at(offset, scratch.data(), length)) return 0;
    return length;
}

// A record is its keys less 47, the word's bytes, then a zero: "ab" starts with 50, 51. Different
// keys can share a bucket, so every record is compared. Matching words are written one after
// another with no separator, and the result is the number of bytes written.
size_t find_phrases_in_bucket(std::span<const uint8_t> bucket, std::string_view keys,
                              std::span<uint8_t> out) {
    size_t found = 0;
    size_t p = 0;
    const size_t n = bucket.size();
    while (p < n) {
        size_t q = p;
        size_t k = 0;
        // A record byte matches a typed key when key - byte = 47; its zero byte never.
        while (k < keys.size() && q < n && bucket[q] != 0 &&
               static_cast<uint8_t>(keys[k]) - bucket[q] == 47) {
            ++k;
            ++q;
        }
        // Key bytes run from 1 to 75 and word bytes lie above 0xA0, so this test proves the
        // record's keys end here too. Typed "ab" does not match a record for "abc", whose next
        // byte is 52.
        if (k == keys.size() && !keys.empty() && q < n && bucket[q] > 0xA0) {
            size_t end = q;
            while (end < n && bucket[end] != 0) ++end;
            const size_t length = end - q;
            // A word that does not fit is left out whole, while a shorter one after it may still
            // be added.
            if (found + length <= out.size()) {
                std::memcpy(out.data() + found, bucket.data() + q, length);
                found += length;
            }
            p = end + 1;
            continue;
        }
        while (q < n && bucket[q] != 0) ++q;
        p = q + 1;
    }
    return found;
}

// The scratch buffer is overwritten. If it is smaller than the bucket, the bucket reads as empty
// and nothing is found.
size_t find_phrases(PhraseSource& src, std::string_view keys, std::span<uint8_t> scratch,
                    std::span<uint8_t> out) {
    const size_t length = read_phrase_bucket(src, phrase_bucket(keys), scratch);
    return find_phrases_in_bucket(scratch.first(length), keys, out);
}

// Header errors leave the image untouched; a bad code is noticed only while the slots are being
// filled, so the image is then partly written and must not be used.
bool build_code_table(const CodeTableHeader& h, std::span<const TableCode> codes,
                      std::vector<uint8_t>& image, std::string& error) {
    if (h.key_kind > 2) {
        error = "key kind must be 0, 1 or 2";
        return false;
    }
    if (!multipliers_valid(h)) {
        error = "multipliers must let every position outweigh all later ones within 32 bits";
        return false;
    }
    uint32_t rows = 0;
    if (h.has_codes) {
        if (h.first_row < 1 || h.last_row > 94 || h.first_row > h.last_row) {
            error = "rows must be 1 to 94, the first not after the last";
            return false;
        }
        rows = static_cast<uint32_t>(h.last_row - h.first_row + 1);
        if (kTableCodesOffset + kTableRowBytes * rows > kTableMaxBytes) {
            error = std::to_string(rows) + " rows do not fit " + std::to_string(kTableMaxBytes) +
                    " bytes";
            return false;
        }
    }
    // The zero fill also marks every slot as empty, which the duplicate test at the end relies on.
    image.assign(kTableCodesOffset + kTableRowBytes * rows, 0);
    uint8_t* b = image.data();
    b[kTableHasCodesOffset] = h.has_codes ? 1 : 0;
    std::memcpy(b + kTableNameOffset, h.name.data(), kTableNameBytes);
    b[kTableKeyKindOffset] = h.key_kind;
    b[kTableMaxLengthOffset] = h.max_length;
    b[kTableSelectionOffset] = h.selection_mode;
    b[kTableKeyLowOffset] = h.key_low;
    b[kTableKeyHighOffset] = h.key_high;
    b[kTableFirstRowOffset] = h.first_row;
    b[kTableLastRowOffset] = h.last_row;
    for (size_t i = 0; i < kMaxCodeKeys; ++i) {
        store_u32(b + kTableMultiplierOffset + 4 * i, h.multipliers[i]);
    }
    if (!h.has_codes) {
        if (!codes.empty()) {
            error = "codes given for a table without codes";
            return false;
        }
        return true;
    }
    for (size_t i = 0; i < codes.size(); ++i) {
        const TableCode& c = codes[i];
        // GB2312 bytes become row and column by taking off 0xA0: 0xB0, 0xA1 is row 16, column 1.
        const int row = c.first - 0xA0;
        const int column = c.second - 0xA0;
        if (row < h.first_row || row > h.last_row || column < 1 || column > 94) {
            error = "code " + std::to_string(i) + ": character outside the table's rows";
            return false;
        }
        if (c.keys.empty() || c.keys.size() > h.max_length) {
            error = "code " + std::to_string(i) + ": needs 1 to " + std::to_string(h.max_length) +
                    " keys";
            return false;
        }
        const int low = key_digit(h.key_kind, static_cast<char>(h.key_low));
        const int high = key_digit(h.key_kind, static_cast<char>(h.key_high));
        for (char key : c.keys) {
            const int d = key_digit(h.key_kind, key);
            const unsigned char k = static_cast<unsigned char>(key);
            // In kind 2 punctuation such as ':' has digit 10, between '9' and 'A', so the range
            // test alone would let it through.
            const bool plain = h.key_kind == 2 ? ((k >= '0' && k <= '9') ||
                                                  (k >= 'a' && k <= 'z') || (k >= 'A' && k <= 'Z'))
                                               : true;
            if (!plain || d < low || d > high) {
                error = "code " + std::to_string(i) + ": key outside the table's range";
                return false;
            }
        }
        uint8_t* slot =
            b + kTableCodesOffset +
            4 * (static_cast<size_t>(row - h.first_row) * 94 + static_cast<size_t>(column - 1));
        // The first code given for a character wins; later ones are checked but not stored.
        if (load_u32(slot) == 0) store_u32(slot, code_value(h, c.keys));
    }
    return true;
}

// Sorts the records into buckets first, because each start offset depends on the size of the
// buckets before it. Within a bucket the input order is kept, and so is the order in which
// find_phrases returns words. A refused record leaves the image unchanged.
bool build_phrase_file(std::span<const PhraseRecord> records, std::vector<uint8_t>& image,
                       std::string& error) {
    std::vector<std::vector<size_t>> buckets(kBucketModulus);
    std::vector<size_t> sizes(kBucketModulus, 0);
    for (size_t i = 0; i < records.size(); ++i) {
        const PhraseRecord& r = records[i];
        bool valid = !r.keys.empty() && !r.word.empty();
        for (char k : r.keys) valid = valid && k >= '0' && k <= 'z';
        for (char c : r.word) valid = valid && static_cast<uint8_t>(c) > 0xA0;
        if (!valid) {
            error = "record " + std::to_string(i) +
                    ": keys must be '0' to 'z' and the word GB2312 bytes";
            return false;
        }
        const uint32_t b = phrase_bucket(r.keys);
        sizes[b] += r.keys.size() + r.word.size() + 1;
        // read_phrase_bucket returns nothing for a bucket above this size, so its phrases could
        // never be found.
        if (sizes[b] > kBucketScratchBytes) {
            error = "record " + std::to_string(i) + ": bucket " + std::to_string(b) + " passes " +
                    std::to_string(kBucketScratchBytes) + " bytes";
            return false;
        }
        buckets[b].push_back(i);
    }
    image.assign(kBucketTableBytes, 0);
    for (uint32_t b = 0; b < kBucketModulus; ++b) {
        if (image.size() + kPhraseOffsetBias > 0xFFFFFFFFull) {
            error = "phrase file too large";
            return false;
        }
        // An empty bucket gets the same start as the next one, hence length 0. The data pointer is
        // fetched anew each time because appending records can move the image.
        store_u32(image.data() + 4 * b, static_cast<uint32_t>(image.size()) + kPhraseOffsetBias);
        for (size_t i : buckets[b]) {
            const PhraseRecord& r = records[i];
            for (char k : r.keys) image.push_back(static_cast<uint8_t>(k - 47));
            image.insert(image.end(), r.word.begin(), r.word.end());
            image.push_back(0);
        }
    }
    // One entry past the last bucket gives that bucket its end.
    store_u32(image.data() + 4 * kBucketModulus,
              static_cast<uint32_t>(image.size()) + kPhraseOffsetBias);
    return true;
}

}  // namespace dict
