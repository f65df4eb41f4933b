// Typed PinYin and ZhuYin to syllable codes and back.
#include "runtime/dict/syllable_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace dict {

// Byte escapes keep the tables independent of the compiler's literal encoding.
const std::string_view kZhuyinInitials =
    "\xA8\xDA\xA8\xDD\xA8\xE7\xA8\xDB\xA8\xE8\xA8\xC5"  // ㄚㄝㄧㄛㄨㄅ
    "\xA8\xD8\xA8\xD4\xA8\xC9\xA8\xC8\xA8\xCD\xA8\xCF"  // ㄘㄔㄉㄈㄍㄏ
    "\xA8\xD0\xA8\xCE\xA8\xCC\xA8\xC7\xA8\xCB\xA8\xC6"  // ㄐㄎㄌㄇㄋㄆ
    "\xA8\xD1\xA8\xD6\xA8\xD9\xA8\xD5\xA8\xCA\xA8\xD2"  // ㄑㄖㄙㄕㄊㄒ
    "\xA8\xD7\xA8\xD3"                                  // ㄗㄓ
    "~ ";                                               // v: a tilde and a blank

const std::array<std::string_view, kFinalCount> kZhuyinFinals = {
    "\xA8\xDA",          // 0 ㄚ
    "\xA8\xDE",          // 1 ㄞ
    "\xA8\xE2",          // 2 ㄢ
    "\xA8\xE4",          // 3 ㄤ
    "\xA8\xE0",          // 4 ㄠ
    "\xA8\xDC",          // 5 ㄜ
    "\xA8\xDF",          // 6 ㄟ
    "\xA8\xE3",          // 7 ㄣ
    "\xA8\xE5",          // 8 ㄥ
    "\xA8\xE7",          // 9 ㄧ
    "\xA8\xE7\xA8\xDA",  // 10 ㄧㄚ
    "\xA8\xE7\xA8\xE2",  // 11 ㄧㄢ
    "\xA8\xE7\xA8\xE4",  // 12 ㄧㄤ
    "\xA8\xE7\xA8\xE0",  // 13 ㄧㄠ
    "\xA8\xE7\xA8\xDD",  // 14 ㄧㄝ
    "\xA8\xE7\xA8\xE3",  // 15 ㄧㄣ
    "\xA8\xE7\xA8\xE5",  // 16 ㄧㄥ
    "\xA8\xE9\xA8\xE5",  // 17 ㄩㄥ
    "\xA8\xE7\xA8\xE1",  // 18 ㄧㄡ
    "\xA8\xDB",          // 19 ㄛ
    "\xA8\xE8\xA8\xE5",  // 20 ㄨㄥ
    "\xA8\xE1",          // 21 ㄡ
    "\xA8\xE8",          // 22 ㄨ
    "\xA8\xE8\xA8\xDA",  // 23 ㄨㄚ
    "\xA8\xE8\xA8\xDE",  // 24 ㄨㄞ
    "\xA8\xE8\xA8\xE2",  // 25 ㄨㄢ
    "\xA8\xE8\xA8\xE4",  // 26 ㄨㄤ
    "\xA8\xE8\xA8\xDF",  // 27 ㄨㄟ
    "\xA8\xE8\xA8\xE3",  // 28 ㄨㄣ
    "\xA8\xE8\xA8\xE5",  // 29 ㄨㄥ
    "\xA8\xE8\xA8\xDB",  // 30 ㄨㄛ
    "\xA8\xE9",          // 31 ㄩ
    "\xA8\xE9\xA8\xE2",  // 32 ㄩㄢ
    "\xA8\xE9\xA8\xDD",  // 33 ㄩㄝ
    "\xA8\xE9\xA8\xE3",  // 34 ㄩㄣ
    "\xA8\xE6",          // 35 ㄦ
    "\xA8\xE7\xA8\xDB",  // 36 ㄧㄛ
    "\xA8\xDD",          // 37 ㄝ
};

const std::string_view kZhuyinToneMarks = "- / \xA1\xA6\\ \xA1\xA4";

namespace {

// Up to four letters in one word, the first lowest; zero past the end. No
// final is longer, and none holds a zero byte, so two spellings of at most
// four letters are equal exactly when their words are.
constexpr uint32_t packed_spelling(std::string_view text) {
    uint32_t v = 0;
    for (size_t i = 0; i < text.size() && i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * i);
    return v;
}

constexpr std::array<uint32_t, kFinalCount> packed_finals = [] {
    std::array<uint32_t, kFinalCount> packed{};
    for (size_t i = 0; i < kFinalCount; ++i) packed[i] = packed_spelling(kFinals[i]);
    return packed;
}();
static_assert(std::all_of(kFinals.begin(), kFinals.end(),
                          [](std::string_view f) { return !f.empty() && f.size() <= 4; }));

int find_final(const char* text) {
    size_t length = 0;
    while (length <= 4 && text[length] != '\0') ++length;
    if (length == 0 || length > 4) return -1;
    const uint32_t wanted = packed_spelling(std::string_view(text, length));
    for (int i = 0; i < kFinalCount; ++i) {
        if (packed_finals[static_cast<size_t>(i)] == wanted) return i;
    }
    return -1;
}

int initial_index(char letter) {
    size_t at = kInitials.find(letter);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

int parse_pinyin(char* text, int& initial, int& fin) {
    fin = -1;
    char* q = text + 1;  // just after the first letter (valid: text is zero-terminated)
    char letter = text[0];
    if (letter == 'v' && text[1] == '\0') {
        // A lone v: the symbol list, read as the pseudo-initial v with the final "a".
        text[0] = 'a';
        q = text;
    } else {
        if (letter == '\0' || letter == 'u' || letter == 'i') return -1;
        if ((letter == 'c' || letter == 's' || letter == 'z') && text[1] == 'h') {
            letter = static_cast<char>(letter - 'a' + 'A');
            q = text + 2;
        }
    }
    const char d = *q;
    const int found = initial_index(letter);
    if (found < 0) return -1;
    initial = found;
    if ((letter == 'j' || letter == 'q' || letter == 'x') && d == 'u') {
        text[0] = 'u';  // ju, jue, juan, jun: the u is u-umlaut
        q = text;
    } else if ((letter == 'l' || letter == 'n') && d == 'u' && q[1] == 'e') {
        text[0] = 'u';  // lue, nue
        q = text;
    }
    if (initial < 5) {
        q = text;
        const char next = text[1];
        if (letter == 'y') {
            if (next == 'o') {
                if (text[2] == 'u') q = text + 1;  // you: "iu"
                *q = 'i';                          // yo: "io", yong: "iong"
            } else if (next == 'u') {
                text[0] = 'u';  // yu, yue, yuan, yun
            } else if (next == 'i') {
                if (text[2] == 'n' || text[2] < 'a') {
                    q = text + 1;  // yi, yin, ying
                } else {
                    text[0] = 'i';
                }
            } else {
                text[0] = 'i';  // ya, yan, yang, yao, ye
            }
        } else if (letter == 'w') {
            if (next == 'u') {
                q = text + 1;  // wu
            } else {
                text[0] = 'u';  // wa, wai, wan, wang, wo, and wei, wen, weng below
            }
        }
    }
    if (letter == 'w' && q[0] == 'u' && q[1] == 'e') {
        std::memmove(q + 1, q + 2, std::strlen(q + 2) + 1);  // wei: "ui", wen: "un"
    }
    // lv, nv, lve, nve: v stands for u-umlaut after l and n, as every
    // present-day keyboard PinYin types it.
    int matched = -1;
    if ((letter == 'l' || letter == 'n') && q[0] == 'v') {
        if (q[1] == '\0') matched = find_final("uu");
        else if (q[1] == 'e' && q[2] == '\0') matched = find_final("uue");
    } else {
        matched = find_final(q);
    }
    if (initial >= 2 && d == '\0') return 1;
    if (matched < 0) return -1;
    fin = matched;
    return 0;
}

int parse_pinyin(std::string_view text, int& initial, int& fin) {
    char copy[32];
    if (text.size() >= sizeof copy) {
        fin = -1;
        return -1;
    }
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return parse_pinyin(copy, initial, fin);
}

int parse_zhuyin(std::string_view text, int& initial, int& fin) {
    fin = -1;
    if (text.size() < 2) return -1;
    int i = 0;
    while (i < 26 && text.substr(0, 2) != kZhuyinInitials.substr(static_cast<size_t>(2 * i), 2)) {
        ++i;
    }
    initial = (i >= 5 && i <= 25) ? i : -1;
    if (text.size() == 2 && initial >= 0) {
        switch (initial) {
        case 6:
        case 7:
        case 19:
        case 20:
        case 21:
        case 24:
        case 25:
            fin = 9;  // zhi, chi, shi, ri, zi, ci, si
            break;
        default: break;
        }
        return 1;
    }
    const std::string_view rest = initial >= 0 ? text.substr(2) : text;
    int matched = -1;
    for (int f = 0; f < kFinalCount; ++f) {
        if (kZhuyinFinals[static_cast<size_t>(f)] == rest) {
            matched = f;
            break;
        }
    }
    if (matched < 0) return -1;
    fin = matched;
    if (initial >= 0) return 0;
    if (matched == 37) {
        initial = 1;
        fin = 5;
    } else if ((matched >= 5 && matched <= 8) || matched == 35) {
        initial = 1;
    } else if (matched >= 19 && matched <= 21) {
        initial = 3;
    } else if (matched >= 22 && matched <= 30) {
        initial = 4;
    } else if (matched <= 4) {
        initial = 0;
    } else {
        initial = 2;
    }
    return 0;
}

namespace {

struct Writer {
    Spelling& s;
    void text(std::string_view t) {
        for (char c : t) {
            if (s.length + 1u < s.bytes.size()) s.bytes[s.length++] = c;
        }
    }
    void ch(char c) { text(std::string_view(&c, 1)); }
};

bool decode(uint8_t key, uint8_t final_tone, int& initial, int& fin, int& tone) {
    initial = key & 0x7F;
    if (final_tone == 0) return false;
    fin = final_of(final_tone);
    tone = tone_of(final_tone);
    return initial < kInitialCount && fin < kFinalCount;
}

}  // namespace

Spelling spell_pinyin(uint8_t key, uint8_t final_tone) {
    Spelling s;
    int initial, fin, tone;
    if (!decode(key, final_tone, initial, fin, tone)) return s;
    Writer w{s};
    const std::string_view f = kFinals[static_cast<size_t>(fin)];
    const std::string_view f_tail = f.substr(1);
    const char c = kInitials[static_cast<size_t>(initial)];
    switch (initial) {
    case 2:  // y
        if (fin == 9) {
            w.text("yi");
        } else if (fin == 15 || fin == 16) {
            w.ch('y'), w.text(f);
        } else if (fin == 18) {
            w.text("you");
        } else if (fin == 36) {
            w.text("yo");
        } else if ((fin >= 10 && fin <= 14) || fin == 17 || (fin >= 31 && fin <= 34)) {
            w.ch('y'), w.text(f_tail);
        } else {
            w.ch('y'), w.text(f);
        }
        break;
    case 4:  // w
        if (fin == 22) {
            w.text("wu");
        } else if (fin == 27) {
            w.text("wei");
        } else if (fin == 28) {
            w.text("wen");
        } else if (fin == 29) {
            w.text("weng");
        } else if ((fin >= 23 && fin <= 26) || fin == 30) {
            w.ch('w'), w.text(f_tail);
        } else {
            w.ch('w'), w.text(f);
        }
        break;
    case 0:
    case 1:
    case 3:  // a, e, o
        w.text(f);
        break;
    case 7:
    case 21:
    case 25:  // ch, sh, zh
        w.ch(static_cast<char>(c - 'A' + 'a')), w.ch('h'), w.text(f);
        break;
    case 12:
    case 18:
    case 23:  // j, q, x write u-umlaut as u
        w.ch(c);
        w.text(fin >= 31 && fin <= 34 ? f_tail : f);
        break;
    case 14:
    case 16:  // l, n
        w.ch(c);
        w.text(fin == 33 ? std::string_view("ue") : f);
        break;
    default: w.ch(c), w.text(f); break;
    }
    w.ch(static_cast<char>('0' + tone));
    w.ch(' ');
    s.bytes[s.length] = '\0';
    return s;
}

Spelling spell_zhuyin(uint8_t key, uint8_t final_tone) {
    Spelling s;
    int initial, fin, tone;
    if (!decode(key, final_tone, initial, fin, tone)) return s;
    Writer w{s};
    if (initial >= 5) w.text(kZhuyinInitials.substr(static_cast<size_t>(2 * initial), 2));
    w.text(kZhuyinFinals[static_cast<size_t>(fin)]);
    w.text(kZhuyinToneMarks.substr(static_cast<size_t>(2 * (tone - 1)), 2));
    w.ch(' ');
    s.bytes[s.length] = '\0';
    return s;
}

}  // namespace dict
