#include "runtime/ime/pinyin_names.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dict/pinyin_dict.h"
#include "runtime/dict/syllable_text.h"
#include "runtime/ime/name_order.h"
#include "runtime/ime/pinyin_method.h"

namespace hx {
namespace {

names::NamePlace place_of(const ImeContext& ctx) {
    const FieldState& f = ctx.field;
    if (!ctx.name_field || f.text == nullptr || f.cursor < 0 || f.cursor > f.length)
        return names::NamePlace::elsewhere;
    return names::name_place(std::string_view(f.text, static_cast<size_t>(f.cursor)));
}

// The letters of keys [start, end) of the key buffer: a syllable as typed.
std::string letters(const ImeState& ime, int start, int end) {
    std::string s;
    for (int i = start; i < end && i < ime.key_count; ++i) {
        const auto c = static_cast<char>(ime.key_buffer[static_cast<size_t>(i)]);
        if (c >= 'a' && c <= 'z') s += c;
    }
    return s;
}

}  // namespace

bool pinyin_names_order(ImeContext& ctx, PinyinMethod& py, size_t n) {
    const names::NamePlace place = place_of(ctx);
    if (place == names::NamePlace::elsewhere) return false;
    const ImeState& ime = ctx.io.ime;
    std::vector<uint8_t> before(py.display.begin(), py.display.begin() + static_cast<long>(n));
    names::order_list(std::span<uint8_t>(py.display.data(), n), place,
                      letters(ime, 0, ime.key_count));
    return std::memcmp(before.data(), py.display.data(), n) != 0;
}

size_t pinyin_names_word(ImeContext& ctx, PinyinMethod& py, uint8_t* list, size_t n, size_t room) {
    if (place_of(ctx) != names::NamePlace::start) return n;
    const ImeState& ime = ctx.io.ime;
    // Each level's syllable runs from its start to the next level's.
    std::vector<int> starts{0};
    for (const PinyinLevel& l : py.levels)
        if (l.start > starts.back() && l.start < ime.key_count) starts.push_back(l.start);
    starts.push_back(ime.key_count);
    std::vector<std::string> syllables;
    std::vector<std::pair<int, int>> ranges;
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
        syllables.push_back(letters(ime, starts[i], starts[i + 1]));
        ranges.emplace_back(starts[i], starts[i + 1]);
    }
    std::vector<uint8_t> work(py.tolerance.size());
    auto characters_of = [&](const std::string& syllable) -> std::span<const uint8_t> {
        int initial = 0, fin = 0;
        if (dict::parse_pinyin(syllable, initial, fin) < 0) return {};
        return gather_syllable(py.dicts.pinyin, py.dicts.tolerance, initial, fin, 0, work);
    };
    const std::string name = names::whole_name(syllables, characters_of);
    if (name.size() < 4 || name.size() > room) return n;
    // A word entry: its first character as a full code, the rest in stored form.
    const size_t length = name.size();
    const size_t kept = std::min(n, room - length);
    std::memmove(list + length, list, kept);
    for (size_t i = 0; i < length; ++i)
        list[i] = static_cast<uint8_t>(i < 2 ? (name[i] | 0x80) : (name[i] & 0x7F));
    // The same word further on is dropped, so it is not offered twice.
    return length + kept;
}

}  // namespace hx
