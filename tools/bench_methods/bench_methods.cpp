// The cost of one table-method keystroke that starts a code: the first key of
// an entry, whose prefix list (up to 400 characters, sorted by use) is built
// from the whole code table and drawn on the bar. The shipped table of the
// letter (Wubi, B, by default) is loaded as the runtime loads it, on a machine
// without a window; each key goes in through imode_key and the entry is
// cancelled before the next.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/frontend.h"
#include "platform/machine.h"
#include "runtime/core/font.h"
#include "runtime/core/memory_blocks.h"
#include "runtime/core/screen.h"
#include "runtime/dict/dict_files.h"
#include "runtime/ime/input_bar.h"
#include "runtime/ime/methods.h"
#include "runtime/ime/pinyin_method.h"

namespace {

uint64_t now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

class Idle final : public pc::Frontend {
public:
    void pump(pc::Machine&) override {}
    void idle(pc::Machine& m) override { m.clock.advance(1); }
    bool mirror_console() const override { return false; }
    bool virtual_time() const override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
    const char letter = argc > 1 ? argv[1][0] : 'B';
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 400;
    const std::string data = HX_PROGRAM_DIR;

    hx::SettingsRecord settings = hx::builtin_settings;
    settings.input_method = 0;
    settings.beep_on_error = 0;
    settings.screen_saver_minutes = 0;
    hx::FontState font;
    hx::ScreenState screen;
    hx::InputState input;
    hx::MouseState mouse;
    hx::ImeState ime;
    hx::MemoryBlocks blocks;
    pc::PlatformConfig config;
    config.frontend = pc::FrontendKind::headless;
    config.mouse_buttons = 0;
    pc::Machine machine(config, std::make_unique<Idle>());
    hx::FontSources sources = hx::directory_font_sources(machine.dos, data, blocks);
    hx::Io io{{machine, settings, font, screen}, input, mouse, ime};
    if (!hx::screen_start_video(io, 6, sources) ||
        hx::font_open(font, machine.dos, settings, sources) < 0) {
        std::fprintf(stderr, "bench_methods: CCLIB.16 and ascii.16 are needed in %s\n",
                     data.c_str());
        return 1;
    }

    hx::Directories dirs{data, data, data, data};
    hx::PathBuffer paths;
    dict::Dictionaries dicts;
    std::vector<uint8_t> shared(dict::kSharedBufferSize);
    dicts.pinyin.buffer = {shared.data(), shared.size()};
    ime.pinyin_unavailable = true;  // nothing to save into the program directory
    hx::ImeContext ctx{io, sources};
    hx::ime_bind_hooks(ctx);
    hx::PinyinMethod py(dicts);
    hx::InputMethods methods(dicts, py, machine.dos, dirs, paths, blocks);
    hx::install_input_methods(ctx, methods);
    ime.input_active = true;
    std::array<char, 96> text{};
    ctx.field = hx::FieldState{text.data(), 0, 0, 5, 10, 50, 15, 1};
    if (hx::imode_switch(ctx, 4, static_cast<uint8_t>(letter)) != 4) {
        std::fprintf(stderr, "bench_methods: hxinput%c.dic does not load from %s\n", letter,
                     data.c_str());
        return 1;
    }
    const uint8_t low = methods.table.table.header.key_low;
    const uint8_t high = methods.table.table.header.key_high;

    std::vector<uint64_t> times;
    size_t listed = 0;
    for (int r = 0; r < rounds; ++r) {
        for (uint16_t k = low; k <= high; ++k) {
            if (k >= 'A' && k <= 'Z') continue;
            const uint64_t t0 = now_ns();
            hx::imode_key(ctx, k);
            times.push_back(now_ns() - t0);
            listed = std::max<size_t>(listed, ime.candidate_length / 2u);
            hx::imode_cancel_entry(ctx);
            ctx.field.length = ctx.field.cursor = 0;
            text[0] = 0;
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("table %c: %zu first keys, longest list %zu characters\n", letter, times.size(),
                listed);
    std::printf("per key: median %.2f us  p99 %.2f us  worst %.2f us\n",
                static_cast<double>(times[times.size() / 2]) / 1e3,
                static_cast<double>(times[times.size() * 99 / 100]) / 1e3,
                static_cast<double>(times.back()) / 1e3);
    return 0;
}
