// korinpy.dic in the shared dictionary buffer.
#include "runtime/dict/pinyin_dict.h"

#include <algorithm>
#include <cstring>

#include "runtime/dict/byte_io.h"
#include "runtime/dict/syllable_text.h"

namespace dict {

void pinyin_scramble(std::span<uint8_t> image) {
    if (image.size() < kScrambleMinLength) return;
    if (image[kLoadStampOffset] == image[kSaveStampOffset]) return;
    const uint8_t key = static_cast<uint8_t>(image[kScrambleSeedOffset] ^ image[kLoadStampOffset] ^
                                             image[kSaveStampOffset]);
    const size_t end = image.size() - kPlainTailBytes;
    for (size_t i = kPinyinHeaderSize; i < end; ++i) image[i] ^= key;
}

namespace {

// Entry i of the index (i < N, checked by the caller).
struct Entry {
    // Four bytes in the buffer: the key, the final with its tone, then the start as a
    // little-endian word counted in characters.
    uint8_t key;
    uint8_t final_tone;
    uint16_t start;
};

Entry entry_at(const PinyinDictionary& d, uint32_t i) {
    const uint8_t* p = d.index() + kIndexEntrySize * i;
    return {p[0], p[1], load_u16(p + 2)};
}

uint16_t start_at(const PinyinDictionary& d, uint32_t i) {
    return load_u16(d.index() + kIndexEntrySize * i + 2);
}

void set_start(PinyinDictionary& d, uint32_t i, uint16_t v) {
    store_u16(d.index() + kIndexEntrySize * i + 2, v);
}

// The check for at least one entry also keeps real_entries from wrapping below zero.
bool lookups_ready(const PinyinDictionary& d) {
    return d.plain && d.active_table == 0 && !d.pinyin_unavailable && d.entry_count >= 1;
}

// The real entries are 0 to N - 2; the end entry N - 1 bounds the last of them.
uint32_t real_entries(const PinyinDictionary& d) { return d.entry_count - 1; }

// Characters of the entries from first up to but not including after, which lie side by side.
// Starts 10 and 14 give 8 bytes from byte 20 of the character area; equal starts give null and
// length 0.
const uint8_t* run(const PinyinDictionary& d, uint32_t first, uint32_t after, size_t& len) {
    const uint16_t s = start_at(d, first);
    const uint16_t e = start_at(d, after);
    if (e <= s) {
        len = 0;
        return nullptr;
    }
    len = 2u * (e - s);
    return d.characters() + 2u * s;
}

// The layout check of a plain image of length bytes in d.buffer.
bool set_layout(PinyinDictionary& d, uint32_t length) {
    uint16_t n = 0;
    if (!get_u16(d.buffer.first(length), kEntryCountOffset, n) || n == 0) return false;
    const uint32_t chars = kIndexOffset + kIndexEntrySize * n;
    if (chars > length) return false;
    const uint32_t char_count = (length - chars) / 2;
    d.length = length;
    d.entry_count = n;
    d.index_offset = kIndexOffset;
    d.chars_offset = chars;
    d.char_count = char_count;
    uint16_t previous = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint16_t s = start_at(d, i);
        if (s < previous || s > char_count) return false;
        previous = s;
    }
    d.index_ordered = true;
    for (uint32_t i = 1; i + 1 < n && d.index_ordered; ++i) {
        const Entry a = entry_at(d, i - 1), b = entry_at(d, i);
        d.index_ordered = a.key < b.key || (a.key == b.key && a.final_tone <= b.final_tone);
    }
    return true;
}

// The first real entry at or after `from` that is not before (k, f) in the
// order `before` gives, as a walk from `from` finds it. An ordered index is
// searched by halves (every entry before the answer is before (k, f), every
// one after it is not); any other is walked.
template <typename Before>
uint32_t first_not_before(const PinyinDictionary& d, uint32_t from, Before before) {
    uint32_t hi = real_entries(d);
    if (!d.index_ordered) {
        while (from < hi && before(entry_at(d, from))) ++from;
        return from;
    }
    while (from < hi) {
        const uint32_t mid = from + (hi - from) / 2;
        if (before(entry_at(d, mid))) from = mid + 1;
        else hi = mid;
    }
    return from;
}

// The walk of find_syllable: the entry of (k, f), or the first entry after
// where it would be.
uint32_t seek_entry(const PinyinDictionary& d, uint8_t k, uint8_t f) {
    const uint32_t j = first_not_before(d, 0, [k](const Entry& e) { return e.key < k; });
    return first_not_before(d, j,
                            [k, f](const Entry& e) { return e.key == k && e.final_tone < f; });
}

}  // namespace

int pinyin_take_loaded(PinyinDictionary& d, uint32_t length_read, uint32_t ticks) {
    // Cleared first, so that a failed load leaves lookups, edits and saving switched off.
    d.plain = false;
    d.entry_count = 0;
    d.use_counts = {};
    if (d.buffer.size() < kSharedBufferSize) return -1;
    const uint32_t length = std::min(length_read, kSharedBufferSize);
    d.length = length;
    if (length < kIndexOffset) return -1;
    std::span<uint8_t> image = d.buffer.first(length);
    if (image[kLoadStampOffset] != image[kSaveStampOffset]) {
        pinyin_scramble(image);
        // Must follow the unscrambling, which still needs the old stamp for its key. From here on
        // the plain flag, not the pair of stamps, tells the state of the buffer.
        image[kLoadStampOffset] = static_cast<uint8_t>(ticks & 0xFF);
    }
    if (!set_layout(d, length)) {
        d.entry_count = 0;
        return -1;
    }
    d.use_counts = d.buffer.subspan(kUseCountOffset, kUseCountBytes);
    d.active_table = 0;
    d.plain = true;
    return 0;
}

// Returns a view of the buffer itself, so it has to be written out before the buffer is used for
// something else. Counts that were set aside must be restored before this call: the image is taken
// from the buffer, and pinyin_restore_counts does nothing once plain is false.
std::span<const uint8_t> pinyin_prepare_save(PinyinDictionary& d, uint32_t ticks) {
    if (d.pinyin_unavailable || d.active_table != 0 || !d.plain) return {};
    std::span<uint8_t> image = d.buffer.first(d.length);
    uint8_t stamp = static_cast<uint8_t>(ticks & 0xFF);
    // With equal stamps pinyin_scramble would do nothing and the next load would take the image as
    // plain, so a tie is moved on by the step.
    if (stamp == image[kLoadStampOffset]) stamp = static_cast<uint8_t>(stamp + kSaveStampStep);
    image[kSaveStampOffset] = stamp;
    pinyin_scramble(image);
    // The buffer now holds scrambled bytes; lookups fail and a second save returns an empty span
    // until the dictionary is loaded again.
    d.plain = false;
    return image;
}

// Moves the counts into the caller's block, which must stay alive as long as use_counts points
// there. With a short block or no counts, use_counts becomes empty, so count_use returns -1 and
// sort_by_use leaves lists in their order.
void pinyin_set_counts_aside(PinyinDictionary& d, std::span<uint8_t> block) {
    if (block.size() < kUseCountBytes || d.use_counts.size() < kUseCountBytes) {
        d.use_counts = {};
        return;
    }
    std::memmove(block.data(), d.use_counts.data(), kUseCountBytes);
    d.use_counts = block.first(kUseCountBytes);
}

void pinyin_restore_counts(PinyinDictionary& d, std::span<const uint8_t> block) {
    if (!d.plain || block.size() < kUseCountBytes) return;
    std::memmove(d.buffer.data() + kUseCountOffset, block.data(), kUseCountBytes);
    d.use_counts = d.buffer.subspan(kUseCountOffset, kUseCountBytes);
}

// Returns the number of bytes walked, always even, or -1 without counts. A character outside level
// 1 is passed over but still included in that number, and an odd last byte is ignored.
int count_use(PinyinDictionary& d, const uint8_t* text, size_t byte_length) {
    if (d.use_counts.size() < kUseCountBytes) return -1;
    uint8_t* counts = d.use_counts.data();
    size_t i = 0;
    for (; i + 1 < byte_length; i += 2) {
        const int n = level1_number(text[i], text[i + 1]);
        if (n < 0) continue;
        uint8_t* slot = counts + 2 * n;
        // One use adds 11 in all, 10 here and 1 when stored, so a fresh count goes from 0 to 11.
        uint32_t value = load_u16(slot) + 10u;
        if (value >= 65500) {
            store_u16(slot, static_cast<uint16_t>(value + 1));
            // Halving the whole table keeps the characters in proportion and makes room below 16
            // bits: a count of 65495 is stored as 65506 and becomes 32753.
            for (int k = 0; k < kLevel1Count; ++k) {
                uint8_t* c = counts + 2 * k;
                store_u16(c, static_cast<uint16_t>(load_u16(c) >> 1));
            }
        } else {
            store_u16(slot, static_cast<uint16_t>(value + 1));
        }
    }
    return static_cast<int>(i);
}

namespace {

// The quicksort of the candidate lists. It moves weights and characters together
// through a hole; its handling of equal weights decides the order users see, so it
// stays exactly this algorithm.
struct UseSorter {
    // Weight w[i] belongs to the two bytes at c[2 * i]; both arrays have to move in step.
    uint16_t* w;
    uint8_t* c;

    void move(size_t to, size_t from) {
        w[to] = w[from];
        c[2 * to] = c[2 * from];
        c[2 * to + 1] = c[2 * from + 1];
    }

    // Puts the weight at lo into its final place, higher ones before it and lower ones after. Its
    // value is held aside, so lo starts as the hole that the two scans fill in turn. Weights 5, 9,
    // 2: the right scan passes 2 and moves 9 into the hole, the left scan then meets hi at 1, and
    // 5 lands there, giving 9, 5, 2. Both scans pass over weights equal to the pivot.
    size_t partition(size_t lo, size_t hi) {
        const uint16_t pivot_w = w[lo];
        const uint8_t pivot_c0 = c[2 * lo];
        const uint8_t pivot_c1 = c[2 * lo + 1];
        while (hi != lo) {
            while (hi > lo && w[hi] <= pivot_w) --hi;
            if (hi != lo) move(lo, hi);
            while (lo < hi && w[lo] >= pivot_w) ++lo;
            if (lo != hi) move(hi, lo);
        }
        w[lo] = pivot_w;
        c[2 * lo] = pivot_c0;
        c[2 * lo + 1] = pivot_c1;
        return lo;
    }

    // True when the weights from lo to hi never rise. The partition of such a
    // run finds every weight at or below the first and moves nothing, and so
    // does every partition of the rest: the sort leaves it as it is, and
    // stopping at once gives the same order without the quadratic walk.
    bool settled(size_t lo, size_t hi) const {
        for (size_t i = lo; i < hi; ++i)
            if (w[i + 1] > w[i]) return false;
        return true;
    }

    // Recurses into the smaller side only, so the depth stays logarithmic; the
    // result is the same as sorting both sides recursively.
    void sort(size_t lo, size_t hi) {
        while (lo < hi && !settled(lo, hi)) {
            const size_t p = partition(lo, hi);
            if (p - lo < hi - p) {
                // The test keeps p - 1 from wrapping around when p is 0.
                if (p > lo) sort(lo, p - 1);
                lo = p + 1;
            } else {
                // When p equals hi this side is empty; the call then gets lo above hi and returns
                // at once.
                sort(p + 1, hi);
                if (p == lo) return;
                hi = p - 1;
            }
        }
    }
};

void weigh(const PinyinDictionary& d, const uint8_t* chars, size_t count, uint16_t* weights) {
    const uint8_t* counts = d.use_counts.data();
    for (size_t i = 0; i < count; ++i) {
        const int n = level1_number(chars[2 * i], chars[2 * i + 1]);
        // A character outside level 1 has no count and weighs 0, so it sorts behind those that
        // have been used.
        weights[i] = n < 0 ? 0 : load_u16(counts + 2 * n);
    }
}

// What picks a list's slots in the memo: its length and its first and last
// eight bytes (a list is at least two characters long), mixed. Lists that
// share them share slots; the whole list is compared before a slot is taken.
uint64_t list_hash(const uint8_t* bytes, size_t length) {
    uint64_t head = 0, tail = 0;
    std::memcpy(&head, bytes, std::min<size_t>(length, 8));
    if (length > 8) std::memcpy(&tail, bytes + length - 8, 8);
    const uint64_t h = (head * 0x9E3779B97F4A7C15u) ^ (tail * 0xC2B2AE3D27D4EB4Fu) ^ length;
    return h ^ (h >> 29);
}

// Do the weights `now` of a sorted list compare among themselves as the
// weights `kept` it was sorted by (which never rise)? Then every comparison
// the sort makes comes out as it did, and so does its order. Neighbours
// suffice: they are a chain.
bool same_order(const uint16_t* kept, const uint16_t* now, size_t count) {
    for (size_t k = 0; k + 1 < count; ++k) {
        if ((kept[k] == kept[k + 1]) != (now[k] == now[k + 1]) || now[k] < now[k + 1]) return false;
    }
    return true;
}

// Sorts the first count characters of chars by use, through the memo of
// lists sorted before.
void sort_weighed(PinyinDictionary& d, uint8_t* chars, size_t count) {
    SortMemo& memo = *d.sort_memo;
    const size_t bytes = 2 * count;
    if (!memo.counts_taken ||
        std::memcmp(memo.counts.data(), d.use_counts.data(), kUseCountBytes) != 0) {
        std::memcpy(memo.counts.data(), d.use_counts.data(), kUseCountBytes);
        memo.counts_taken = true;
        for (SortMemo::Slot& slot : memo.slots) slot.checked = false;
    }
    ++memo.clock;
    const uint64_t hash = list_hash(chars, bytes);
    SortMemo::Slot* const set = memo.slots.data() + (hash % SortMemo::kSets) * SortMemo::kWays;
    SortMemo::Slot* oldest = set;
    for (SortMemo::Slot* slot = set; slot < set + SortMemo::kWays; ++slot) {
        if (slot->last_used < oldest->last_used) oldest = slot;
        if (slot->count != count || slot->hash != hash ||
            std::memcmp(slot->input.data(), chars, bytes) != 0)
            continue;
        if (!slot->checked) {
            weigh(d, slot->output.data(), count, d.weights.data());
            if (!same_order(slot->weights.data(), d.weights.data(), count)) {
                // The same characters now compare otherwise: sort them afresh.
                oldest = slot;
                break;
            }
            std::copy(d.weights.begin(), d.weights.begin() + static_cast<std::ptrdiff_t>(count),
                      slot->weights.begin());
            slot->checked = true;
        }
        std::memcpy(chars, slot->output.data(), bytes);
        slot->last_used = memo.clock;
        return;
    }
    SortMemo::Slot& slot = *oldest;
    slot.input.assign(chars, chars + bytes);
    weigh(d, chars, count, d.weights.data());
    UseSorter{d.weights.data(), chars}.sort(0, count - 1);
    slot.output.assign(chars, chars + bytes);
    // The sort moved the weights with their characters.
    slot.weights.assign(d.weights.begin(), d.weights.begin() + static_cast<std::ptrdiff_t>(count));
    slot.count = static_cast<uint16_t>(count);
    slot.hash = hash;
    slot.checked = true;
    slot.last_used = memo.clock;
}

}  // namespace

// Callers must read the returned span, not the list they passed. With in_place false it normally
// lies in d.copy_area, where the next such call overwrites it, and it may be shorter than the
// list; without counts or with fewer than 3 bytes it is the list itself.
std::span<uint8_t> sort_by_use(PinyinDictionary& d, uint8_t* list, size_t byte_length,
                               bool in_place) {
    std::span<uint8_t> result(list, byte_length);
    if (d.use_counts.size() < kUseCountBytes || byte_length < 3) return result;
    if (!in_place) {
        const size_t n = std::min(byte_length, kSortCopyBytes);
        std::memmove(d.copy_area.data(), list, n);
        result = std::span<uint8_t>(d.copy_area.data(), n);
    }
    // Characters beyond this limit are left unsorted behind the sorted ones.
    const size_t count = std::min(result.size() / 2, kSortWeightCount);
    if (count > 1) sort_weighed(d, result.data(), count);
    return result;
}

const uint8_t* find_syllable(const PinyinDictionary& d, int initial, int final_tone,
                             size_t& byte_length) {
    byte_length = 0;
    if (!lookups_ready(d) || initial < 0 || initial > 0x7F || final_tone < 0 || final_tone > 0xFF) {
        return nullptr;
    }
    const uint8_t k = key_byte(initial);
    const uint8_t f = static_cast<uint8_t>(final_tone);
    const uint32_t i = seek_entry(d, k, f);
    if (i >= real_entries(d)) return nullptr;
    const Entry e = entry_at(d, i);
    if (e.key != k || e.final_tone != f) return nullptr;
    return run(d, i, i + 1, byte_length);
}

const uint8_t* find_initial_group(const PinyinDictionary& d, int initial, int fin,
                                  size_t& byte_length) {
    byte_length = 0;
    if (!lookups_ready(d) || initial < 0 || initial > 0x7F) return nullptr;
    const uint8_t k = key_byte(initial);
    uint32_t i = first_not_before(d, 0, [k](const Entry& e) { return e.key < k; });
    if (fin >= 0) {
        i = first_not_before(
            d, i, [k, fin](const Entry& e) { return e.key == k && final_of(e.final_tone) < fin; });
    }
    const uint32_t j = first_not_before(d, i, [k, fin](const Entry& e) {
        return e.key == k && (fin < 0 || final_of(e.final_tone) == fin);
    });
    if (j == i) return nullptr;
    return run(d, i, j, byte_length);
}

// Spellings are joined without a separator in index order, and the return value is their length
// without the closing zero. The two bytes are compared as given, so they must come in stored form,
// bit 7 clear.
size_t list_readings(const PinyinDictionary& d, uint8_t first, uint8_t second, bool zhuyin,
                     std::span<char> out) {
    if (out.empty()) return 0;
    size_t length = 0;
    out[0] = '\0';
    if (!lookups_ready(d)) return 0;
    const uint8_t* chars = d.characters();
    const uint32_t last = real_entries(d);
    for (uint32_t i = 0; i < last; ++i) {
        const Entry e = entry_at(d, i);
        const uint16_t end = start_at(d, i + 1);
        for (uint32_t c = e.start; c < end; ++c) {
            if (chars[2 * c] != first || chars[2 * c + 1] != second) continue;
            const Spelling s =
                zhuyin ? spell_zhuyin(e.key, e.final_tone) : spell_pinyin(e.key, e.final_tone);
            // Keeps a byte for the closing zero: with 8 bytes of room and 5 used, a spelling of 2
            // fits and one of 3 does not. A spelling that does not fit is skipped whole, and a
            // shorter one after it may still be added.
            if (length + s.length < out.size()) {
                std::memcpy(out.data() + length, s.bytes.data(), s.length);
                length += s.length;
                out[length] = '\0';
            }
            break;
        }
    }
    return length;
}

namespace {

// Opens a gap of count bytes at offset, moving everything up to L; false when the
// buffer has no room.
bool open_gap(PinyinDictionary& d, uint32_t offset, uint32_t count) {
    if (d.length + count > kSharedBufferSize || d.length + count > d.buffer.size()) return false;
    uint8_t* b = d.buffer.data();
    std::memmove(b + offset + count, b + offset, d.length - offset);
    d.length += count;
    return true;
}

// The bytes after the gap slide down before the length shrinks, since the size of the move is
// worked out from the old length.
void close_gap(PinyinDictionary& d, uint32_t offset, uint32_t count) {
    uint8_t* b = d.buffer.data();
    std::memmove(b + offset, b + offset + count, d.length - offset - count);
    d.length -= count;
}

bool entry_matches(const PinyinDictionary& d, uint32_t j, uint8_t k, uint8_t f) {
    // The walk can stop at the end entry, which is no syllable and must not match.
    if (j >= real_entries(d)) return false;
    const Entry e = entry_at(d, j);
    return e.key == k && e.final_tone == f;
}

// Returns the position counted from the start of the whole character area, not from the entry, or
// -1.
int find_in_entry(const PinyinDictionary& d, uint32_t j, uint8_t first, uint8_t second) {
    const uint8_t* chars = d.characters();
    const uint16_t end = start_at(d, j + 1);
    for (uint32_t c = start_at(d, j); c < end; ++c) {
        if (chars[2 * c] == first && chars[2 * c + 1] == second) return static_cast<int>(c);
    }
    return -1;
}

bool editable(const PinyinDictionary& d) {
    return lookups_ready(d) && d.buffer.size() >= kSharedBufferSize;
}

}  // namespace

EditResult pinyin_add_character(PinyinDictionary& d, uint8_t key, uint8_t final_tone, uint8_t first,
                                uint8_t second) {
    if (!editable(d)) return EditResult::unavailable;
    first &= 0x7F;
    second &= 0x7F;
    const uint32_t j = seek_entry(d, key, final_tone);
    if (entry_matches(d, j, key, final_tone)) {
        if (find_in_entry(d, j, first, second) >= 0) return EditResult::already_there;
        const uint16_t at = start_at(d, j + 1);
        if (!open_gap(d, d.chars_offset + 2u * at, 2)) return EditResult::no_room;
    } else {
        // A new syllable: its entry at j, with the start of the entry it displaces,
        // and its one character there.
        if (d.length + kIndexEntrySize + 2 > kSharedBufferSize || d.entry_count >= 0xFFFF) {
            return EditResult::no_room;
        }
        const uint16_t at = start_at(d, j);
        open_gap(d, d.index_offset + kIndexEntrySize * j, kIndexEntrySize);
        uint8_t* e = d.index() + kIndexEntrySize * j;
        e[0] = key;
        e[1] = final_tone;
        store_u16(e + 2, at);
        d.entry_count += 1;
        d.chars_offset += kIndexEntrySize;
        store_u16(d.buffer.data() + kEntryCountOffset, static_cast<uint16_t>(d.entry_count));
        open_gap(d, d.chars_offset + 2u * at, 2);
    }
    uint8_t* c = d.characters() + 2u * start_at(d, j + 1);
    c[0] = first;
    c[1] = second;
    for (uint32_t i = j + 1; i < d.entry_count; ++i) {
        set_start(d, i, static_cast<uint16_t>(start_at(d, i) + 1));
    }
    d.char_count += 1;
    return EditResult::done;
}

// Takes out the character but leaves its index entry, even when that becomes empty. Lookups then
// return null for the syllable, and a later addition finds the entry again.
EditResult pinyin_remove_character(PinyinDictionary& d, uint8_t key, uint8_t final_tone,
                                   uint8_t first, uint8_t second) {
    if (!editable(d)) return EditResult::unavailable;
    first &= 0x7F;
    second &= 0x7F;
    const uint32_t j = seek_entry(d, key, final_tone);
    if (!entry_matches(d, j, key, final_tone)) return EditResult::not_there;
    const int at = find_in_entry(d, j, first, second);
    if (at < 0) return EditResult::not_there;
    close_gap(d, d.chars_offset + 2u * static_cast<uint32_t>(at), 2);
    for (uint32_t i = j + 1; i < d.entry_count; ++i) {
        set_start(d, i, static_cast<uint16_t>(start_at(d, i) - 1));
    }
    d.char_count -= 1;
    return EditResult::done;
}

// Writes nothing to image until the input has passed its checks, so a false result leaves the
// caller's image as it was.
bool build_pinyin_dictionary(std::span<const uint8_t, kPinyinHeaderSize> header,
                             std::span<const uint16_t> use_counts,
                             std::span<const PinyinEntry> entries, std::vector<uint8_t>& image,
                             std::string& error) {
    if (use_counts.size() != static_cast<size_t>(kLevel1Count)) {
        error = "use counts: need 3755 words";
        return false;
    }
    size_t chars = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const PinyinEntry& e = entries[i];
        if (e.key < 0x80 || e.key >= 0x80 + kInitialCount || e.final_tone == 0 ||
            final_of(e.final_tone) >= kFinalCount) {
            error = "entry " + std::to_string(i) + ": no valid syllable";
            return false;
        }
        if (i > 0) {
            const PinyinEntry& p = entries[i - 1];
            // Strictly rising order is what the index walks rely on; a repeated syllable would
            // hide its second entry from find_syllable.
            if (p.key > e.key || (p.key == e.key && p.final_tone >= e.final_tone)) {
                error = "entry " + std::to_string(i) + ": out of order or repeated";
                return false;
            }
        }
        if (e.characters.size() % 2 != 0) {
            error = "entry " + std::to_string(i) + ": odd character bytes";
            return false;
        }
        for (char c : e.characters) {
            if (static_cast<uint8_t>(c) & 0x80) {
                error = "entry " + std::to_string(i) + ": characters not in stored form";
                return false;
            }
        }
        chars += e.characters.size() / 2;
    }
    // One more than the syllables, for the end entry.
    const size_t n = entries.size() + 1;
    const size_t total = kIndexOffset + kIndexEntrySize * n + 2 * chars;
    if (total > kSharedBufferSize || chars > 0xFFFF) {
        error = "dictionary of " + std::to_string(total) + " bytes does not fit " +
                std::to_string(kSharedBufferSize);
        return false;
    }
    image.assign(total, 0);
    std::memcpy(image.data(), header.data(), kPinyinHeaderSize);
    // Equal stamps make pinyin_take_loaded read the image without unscrambling.
    image[kSaveStampOffset] = image[kLoadStampOffset];  // plain
    for (size_t i = 0; i < use_counts.size(); ++i) {
        store_u16(image.data() + kUseCountOffset + 2 * i, use_counts[i]);
    }
    store_u16(image.data() + kEntryCountOffset, static_cast<uint16_t>(n));
    uint8_t* index = image.data() + kIndexOffset;
    uint8_t* area = index + kIndexEntrySize * n;
    size_t at = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        index[4 * i] = entries[i].key;
        index[4 * i + 1] = entries[i].final_tone;
        store_u16(index + 4 * i + 2, static_cast<uint16_t>(at));
        std::memcpy(area + 2 * at, entries[i].characters.data(), entries[i].characters.size());
        at += entries[i].characters.size() / 2;
    }
    index[4 * entries.size()] = kEndKey;
    // The end entry's start is the total number of characters: entries of 3 and 2 characters get
    // starts 0 and 3, and the end entry gets 5.
    store_u16(index + 4 * entries.size() + 2, static_cast<uint16_t>(at));
    return true;
}

}  // namespace dict
