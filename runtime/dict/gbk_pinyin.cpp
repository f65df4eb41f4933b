/*
 * Reads, searches, reorders and writes a table of two-byte characters grouped by syllable. The
 * loader checks the whole file before keeping a copy, so lookups and moves can walk the table
 * without bounds checks of their own. Both find a syllable's characters by adding up the counts
 * before it, as no offsets are stored. The writer sorts its input, lays out the same format and
 * runs the loader over the result.
 */
#include "runtime/dict/gbk_pinyin.h"

#include <algorithm>
#include <cstring>

#include "runtime/dict/byte_io.h"
#include "runtime/dict/syllable_text.h"

namespace dict {

namespace {

constexpr char magic[8] = {'H', 'X', 'P', 'Y', 'G', 'B', 'K', 0x1A};
constexpr size_t syllable_bytes = 4;

// Refuses the whole square where both bytes are A1h or above: E9h 46h passes, B0h A1h does not.
bool gbk_outside_gb2312(uint8_t lead, uint8_t trail) {
    const bool lead_ok = lead >= 0x81 && lead <= 0xFE;
    const bool trail_ok = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFE);
    return lead_ok && trail_ok && !(lead >= 0xA1 && trail >= 0xA1);
}

}  // namespace

int gbk_pinyin_load(GbkPinyin& g, std::span<const uint8_t> file) {
    // Resetting first means a refused file leaves nothing available; file must therefore not view
    // g.image, which is released here.
    g = GbkPinyin{};
    uint16_t count = 0;
    if (file.size() < kGbkPinyinHeaderSize || std::memcmp(file.data(), magic, 8) != 0 ||
        !get_u16(file, 8, count)) {
        return -1;
    }
    const size_t table_end = kGbkPinyinHeaderSize + syllable_bytes * count;
    if (table_end > file.size()) return -1;
    size_t codes = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = file.data() + kGbkPinyinHeaderSize + syllable_bytes * i;
        if (e[0] < 0x80 || e[0] >= 0x80 + kInitialCount || e[1] >= kFinalCount) return -1;
        if (i > 0) {
            const uint8_t* p = e - syllable_bytes;
            // Equal pairs fail too, so a syllable can occur only once.
            if (p[0] > e[0] || (p[0] == e[0] && p[1] >= e[1])) return -1;
        }
        codes += load_u16(e + 2);
    }
    // The counts must account for every remaining byte, which also keeps the pair loop below from
    // reading past the end.
    if (file.size() - table_end != 2 * codes) return -1;
    for (size_t k = table_end; k < file.size(); k += 2)
        if (!gbk_outside_gb2312(file[k], file[k + 1])) return -1;
    g.image.assign(file.begin(), file.end());
    g.syllables = count;
    g.codes_offset = table_end;
    g.available = true;
    return 0;
}

std::span<const uint8_t> gbk_characters(const GbkPinyin& g, uint8_t key, int fin) {
    if (!g.available || fin < 0) return {};
    size_t at = g.codes_offset;
    for (size_t i = 0; i < g.syllables; ++i) {
        const uint8_t* e = g.image.data() + kGbkPinyinHeaderSize + syllable_bytes * i;
        const size_t n = 2u * load_u16(e + 2);
        // The span points into g.image: a later move reorders the bytes under it, and a reload
        // invalidates it.
        if (e[0] == key && e[1] == fin) return {g.image.data() + at, n};
        at += n;
    }
    return {};
}

bool gbk_move_forward(GbkPinyin& g, uint8_t lead, uint8_t trail) {
    if (!g.available) return false;
    bool found = false;
    size_t at = g.codes_offset;
    for (size_t i = 0; i < g.syllables; ++i) {
        const uint8_t* e = g.image.data() + kGbkPinyinHeaderSize + syllable_bytes * i;
        const size_t n = 2u * load_u16(e + 2);
        uint8_t* codes = g.image.data() + at;
        for (size_t k = 0; k < n; k += 2) {
            if (codes[k] != lead || codes[k + 1] != trail) continue;
            found = true;
            if (k > 0) {
                // The characters passed over keep their order: A B C with C picked (k = 4) becomes
                // C A B.
                std::rotate(codes, codes + k, codes + k + 2);
                g.changed = true;
            }
            // Ends this syllable only; the character may also stand under others.
            break;
        }
        at += n;
    }
    return found;
}

bool build_gbk_pinyin(std::vector<GbkSyllable> syllables, std::vector<uint8_t>& image,
                      std::string& error) {
    std::sort(syllables.begin(), syllables.end(), [](const GbkSyllable& a, const GbkSyllable& b) {
        return a.key != b.key ? a.key < b.key : a.fin < b.fin;
    });
    if (syllables.size() > 0xFFFF) {
        error = "too many syllables";
        return false;
    }
    image.assign(magic, magic + 8);
    image.resize(kGbkPinyinHeaderSize + syllable_bytes * syllables.size());
    store_u16(image.data() + 8, static_cast<uint16_t>(syllables.size()));
    for (size_t i = 0; i < syllables.size(); ++i) {
        const GbkSyllable& s = syllables[i];
        if (s.codes.size() % 2 != 0 || s.codes.size() / 2 > 0xFFFF) {
            // i is the position after sorting, not the caller's.
            error = "syllable " + std::to_string(i) + ": bad characters";
            return false;
        }
        uint8_t* e = image.data() + kGbkPinyinHeaderSize + syllable_bytes * i;
        e[0] = s.key;
        e[1] = s.fin;
        store_u16(e + 2, static_cast<uint16_t>(s.codes.size() / 2));
    }
    for (const GbkSyllable& s : syllables)
        image.insert(image.end(), s.codes.begin(), s.codes.end());
    GbkPinyin check;
    // Catches what the loop above lets through, such as a key or final out of range; image stays
    // filled on failure.
    if (gbk_pinyin_load(check, image) != 0) {
        error = "the syllables do not make a well-formed file (a repeat, or a GB2312 code?)";
        return false;
    }
    return true;
}

}  // namespace dict
