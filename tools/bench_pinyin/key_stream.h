// The keystrokes both PinYin typing benchmarks feed, ours and the peer engine's:
// the PinYin of frequent words and of three-word phrases in turn, each chosen
// with Space or "1", with slips taken back by Backspace. And the summary both
// print, so that their lines compare.
#pragma once

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

inline uint64_t now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

// One key of the stream: a letter a-z, ' ' (choose the first candidate), '1'
// (choose with a digit) or '\b' (Backspace).
struct StreamKey {
    char c;
    bool word_start = false;  // the first key of a word
};

// The words of a stream file, letters only.
inline std::vector<std::string> read_words(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> words;
    for (std::string w; in >> w;) {
        w.erase(std::remove_if(w.begin(), w.end(), [](char c) { return c < 'a' || c > 'z'; }),
                w.end());
        if (!w.empty()) words.push_back(w);
    }
    return words;
}

// Words and phrases in turn; every seventh chosen with "1", every thirteenth
// with a slip after its first letter that Backspace takes back.
inline std::vector<StreamKey> key_stream(const std::vector<std::string>& words,
                                         const std::vector<std::string>& phrases, size_t count) {
    std::vector<StreamKey> keys;
    if (words.empty()) return keys;
    for (size_t i = 0; keys.size() < count; ++i) {
        const std::vector<std::string>& from = (i % 2 == 0 || phrases.empty()) ? words : phrases;
        const std::string& w = from[(i / 2) % from.size()];
        for (size_t k = 0; k < w.size(); ++k) {
            keys.push_back({w[k], k == 0});
            if (k == 0 && i % 13 == 5) {
                keys.push_back({'q'});
                keys.push_back({'\b'});
            }
        }
        keys.push_back({i % 7 == 3 ? '1' : ' '});
    }
    keys.resize(count);
    return keys;
}

// The stream a benchmark's arguments ask for: "mixed" (words and phrases in
// turn), "words" or "phrases", from the two files of a stream directory.
// Empty, with a message, when the files hold no words or the kind is unknown.
inline std::vector<StreamKey> load_stream(const std::string& dir, const std::string& kind,
                                          size_t count, const char* program) {
    auto words = read_words(dir + "/pinyin-words-20k.txt");
    auto phrases = read_words(dir + "/pinyin-phrases-20k.txt");
    if (kind == "words") phrases.clear();
    else if (kind == "phrases") words.swap(phrases), phrases.clear();
    else if (kind != "mixed") {
        std::fprintf(stderr, "%s: the stream is mixed, words or phrases, not %s\n", program,
                     kind.c_str());
        return {};
    }
    if (words.empty() || (kind == "mixed" && phrases.empty())) {
        std::fprintf(stderr, "%s: no words in %s/pinyin-words-20k.txt and pinyin-phrases-20k.txt\n",
                     program, dir.c_str());
        return {};
    }
    return key_stream(words, phrases, count);
}

// Keys per second over the whole run, the spread of the per-key times, and
// the same for each tenth of the run in order, which shows whether the cost
// stays flat as the run goes on.
inline void print_key_times(const std::vector<uint64_t>& times_ns, uint64_t total_ns) {
    if (times_ns.empty()) return;
    std::vector<uint64_t> t = times_ns;
    std::sort(t.begin(), t.end());
    const double seconds = static_cast<double>(total_ns) / 1e9;
    std::printf("keys %zu  total %.3f s  keys/s %.0f\n", t.size(), seconds,
                static_cast<double>(t.size()) / seconds);
    std::printf("per key: median %.2f us  p99 %.2f us  worst %.2f us\n", t[t.size() / 2] / 1e3,
                t[t.size() * 99 / 100] / 1e3, t.back() / 1e3);
    const size_t part = times_ns.size() / 10;
    if (part < 100) return;
    std::printf("p99 by tenth of the run (us):");
    for (size_t i = 0; i < 10; ++i) {
        std::vector<uint64_t> w(times_ns.begin() + static_cast<std::ptrdiff_t>(i * part),
                                times_ns.begin() + static_cast<std::ptrdiff_t>((i + 1) * part));
        std::sort(w.begin(), w.end());
        std::printf(" %.1f", w[w.size() * 99 / 100] / 1e3);
    }
    std::printf("\n");
}

}  // namespace bench
