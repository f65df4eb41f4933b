/*
 * Turns an ordered word file into a lookup by GB2312 bytes that yields a word's weight and
 * readings, and writes such files. Loading copies the bytes and checks each record before it marks
 * the table available, so the search can index the image without further bounds checks. It also
 * notes where each record starts and which comes first for each leading character, which narrows
 * the binary search. The writer sorts with the comparison the loader tests with, then loads its
 * own image as a last check.
 */
#include "runtime/dict/word_facts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/dict/byte_io.h"
#include "runtime/dict/syllable_text.h"

namespace dict {

namespace {

constexpr char magic[8] = {'H', 'X', 'W', 'O', 'R', 'D', 'S', 0x1A};
constexpr size_t first_slots = 94 * 94;

// Maps a character to 0 to 8835, with bit 7 set or not: B0h A1h is row 15, column 0, so slot 1410.
// Bytes outside the square give -1.
int slot_of(uint8_t first, uint8_t second) {
    const int row = (first | 0x80) - 0xA1;
    const int column = (second | 0x80) - 0xA1;
    if (row < 0 || row >= 94 || column < 0 || column >= 94) return -1;
    return row * 94 + column;
}

// The characters of the record at offset (checked at load).
std::span<const uint8_t> text_of(const WordFacts& f, uint32_t offset) {
    return {f.image.data() + offset + 3, 2u * f.image[offset]};
}

// Compares a record's characters with a word given with bit 7 set.
int compare(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    const size_t n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0) return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace

int word_facts_load(WordFacts& f, std::span<const uint8_t> file) {
    f = WordFacts{};
    uint32_t count = 0;
    // The smallest record is 5 bytes, a 3-byte head and one character, so a count above size / 5
    // cannot be true and is refused before it sizes the reserve.
    if (file.size() < kWordFactsHeaderSize || std::memcmp(file.data(), magic, 8) != 0 ||
        !get_u32(file, 8, count) || count > file.size() / 5) {
        return -1;
    }
    f.image.assign(file.begin(), file.end());
    f.records.reserve(count);
    // Here count means no record yet. The extra last slot keeps it, so the slot after a
    // character's own can serve as the end of its records.
    f.by_first.assign(first_slots + 1, count);
    size_t at = kWordFactsHeaderSize;
    std::span<const uint8_t> previous;
    int previous_slot = -1;
    for (uint32_t i = 0; i < count; ++i) {
        // Each record is checked to fit before at moves past it, so this subtraction cannot wrap.
        if (file.size() - at < 3) return f = WordFacts{}, -1;
        const size_t n = file[at];
        const size_t r = file[at + 2];
        if (n < 1 || n > kWordFactsMaxChars || r > kWordFactsMaxReadings)
            return f = WordFacts{}, -1;
        const size_t size = 3 + 2 * n + 2 * n * r;
        if (file.size() - at < size) return f = WordFacts{}, -1;
        const std::span<const uint8_t> text = file.subspan(at + 3, 2 * n);
        // slot_of sets bit 7 itself, so the raw bytes are tested as well; text stored without the
        // bit would never equal a search key.
        for (size_t k = 0; k < text.size(); k += 2) {
            if (slot_of(text[k], text[k + 1]) < 0 || text[k] < 0xA1 || text[k + 1] < 0xA1)
                return f = WordFacts{}, -1;
        }
        for (size_t k = 0; k < 2 * n * r; k += 2) {
            const uint8_t key = file[at + 3 + 2 * n + k];
            const uint8_t fin = file[at + 3 + 2 * n + k + 1];
            if (key < 0x80 || key >= 0x80 + kInitialCount || fin >= kFinalCount)
                return f = WordFacts{}, -1;
        }
        // The binary search relies on strictly ascending order, which also refuses repeats and
        // keeps words with the same first character together.
        if (i > 0 && compare(previous, text) >= 0) return f = WordFacts{}, -1;
        const int slot = slot_of(text[0], text[1]);
        if (slot != previous_slot) {
            f.by_first[static_cast<size_t>(slot)] = i;
            previous_slot = slot;
        }
        f.records.push_back(static_cast<uint32_t>(at));
        previous = text;
        at += size;
    }
    // Slots without records start where the next slot with records does.
    for (size_t s = first_slots; s-- > 0;)
        f.by_first[s] = std::min(f.by_first[s], f.by_first[s + 1]);
    f.available = true;
    return 0;
}

bool find_word_fact(const WordFacts& f, const uint8_t* word, size_t byte_length, WordFact& out) {
    if (!f.available || !word || byte_length < 2 || byte_length % 2 != 0 ||
        byte_length > 2 * kWordFactsMaxChars) {
        return false;
    }
    uint8_t key[2 * kWordFactsMaxChars];
    for (size_t i = 0; i < byte_length; ++i) key[i] = static_cast<uint8_t>(word[i] | 0x80);
    const int slot = slot_of(key[0], key[1]);
    if (slot < 0) return false;
    // A character without words has equal bounds, since its slot was lowered to the next start, so
    // the loop is skipped.
    size_t lo = f.by_first[static_cast<size_t>(slot)];
    size_t hi = f.by_first[static_cast<size_t>(slot) + 1];
    const std::span<const uint8_t> wanted(key, byte_length);
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        const int c = compare(text_of(f, f.records[mid]), wanted);
        if (c == 0) {
            const uint8_t* p = f.image.data() + f.records[mid];
            out.chars = p[0];
            out.weight = p[1];
            out.readings = p[2];
            // Points into the image, so it holds only until f is reloaded or destroyed.
            out.syllables = p + 3 + 2 * p[0];
            return true;
        }
        if (c < 0) lo = mid + 1;
        else hi = mid;
    }
    return false;
}

bool word_reads(const WordFact& w, size_t k, uint8_t key, int fin) {
    if (w.readings == 0 || !w.syllables || k >= w.chars) return true;
    for (size_t r = 0; r < w.readings; ++r) {
        // Readings lie one after another, each w.chars syllables long: with two characters, the
        // second one's syllable in the second reading is at byte 2 * (1 * 2 + 1) = 6. A negative
        // fin accepts any final.
        const uint8_t* s = w.syllables + 2 * (r * w.chars + k);
        if (s[0] == key && (fin < 0 || s[1] == fin)) return true;
    }
    return false;
}

// Counts of 1 and 3 give 12 and 24. A tiny positive count still gets 1, apart from the 0 of an
// unknown word, and the negated test sends NaN to 0 too.
uint8_t weight_class(double count) {
    if (!(count > 0)) return 0;
    const double w = std::round(kWeightStepsPerDoubling * std::log2(count + 1));
    return static_cast<uint8_t>(std::clamp(w, 1.0, 255.0));
}

bool build_word_facts(std::vector<WordFactEntry> entries, std::vector<uint8_t>& image,
                      std::string& error) {
    std::sort(entries.begin(), entries.end(), [](const WordFactEntry& a, const WordFactEntry& b) {
        return compare({reinterpret_cast<const uint8_t*>(a.gb.data()), a.gb.size()},
                       {reinterpret_cast<const uint8_t*>(b.gb.data()), b.gb.size()}) < 0;
    });
    image.assign(magic, magic + 8);
    image.resize(kWordFactsHeaderSize);
    store_u32(image.data() + 8, static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const WordFactEntry& e = entries[i];
        const size_t n = e.gb.size() / 2;
        if (e.gb.size() % 2 != 0 || n < 1 || n > kWordFactsMaxChars ||
            e.readings.size() > kWordFactsMaxReadings) {
            error = "word " + std::to_string(i) + ": bad length or too many readings";
            return false;
        }
        // Sorting has put equal words side by side, so comparing neighbours finds repeats. The
        // number in the message is the place after sorting.
        if (i > 0 && entries[i - 1].gb == e.gb) {
            error = "word " + std::to_string(i) + ": repeated";
            return false;
        }
        image.push_back(static_cast<uint8_t>(n));
        image.push_back(e.weight);
        image.push_back(static_cast<uint8_t>(e.readings.size()));
        image.insert(image.end(), e.gb.begin(), e.gb.end());
        for (const std::vector<uint8_t>& r : e.readings) {
            if (r.size() != 2 * n) {
                error = "word " + std::to_string(i) + ": a reading of another length";
                return false;
            }
            image.insert(image.end(), r.begin(), r.end());
        }
    }
    // Loading the image back applies the checks not made above, on character bytes, key bytes and
    // finals.
    WordFacts check;
    if (word_facts_load(check, image) != 0) {
        error = "the words do not make a well-formed file (a character outside GB2312?)";
        return false;
    }
    return true;
}

}  // namespace dict
