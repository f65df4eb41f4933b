// Keystrokes per second of PinYin typing: a stream of realistic keys (the
// PinYin of frequent words and of three-word phrases, each chosen with Space or
// a digit, with slips taken back by Backspace) goes through the field editor,
// the input bar and the PinYin method with the shipped dictionaries, on a
// machine without a window. Each key is timed from the moment it enters the
// keyboard buffer to the moment the program looks for the next one. An entry
// that found nothing to choose is cleared before the next word, as a typist
// would; those keys are timed too.
//
// With a trace file named, the state after each key (the candidate list, the
// page, the keys on the bar, the field's text and the screen's planes) is
// written as one line of digests instead, and the dictionaries' bytes at the
// end: two builds whose traces are equal offered the same lists and drew the
// same screens for every key. The tracing takes most of the time then.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/frontend.h"
#include "platform/machine.h"
#include "runtime/core/font.h"
#include "runtime/core/memory_blocks.h"
#include "runtime/core/screen.h"
#include "runtime/dict/dict_files.h"
#include "runtime/ime/association.h"
#include "runtime/ime/field_editor.h"
#include "runtime/ime/input_bar.h"
#include "runtime/ime/pinyin_method.h"
#include "tools/bench_pinyin/key_stream.h"

namespace {

using bench::now_ns;

struct Key {
    pc::PcKey key;
    pc::KeyMods mods;
    bool word_start = false;  // the first key of a word
};

Key key_for(char c) {
    using K = pc::PcKey;
    static const char* top = "qwertyuiop";
    static const char* middle = "asdfghjkl";
    static const char* bottom = "zxcvbnm";
    for (int i = 0; top[i]; ++i)
        if (c == top[i]) return {static_cast<K>(0x10 + i), {}};
    for (int i = 0; middle[i]; ++i)
        if (c == middle[i]) return {static_cast<K>(0x1E + i), {}};
    for (int i = 0; bottom[i]; ++i)
        if (c == bottom[i]) return {static_cast<K>(0x2C + i), {}};
    if (c >= '1' && c <= '9') return {static_cast<K>(0x02 + (c - '1')), {}};
    if (c == '\b') return {K::backspace, {}};
    return {K::space, {}};
}

std::vector<Key> pc_keys(const std::vector<bench::StreamKey>& stream) {
    std::vector<Key> keys;
    keys.reserve(stream.size());
    for (const bench::StreamKey& k : stream) {
        keys.push_back(key_for(k.c));
        keys.back().word_start = k.word_start;
    }
    return keys;
}

// FNV-1a over 64-bit words (the tail a byte at a time).
uint64_t digest(const uint8_t* bytes, size_t length, uint64_t h = 0xcbf29ce484222325u) {
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes + i, 8);
        h = (h ^ word) * 0x100000001b3u;
    }
    for (; i < length; ++i) h = (h ^ bytes[i]) * 0x100000001b3u;
    return h;
}

// Hands the keys over one at a time, each when the program looks for input
// with the previous one taken, and times them.
class KeyFeed : public pc::Frontend {
public:
    explicit KeyFeed(std::vector<Key> keys) : keys_(std::move(keys)) {
        times_ns.reserve(keys_.size());
    }
    // The field being edited, watched so that it can be emptied in time, and
    // the entry, which a typist clears before the next word when the last one
    // found nothing to choose (Escape, or Backspace once the list has closed).
    void watch(const hx::FieldState* field, const hx::ImeState* ime) {
        field_ = field;
        ime_ = ime;
    }
    void trace_to(std::FILE* trace) { trace_ = trace; }
    void pump(pc::Machine& m) override {
        if (!m.keyboard.buffer_empty()) return;
        const uint64_t t = now_ns();
        if (timing_) times_ns.push_back(t - started_);
        if (timing_ && trace_) write_trace(m);
        timing_ = false;
        if (next_ >= keys_.size()) {
            if (!ended_) m.keyboard.press(pc::PcKey::enter, {});
            ended_ = true;
            return;
        }
        // A field that is nearly full is emptied (Ctrl+Backspace), untimed.
        if (field_ && field_->length > field_->width - 12) {
            m.keyboard.press(pc::PcKey::backspace, {.ctrl = true});
            ++fields_filled;
            return;
        }
        if (keys_[next_].word_start && ime_ && ime_->key_count > 0 &&
            ime_->entry_state != hx::EntryState::association) {
            m.keyboard.press(ime_->entry_open() ? pc::PcKey::esc : pc::PcKey::backspace, {});
            ++clearing_keys;
        } else {
            m.keyboard.press(keys_[next_].key, keys_[next_].mods);
            ++next_;
        }
        started_ = now_ns();
        timing_ = true;
    }
    void idle(pc::Machine& m) override { m.clock.advance(1); }
    bool mirror_console() const override { return false; }
    bool virtual_time() const override { return true; }

    std::vector<uint64_t> times_ns;
    size_t fields_filled = 0;  // times the field was filled with text and emptied
    size_t clearing_keys = 0;  // Escape and Backspace keys that cleared an entry

private:
    void write_trace(const pc::Machine& m) {
        const hx::ImeState& ime = *ime_;
        const uint64_t list = ime.candidates ? digest(ime.candidates, ime.candidate_length) : 0;
        uint64_t screen = 0xcbf29ce484222325u;
        for (int p = 0; p < 4; ++p) screen = digest(m.vga.plane(p), pc::Vga::plane_size, screen);
        std::fprintf(
            trace_, "%zu %d %.*s| %u %u %u %d %016llx %016llx %016llx\n", next_,
            static_cast<int>(ime.entry_state), ime.key_count,
            reinterpret_cast<const char*>(ime.key_buffer.data()), ime.candidate_length,
            ime.page_first, ime.page_next, ime.label_count, static_cast<unsigned long long>(list),
            static_cast<unsigned long long>(digest(reinterpret_cast<const uint8_t*>(field_->text),
                                                   static_cast<size_t>(field_->length))),
            static_cast<unsigned long long>(screen));
    }

    std::vector<Key> keys_;
    std::FILE* trace_ = nullptr;
    const hx::FieldState* field_ = nullptr;
    const hx::ImeState* ime_ = nullptr;
    size_t next_ = 0;
    uint64_t started_ = 0;
    bool timing_ = false;
    bool ended_ = false;
};

bool read_file(const std::string& path, std::vector<uint8_t>& bytes, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(limit, 0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(limit));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string streams = argc > 1 && argv[1][0] ? argv[1] : HX_SOURCE_DIR "/../shared/bench";
    const size_t count = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100000;
    const std::string data = HX_PROGRAM_DIR;

    const std::string kind = argc > 3 ? argv[3] : "mixed";
    const std::vector<bench::StreamKey> stream =
        bench::load_stream(streams, kind, count, "bench_pinyin");
    if (stream.empty()) return 1;

    // The dictionaries as start-up takes them (with hxwords.dic and hxpygbk.dic).
    dict::Dictionaries dicts;
    std::vector<uint8_t> pinyin_file, assoc_file, tolerance_file;
    std::vector<uint8_t> shared(dict::kSharedBufferSize), block(dict::kAssocBlockSize);
    if (!read_file(data + "/korinpy.dic", pinyin_file, dict::kSharedBufferSize) ||
        !read_file(data + "/korinlx.dic", assoc_file,
                   dict::kAssocIndexSize + dict::kAssocDataMax)) {
        std::fprintf(stderr, "bench_pinyin: korinpy.dic and korinlx.dic are needed in %s\n",
                     data.c_str());
        return 1;
    }
    std::copy(pinyin_file.begin(), pinyin_file.end(), shared.begin());
    dicts.pinyin.buffer = {shared.data(), shared.size()};
    dicts.assoc.block = {block.data(), block.size()};
    if (dict::pinyin_take_loaded(dicts.pinyin, static_cast<uint32_t>(pinyin_file.size()), 0) != 0 ||
        dict::assoc_load_image(dicts.assoc, assoc_file) != 0) {
        std::fprintf(stderr, "bench_pinyin: the dictionaries in %s do not load\n", data.c_str());
        return 1;
    }
    std::vector<uint8_t> words_file;
    if (read_file(data + "/hxwords.dic", words_file, dict::kWordFactsMaxBytes))
        dict::word_facts_load(dicts.words, words_file);
    std::vector<uint8_t> gbk_file;
    if (read_file(data + "/hxpygbk.dic", gbk_file, dict::kGbkPinyinMaxBytes))
        dict::gbk_pinyin_load(dicts.gbk, gbk_file);
    if (read_file(data + "/tolerate.dic", tolerance_file, 1 << 16))
        dict::load_tolerance_text(dicts.tolerance, tolerance_file);

    hx::SettingsRecord settings = hx::builtin_settings;
    settings.input_method = 1;
    settings.beep_on_error = 0;  // a beep is a real-time tone
    settings.screen_saver_minutes = 0;
    settings.pinyin_tolerance = argc > 4 ? static_cast<uint8_t>(std::atoi(argv[4])) : 0;
    std::FILE* trace = nullptr;
    if (argc > 5 && !(trace = std::fopen(argv[5], "w"))) {
        std::fprintf(stderr, "bench_pinyin: %s cannot be written\n", argv[5]);
        return 1;
    }

    hx::FontState font;
    hx::ScreenState screen;
    hx::InputState input;
    hx::MouseState mouse;
    hx::ImeState ime;
    hx::MemoryBlocks blocks;
    auto feed_owner = std::make_unique<KeyFeed>(pc_keys(stream));
    KeyFeed* feed = feed_owner.get();
    pc::PlatformConfig config;
    config.frontend = pc::FrontendKind::headless;
    config.mouse_buttons = 0;
    pc::Machine machine(config, std::move(feed_owner));
    hx::FontSources sources = hx::directory_font_sources(machine.dos, data, blocks);
    hx::Io io{{machine, settings, font, screen}, input, mouse, ime};
    if (!hx::screen_start_video(io, 6, sources) ||
        hx::font_open(font, machine.dos, settings, sources) < 0) {
        std::fprintf(stderr, "bench_pinyin: CCLIB.16 and ascii.16 are needed in %s\n",
                     data.c_str());
        return 1;
    }

    hx::ImeContext ctx{io, sources};
    hx::PinyinMethod py(dicts);
    hx::ime_bind_hooks(ctx);
    hx::pinyin_install(ctx, py);
    hx::association_install(ctx, dicts.assoc, &dicts.words);
    ime.input_active = true;
    hx::imode_switch(ctx, 1);

    feed->watch(&ctx.field, &ime);
    feed->trace_to(trace);
    std::array<char, 96> text{};
    int cursor = -1;
    const uint64_t start = now_ns();
    hx::field_edit(ctx, text.data(), 5, 10, 50, 15, 1, cursor);
    const uint64_t total = now_ns() - start;

    if (trace) {
        // What learning left in the dictionaries (use counts, moved words).
        std::fprintf(trace, "dictionaries %016llx %016llx %016llx\n",
                     static_cast<unsigned long long>(digest(shared.data(), shared.size())),
                     static_cast<unsigned long long>(digest(block.data(), block.size())),
                     static_cast<unsigned long long>(
                         digest(dicts.gbk.image.data(), dicts.gbk.image.size())));
        std::fclose(trace);
    }
    if (feed->times_ns.empty()) return 1;
    bench::print_key_times(feed->times_ns, total);
    std::printf("fields of text typed %zu, entries cleared by Escape or Backspace %zu keys\n",
                feed->fields_filled, feed->clearing_keys);
    return 0;
}
