#include "tools/pinyin/readings.h"

#include <string>

#include "runtime/dict/syllable_text.h"
#include "tools/common/source.h"

namespace tools {

namespace {

// Splits a tone-marked reading into letters (u-umlaut as "uu") and its tone.
bool letters_and_tone(std::string_view reading, std::string& letters, int& tone, bool umlaut_as_v) {
    letters.clear();
    tone = 5;
    std::size_t pos = 0;
    while (pos < reading.size()) {
        char32_t c = next_utf8(reading, pos);
        int t = 0;
        char base = 0;
        bool umlaut = false;
        switch (c) {
        case U'ā':
            base = 'a';
            t = 1;
            break;
        case U'á':
            base = 'a';
            t = 2;
            break;
        case U'ǎ':
            base = 'a';
            t = 3;
            break;
        case U'à':
            base = 'a';
            t = 4;
            break;
        case U'ē':
            base = 'e';
            t = 1;
            break;
        case U'é':
            base = 'e';
            t = 2;
            break;
        case U'ě':
            base = 'e';
            t = 3;
            break;
        case U'è':
            base = 'e';
            t = 4;
            break;
        case U'ê': base = 'e'; break;
        case U'ế':
            base = 'e';
            t = 2;
            break;
        case U'ề':
            base = 'e';
            t = 4;
            break;
        case U'ī':
            base = 'i';
            t = 1;
            break;
        case U'í':
            base = 'i';
            t = 2;
            break;
        case U'ǐ':
            base = 'i';
            t = 3;
            break;
        case U'ì':
            base = 'i';
            t = 4;
            break;
        case U'ō':
            base = 'o';
            t = 1;
            break;
        case U'ó':
            base = 'o';
            t = 2;
            break;
        case U'ǒ':
            base = 'o';
            t = 3;
            break;
        case U'ò':
            base = 'o';
            t = 4;
            break;
        case U'ū':
            base = 'u';
            t = 1;
            break;
        case U'ú':
            base = 'u';
            t = 2;
            break;
        case U'ǔ':
            base = 'u';
            t = 3;
            break;
        case U'ù':
            base = 'u';
            t = 4;
            break;
        case U'ń':
            base = 'n';
            t = 2;
            break;
        case U'ň':
            base = 'n';
            t = 3;
            break;
        case U'ǹ':
            base = 'n';
            t = 4;
            break;
        case U'ḿ':
            base = 'm';
            t = 2;
            break;
        case 0x0300: t = 4; break;  // combining grave (m̀)
        case 0x0301: t = 2; break;
        case 0x030C: t = 3; break;
        case 0x0304: t = 1; break;
        case U'ü': umlaut = true; break;
        case U'ǖ':
            umlaut = true;
            t = 1;
            break;
        case U'ǘ':
            umlaut = true;
            t = 2;
            break;
        case U'ǚ':
            umlaut = true;
            t = 3;
            break;
        case U'ǜ':
            umlaut = true;
            t = 4;
            break;
        default:
            if (c >= 'a' && c <= 'z') {
                base = static_cast<char>(c);
            } else {
                return false;  // ń, ň, m̀ and the like
            }
        }
        if (t) tone = t;
        if (!base && !umlaut) continue;  // a combining mark alone
        if (umlaut) {
            letters += umlaut_as_v ? "v" : "uu";
        } else {
            letters += base;
        }
    }
    return !letters.empty();
}

}  // namespace

std::optional<Syllable> syllable_of_reading(std::string_view reading) {
    std::string letters;
    int tone = 5;
    if (!letters_and_tone(reading, letters, tone, false)) return std::nullopt;
    return syllable_of_letters(std::move(letters), tone);
}

std::optional<Syllable> syllable_of_letters(std::string letters, int tone) {
    if (tone < 1 || tone > 5) return std::nullopt;
    for (std::size_t p = letters.find('v'); p != std::string::npos; p = letters.find('v', p + 2)) {
        letters.replace(p, 1, "uu");
    }
    // Syllabic nasals have no syllable code; they are typed as the syllables
    // they are heard closest to (嗯 en, 呣 mu, 哼 heng).
    if (letters == "n" || letters == "ng") letters = "en";
    else if (letters == "m") letters = "mu";
    else if (letters == "hm") letters = "hen";
    else if (letters == "hng") letters = "heng";
    int initial = 0;
    int fin = 0;
    if (letters == "o") {
        // A lone o is typed as its initial class (the parser gives an initial
        // alone), but it is the syllable o of 哦 and stands in the class's list.
        initial = 3;
        fin = 19;
    } else if (letters.empty() || letters == "uu" ||
               dict::parse_pinyin(std::string_view(letters), initial, fin) != 0) {
        return std::nullopt;
    }
    if (initial < 0 || initial >= dict::kInitialV || fin < 0) return std::nullopt;
    Syllable s{dict::key_byte(initial), dict::final_tone_byte(fin, tone)};
    // Only readings that spell back as they were written: a syllable the parser
    // bends into another (a stray "o" for "uo", say) is not taken.
    dict::Spelling sp = dict::spell_pinyin(s.key, s.final_tone);
    std::string want = letters;
    for (std::size_t p = want.find("uu"); p != std::string::npos; p = want.find("uu", p + 1)) {
        // j, q, x, y write u-umlaut as u; l and n keep "uu", except in "lue"/"nue".
        char before = p ? want[p - 1] : 0;
        if (before == 'j' || before == 'q' || before == 'x' || before == 'y' ||
            ((before == 'l' || before == 'n') && p + 2 < want.size() && want[p + 2] == 'e')) {
            want.erase(p, 1);
        }
    }
    want += static_cast<char>('0' + tone);
    want += ' ';
    if (sp.view() != want) return std::nullopt;
    return s;
}

std::string toneless_keys(std::string_view reading) {
    std::string letters;
    int tone = 5;
    if (!letters_and_tone(reading, letters, tone, true)) return {};
    return letters;
}

}  // namespace tools
