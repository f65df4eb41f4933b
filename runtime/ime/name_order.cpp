/*
 * Orders characters for a name field and builds whole names from syllables. name_place classifies
 * the text before the cursor, and order_list uses that place to bring forward either one surname
 * or the given-name characters. whole_name applies the same tables to several syllables at once.
 * The order of the tables carries the ranking: the first match in a table wins, so re-sorting the
 * data changes the results.
 */
#include "runtime/ime/name_order.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace hx::names {
namespace {

// Bit 7 is ignored, so a stored character with the bit cleared matches its GB2312 form in the
// tables.
bool same(uint8_t a0, uint8_t a1, uint8_t b0, uint8_t b1) {
    return (a0 & 0x7F) == (b0 & 0x7F) && (a1 & 0x7F) == (b1 & 0x7F);
}

const uint8_t* bytes(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

bool is_single_surname(uint8_t first, uint8_t second) {
    for (size_t i = 0; i < surname_count; ++i) {
        const uint8_t* b = bytes(surname_table[i].name);
        if (same(b[0], b[1], first, second)) return true;
    }
    return false;
}

bool is_compound_surname(const uint8_t* text) {
    for (size_t i = 0; i < compound_surname_count; ++i)
        if (std::memcmp(compound_surname_table[i].name, text, 4) == 0) return true;
    return false;
}

}  // namespace

NamePlace name_place(std::string_view before_cursor) {
    if (before_cursor.empty()) return NamePlace::start;
    const auto* b = bytes(before_cursor.data());
    const size_t n = before_cursor.size();
    // A Chinese name of up to four characters whose start is a surname.
    if (n % 2 != 0 || n > 8) return NamePlace::elsewhere;
    // A byte below 0xA1 means the text is not purely GB2312 characters, so it is no Chinese name.
    for (size_t i = 0; i < n; ++i)
        if (b[i] < 0xA1) return NamePlace::elsewhere;
    // The compound test compares four bytes, so it needs at least two characters before the
    // cursor.
    if (is_single_surname(b[0], b[1]) || (n >= 4 && is_compound_surname(b)))
        return NamePlace::after_surname;
    return NamePlace::elsewhere;
}

const char* commonest_surname(std::string_view syllable) {
    for (size_t i = 0; i < surname_count; ++i)
        if (syllable == surname_table[i].reading) return surname_table[i].name;
    return nullptr;
}

int given_name_rank(uint8_t first, uint8_t second) {
    const uint8_t* g = bytes(given_name_characters);
    const size_t n = std::strlen(given_name_characters);
    for (size_t i = 0; i + 1 < n; i += 2)
        if (same(g[i], g[i + 1], first, second)) return static_cast<int>(i / 2);
    return -1;
}

void order_list(std::span<uint8_t> list, NamePlace place, std::string_view syllable) {
    const size_t count = list.size() / 2;
    if (count < 2 || place == NamePlace::elsewhere) return;
    struct Entry {
        uint8_t b0, b1;
        int rank;  // lower first; the entries of the same rank keep their order
    };
    std::vector<Entry> entries;
    entries.reserve(count);
    const char* surname = place == NamePlace::start ? commonest_surname(syllable) : nullptr;
    // Without a surname for the syllable the list keeps its order.
    if (place == NamePlace::start && surname == nullptr) return;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b0 = list[2 * i], b1 = list[2 * i + 1];
        // Unranked characters get 1048576, which puts them behind the ranked ones; the stable sort
        // keeps their order.
        int rank = 1 << 20;
        // A surname is set only at the start of the name, so the other branch handles the place
        // after a surname.
        if (surname != nullptr) {
            if (same(b0, b1, bytes(surname)[0], bytes(surname)[1])) rank = 0;
        } else if (const int r = given_name_rank(b0, b1); r >= 0) {
            rank = r;
        }
        entries.push_back({b0, b1, rank});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.rank < b.rank; });
    for (size_t i = 0; i < count; ++i) {
        list[2 * i] = entries[i].b0;
        list[2 * i + 1] = entries[i].b1;
    }
}

std::string whole_name(
    std::span<const std::string> syllables,
    const std::function<std::span<const uint8_t>(const std::string&)>& characters_of) {
    if (syllables.size() < 2) return "";
    std::string name;
    size_t next = 1;
    // A compound surname needs a third syllable, so that a given name remains: "ouyang" alone is
    // tried as a single surname plus one character.
    for (size_t i = 0; i < compound_surname_count && syllables.size() >= 3; ++i) {
        const CompoundSurname& c = compound_surname_table[i];
        if (syllables[0] == c.first && syllables[1] == c.second) {
            name = c.name;
            next = 2;
            break;
        }
    }
    if (name.empty()) {
        const char* s = commonest_surname(syllables[0]);
        if (s == nullptr) return "";
        name = s;
    }
    for (size_t k = next; k < syllables.size(); ++k) {
        const std::span<const uint8_t> chars = characters_of(syllables[k]);
        if (chars.size() < 2) return "";
        // The first character stands in when none of the syllable's characters has a rank.
        size_t best = 0;
        int best_rank = -1;
        for (size_t i = 0; i + 1 < chars.size(); i += 2) {
            const int r = given_name_rank(chars[i], chars[i + 1]);
            if (r >= 0 && (best_rank < 0 || r < best_rank)) {
                best_rank = r;
                best = i;
            }
        }
        // The characters may come with bit 7 cleared; setting it gives the GB2312 form of the
        // surname already in name.
        name += static_cast<char>(chars[best] | 0x80);
        name += static_cast<char>(chars[best + 1] | 0x80);
    }
    return name;
}

}  // namespace hx::names
