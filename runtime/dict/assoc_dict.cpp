// korinlx.dic: the start table in the index area and the data in the 64 KB block.
#include "runtime/dict/assoc_dict.h"

#include <algorithm>
#include <cstring>

#include "runtime/dict/byte_io.h"

namespace dict {

uint16_t AssocDictionary::start(uint32_t i) const {
    // Word i sits at byte 64 + 2 * i, so the end word, i = 3755, takes bytes 7574 and 7575, the
    // last two of the index area. Nothing is checked here; the caller keeps i in range.
    return load_u16(index_area.data() + kAssocHeaderSize + 2 * i);
}

void AssocDictionary::set_start(uint32_t i, uint16_t v) {
    store_u16(index_area.data() + kAssocHeaderSize + 2 * i, v);
}

int assoc_take_loaded(AssocDictionary& a, uint32_t index_read, uint32_t data_read) {
    // Marked unavailable before the checks, so a -1 return leaves a dictionary that lookups and
    // edits refuse.
    a.unavailable = true;
    a.data_length = 0;
    if (index_read < kAssocIndexSize || a.block.size() < kAssocBlockSize) return -1;
    // Start words count two-byte units, hence the doubling. An end word of 400 with 1000 bytes
    // read gives a data length of 800, and the bytes past it are ignored.
    const uint32_t end_bytes = 2u * a.start(kAssocStartCount - 1);
    a.data_length = std::min({data_read, kAssocDataMax, end_bytes});
    a.unavailable = false;
    return 0;
}

int assoc_load_image(AssocDictionary& a, std::span<const uint8_t> file) {
    const size_t index = std::min<size_t>(file.size(), kAssocIndexSize);
    std::memcpy(a.index_area.data(), file.data(), index);
    size_t data = 0;
    if (file.size() > kAssocIndexSize && a.block.size() >= kAssocBlockSize) {
        data = std::min<size_t>(file.size() - kAssocIndexSize, kAssocDataMax);
        std::memcpy(a.block.data(), file.data() + kAssocIndexSize, data);
    }
    // A short file or a missing block needs no test of its own above: the counts passed on make
    // this call return -1.
    return assoc_take_loaded(a, static_cast<uint32_t>(index), static_cast<uint32_t>(data));
}

namespace {

// The entries of character n as byte offsets, clipped to the data read; false when
// there are none or the start table is out of order there.
bool entry_range(const AssocDictionary& a, int n, uint32_t& begin, uint32_t& end) {
    if (a.unavailable || n < 0 || n >= kLevel1Count) return false;
    begin = 2u * a.start(static_cast<uint32_t>(n));
    end = 2u * a.start(static_cast<uint32_t>(n) + 1);
    // Only the end is clipped. Starts 10 and 13 give bytes 20 to 26, or 20 to 24 when 24 bytes
    // were read; a begin past the data fails the comparison below.
    end = std::min(end, a.data_length);
    return begin < end;
}

}  // namespace

const uint8_t* find_words(const AssocDictionary& a, uint8_t first, uint8_t second,
                          size_t& byte_length) {
    uint32_t begin = 0, end = 0;
    if (!entry_range(a, level1_number(first, second), begin, end)) return nullptr;
    byte_length = end - begin;
    // The pointer goes straight into the block, so the next edit that shifts the data makes it
    // stale.
    return a.block.data() + begin;
}

bool assoc_word_from_run(std::span<const uint8_t> run, AssocWord& word) {
    word = AssocWord{};
    if (run.size() < 2) return false;
    word.key_first = static_cast<uint8_t>(run[0] | 0x80);
    word.key_second = static_cast<uint8_t>(run[1] | 0x80);
    size_t n = 0;
    while (n < kAssocRestMax && 2 + n < run.size() && run[2 + n] > 0xA0) {
        word.rest[n] = static_cast<uint8_t>(run[2 + n] & 0x7F);
        ++n;
    }
    // An odd count means half a character at the end, which is dropped: 5 bytes become 4.
    n &= ~size_t{1};
    word.rest_length = n;
    // Bit 7 survives only on the first byte of a longer rest. The run D6D0 BBAA gives 3B 2A; D6D0
    // BBAA C8CB gives BB 2A 48 4B.
    if (n > 2) word.rest[0] |= 0x80;
    return n > 0 && level1_number(word.key_first, word.key_second) >= 0;
}

AssocEdit maintain_association_word(AssocDictionary& a, int direction, uint8_t key_first,
                                    uint8_t key_second, std::span<const uint8_t> rest) {
    const int n = level1_number(key_first, key_second);
    if (a.unavailable || n < 0 || rest.size() < 2 || rest.size() % 2 != 0 ||
        (direction != 1 && direction != -1)) {
        return AssocEdit::unavailable;
    }
    // The key's entries; an empty or inconsistent range is an empty list at its start.
    uint32_t begin = 2u * a.start(static_cast<uint32_t>(n));
    uint32_t end = 2u * a.start(static_cast<uint32_t>(n) + 1);
    // This has to precede the clamp, which needs begin to be no greater than data_length.
    if (begin > a.data_length) return AssocEdit::unavailable;
    end = std::clamp(end, begin, a.data_length);
    const uint8_t* data = a.block.data();
    const uint32_t e = static_cast<uint32_t>(rest.size());

    // Look for the word at even offsets: a two-character word only among the
    // unmarked front; a longer one only as a whole word.
    int64_t found = -1;
    uint32_t first_marked = end;
    for (uint32_t p = begin; p < end; p += 2) {
        if (first_marked == end && (data[p] & 0x80)) first_marked = p;
        if (p + e > end || std::memcmp(data + p, rest.data(), e) != 0) continue;
        if (e == 2) {
            // After the first marked byte, an unmarked pair is the inside of a longer word, not a
            // word of its own.
            if (first_marked < p || (data[p] & 0x80)) continue;
        } else if (p + e != end && !(data[p + e] & 0x80)) {
            continue;
        }
        found = p;
        break;
    }
    // The first marked byte at all, for the insertion point of a longer word.
    for (uint32_t p = begin; p < end && first_marked == end; p += 2) {
        if (data[p] & 0x80) first_marked = p;
    }

    uint8_t* block = a.block.data();
    if (direction > 0) {
        if (found >= 0) return AssocEdit::already_there;
        if (a.data_length + e >= kAssocEditLimit) return AssocEdit::no_room;
        // New words go ahead of the old ones of their kind: a two-character word at the front of
        // the list, a longer one before the first marked entry, or at the end if there is none.
        // This keeps the unmarked entries in front, as the search above requires.
        const uint32_t at = e == 2 ? begin : first_marked;
        std::memmove(block + at + e, block + at, a.data_length - at);
        std::memcpy(block + at, rest.data(), e);
        a.data_length += e;
    } else {
        if (found < 0) return AssocEdit::not_there;
        const uint32_t at = static_cast<uint32_t>(found);
        // The count cannot go below zero, since a match ends within the key's range and that range
        // ends within the data.
        std::memmove(block + at, block + at + e, a.data_length - at - e);
        a.data_length -= e;
    }
    // The key's own start stays; all later ones move by the word's size in two-byte units, so
    // removing 6 bytes subtracts 3. The end word moves too, because loading takes the data length
    // from it.
    const int step = direction * static_cast<int>(e / 2);
    for (uint32_t i = static_cast<uint32_t>(n) + 1; i < kAssocStartCount; ++i) {
        a.set_start(i, static_cast<uint16_t>(a.start(i) + step));
    }
    return AssocEdit::done;
}

bool build_association_dictionary(std::span<const uint8_t, kAssocHeaderSize> header,
                                  std::span<const std::string> words, std::vector<uint8_t>& image,
                                  std::string& error) {
    std::vector<std::vector<size_t>> by_key(kLevel1Count);
    size_t data = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        bool valid = w.size() >= 4 && w.size() % 2 == 0;
        for (size_t k = 0; valid && k < w.size(); k += 2) {
            valid = static_cast<uint8_t>(w[k]) > 0xA0 && static_cast<uint8_t>(w[k + 1]) > 0xA0;
        }
        const int n =
            valid ? level1_number(static_cast<uint8_t>(w[0]), static_cast<uint8_t>(w[1])) : -1;
        // Covers both a malformed word and a first character outside level 1. The word number in
        // the message counts from 0.
        if (n < 0) {
            error = "word " + std::to_string(i) +
                    ": needs two or more GB2312 characters, the first of level 1";
            return false;
        }
        by_key[static_cast<size_t>(n)].push_back(i);
        // The key character is not stored, as its place in the start table implies it; an 8-byte
        // word adds 6 bytes.
        data += w.size() - 2;
    }
    if (data > kAssocDataMax) {
        error = "association data of " + std::to_string(data) + " bytes passes " +
                std::to_string(kAssocDataMax);
        return false;
    }
    // The image is first touched here, so a refused word list leaves the caller's vector as it
    // was.
    image.assign(kAssocIndexSize + data, 0);
    std::memcpy(image.data(), header.data(), kAssocHeaderSize);
    uint8_t* starts = image.data() + kAssocHeaderSize;
    uint8_t* out = image.data() + kAssocIndexSize;
    size_t at = 0;
    for (size_t n = 0; n < static_cast<size_t>(kLevel1Count); ++n) {
        // Written before the character's words are added, so a character without words gets the
        // same start as the next one, which lookups read as an empty range.
        store_u16(starts + 2 * n, static_cast<uint16_t>(at / 2));
        for (int pass = 0; pass < 2; ++pass) {  // two-character words, then longer ones
            for (size_t i : by_key[n]) {
                const std::string& w = words[i];
                const bool longer = w.size() > 4;
                if (longer != (pass == 1)) continue;
                for (size_t k = 2; k < w.size(); ++k) {
                    out[at++] = static_cast<uint8_t>(w[k]) & 0x7F;
                }
                // The position is already past the word, so its first stored byte lies w.size() -
                // 2 back.
                if (longer) out[at - (w.size() - 2)] |= 0x80;
            }
        }
    }
    // The end word closes the range of the last character and gives the total data length in
    // two-byte units.
    store_u16(starts + 2 * (kAssocStartCount - 1), static_cast<uint16_t>(at / 2));
    return true;
}

}  // namespace dict
