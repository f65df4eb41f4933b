// tolerate.dic: confusable initials and finals.
#include "runtime/dict/tolerance.h"

#include <algorithm>

#include "runtime/dict/syllable_text.h"

namespace dict {

// Finals are matched first and as whole tokens, so a spelling that is both a final and an initial
// counts as the final. Any other non-empty token is judged by its first letter, or by two for ch,
// sh and zh; the rest of it is ignored.
int tolerance_class(std::string_view token) {
    if (token.empty()) return kTokenNone;
    for (int f = 0; f < kFinalCount; ++f) {
        if (kFinals[static_cast<size_t>(f)] == token) return f;
    }
    char letter = token[0];
    if ((letter == 'c' || letter == 's' || letter == 'z') && token.size() > 1 && token[1] == 'h') {
        // The two-letter initials are looked up as capitals, so zh becomes Z and stays apart from
        // z.
        letter = static_cast<char>(letter - 'a' + 'A');
    }
    const size_t at = kInitials.find(letter);
    if (at == std::string_view::npos) return kTokenNone;
    return -static_cast<int>(at);  // "a..." that is no final gives 0, the final a
}

namespace {

bool is_letter(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

void tolerance_add_line(TolerancePairs& pairs, std::string_view line) {
    if (line.empty() || !is_letter(line[0])) return;
    size_t p = 0;
    int source = kTokenNone;
    bool first = true;
    while (p < line.size()) {
        while (p < line.size() && !is_letter(line[p])) ++p;
        const size_t begin = p;
        while (p < line.size() && is_letter(line[p])) ++p;
        if (p == begin) break;
        const int cls = tolerance_class(line.substr(begin, p - begin));
        if (first) {
            source = cls;
            first = false;
            continue;
        }
        // Pairs run one way, from the first token to each later one: "z zh c" adds z to zh and z
        // to c, but not zh to z. A token of the other sort than the first, or of no class, fails
        // both tests and is passed over.
        if (source >= -29 && source <= -1 && cls >= -29 && cls <= -1) {
            if (pairs.initial_count < kTolerancePairMax) {
                pairs.initial_from[pairs.initial_count] = static_cast<uint8_t>(-source);
                pairs.initial_to[pairs.initial_count] = static_cast<uint8_t>(-cls);
                ++pairs.initial_count;
            }
        } else if (source >= 0 && cls >= 0) {
            if (pairs.final_count < kTolerancePairMax) {
                pairs.final_from[pairs.final_count] = static_cast<uint8_t>(source);
                pairs.final_to[pairs.final_count] = static_cast<uint8_t>(cls);
                ++pairs.final_count;
            }
        }
    }
}

void load_tolerance_table(TolerancePairs& pairs, const LineSource& gets) {
    // Emptied before the source is tested, so a missing source leaves no old pairs behind.
    pairs = TolerancePairs{};
    if (!gets) return;
    char buffer[kToleranceLineMax + 1];
    while (const char* line = gets(buffer, static_cast<int>(sizeof buffer))) {
        tolerance_add_line(
            pairs, std::string_view(line).substr(
                       0, std::min<size_t>(std::string_view(line).size(), kToleranceLineMax)));
    }
}

void load_tolerance_text(TolerancePairs& pairs, std::span<const uint8_t> text) {
    size_t at = 0;
    // The position is captured by reference, so each call goes on where the last one stopped. A
    // size below 2 ends the reading, since a piece without characters would never advance it.
    load_tolerance_table(pairs, [&](char* buffer, int size) -> char* {
        // fgets: up to size - 1 bytes, through the first line end.
        if (at >= text.size() || size < 2) return nullptr;
        int n = 0;
        while (n < size - 1 && at < text.size()) {
            const char c = static_cast<char>(text[at++]);
            buffer[n++] = c;
            if (c == '\n') break;
        }
        buffer[n] = '\0';
        return buffer;
    });
}

}  // namespace dict
