// A machine for the runtime's tests: a front-end with a virtual clock that runs
// scheduled actions (keys, clicks, looks at the screen) when their tick comes,
// the runtime's state structs over it, and small synthetic font files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/machine.h"
#include "runtime/core/font.h"
#include "runtime/core/memory_blocks.h"
#include "runtime/core/screen.h"
#include "runtime/ime/ime_state.h"
#include "runtime/input/input_state.h"
#include "runtime/input/mouse.h"
#include "settings/settings_record.h"

namespace hxtest {

// UTF-8 text in a test (narrow literals are GB2312 bytes), as screen text gives it.
inline std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

class TestFrontend : public pc::Frontend, public pc::HostClipboard {
public:
    // The host clipboard, in memory (UTF-8); a host without one when
    // clipboard_present is false.
    std::optional<std::string> clipboard;
    bool clipboard_present = true;
    bool set_clipboard_utf8(const std::string& utf8) override {
        if (!clipboard_present) return false;
        clipboard = utf8;
        return true;
    }
    std::optional<std::string> clipboard_utf8() override {
        return clipboard_present ? clipboard : std::nullopt;
    }

    struct Action {
        uint32_t tick;
        std::function<void(pc::Machine&)> run;
    };
    // Actions run in order, each at the first poll at or after its tick.
    std::deque<Action> actions;
    uint64_t idles = 0;

    void pump(pc::Machine& m) override {
        while (!actions.empty() && m.clock.ticks() >= actions.front().tick) {
            auto run = std::move(actions.front().run);
            actions.pop_front();
            run(m);
        }
    }
    void idle(pc::Machine& m) override {
        m.clock.advance(1);
        // A loop that never ends is a failure, not a hung test.
        if (++idles > 5'000'000) {
            std::fprintf(stderr, "test machine: the program polled without end\n");
            std::abort();
        }
    }
    bool mirror_console() const override { return false; }
    bool virtual_time() const override { return true; }
};

struct RigOptions {
    pc::AdapterKind adapter = pc::AdapterKind::vga;
    int mouse_buttons = 2;
    bool enhanced_keyboard = true;
    uint32_t dos_memory_kb = 4096;
    gbk::Repertoire text = gbk::Repertoire::gbk;  // HXPC_TEXT
};

inline std::filesystem::path fresh_dir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    auto dir = std::filesystem::path(::testing::TempDir()) / ("hxgfx_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Byte k of glyph i in the synthetic 16-dot font: the index in the first two
// bytes, then a pattern that differs from glyph to glyph and font to font.
inline uint8_t synthetic_glyph_byte(uint32_t index, uint32_t k, uint8_t salt) {
    if (k == 0) return static_cast<uint8_t>(index & 0xFF);
    if (k == 1) return static_cast<uint8_t>(index >> 8);
    return static_cast<uint8_t>((index * 7 + k * 13 + salt) & 0xFF);
}
inline std::vector<uint8_t> synthetic_font(uint32_t glyphs, uint8_t salt = 0) {
    std::vector<uint8_t> bytes(glyphs * 32);
    for (uint32_t i = 0; i < glyphs; ++i)
        for (uint32_t k = 0; k < 32; ++k) bytes[i * 32 + k] = synthetic_glyph_byte(i, k, salt);
    return bytes;
}
// ascii.16: 64 header bytes, then glyph c is 16 rows of (c ^ row).
inline std::vector<uint8_t> synthetic_ascii16() {
    std::vector<uint8_t> bytes(64 + 4096, 0xEE);
    for (uint32_t c = 0; c < 256; ++c)
        for (uint32_t r = 0; r < 16; ++r) bytes[64 + c * 16 + r] = static_cast<uint8_t>(c ^ r);
    return bytes;
}

struct Rig {
    explicit Rig(RigOptions options = {}) : dir(fresh_dir()) {
        pc::PlatformConfig config;
        config.frontend = pc::FrontendKind::headless;
        config.adapter = options.adapter;
        config.mouse_buttons = options.mouse_buttons;
        config.keyboard =
            options.enhanced_keyboard ? pc::KeyboardKind::enhanced : pc::KeyboardKind::basic;
        config.dos_memory_kb = options.dos_memory_kb;
        config.text = options.text;
        auto frontend = std::make_unique<TestFrontend>();
        fe = frontend.get();
        machine = std::make_unique<pc::Machine>(config, std::move(frontend));
        settings = hx::builtin_settings;
        sources = hx::directory_font_sources(machine->dos, dir.string(), blocks);
        io =
            std::make_unique<hx::Io>(hx::Io{{*machine, settings, font, screen}, input, mouse, ime});
    }

    // Schedules an action `after` ticks from now.
    void at(uint32_t after, std::function<void(pc::Machine&)> run) {
        fe->actions.push_back({machine->clock.ticks() + after, std::move(run)});
    }
    uint32_t now() const { return machine->clock.ticks(); }

    // Starts the video of a type with the synthetic ascii.16 in place.
    void start_video(int type) {
        write_file(dir / "ascii.16", synthetic_ascii16());
        ASSERT_TRUE(hx::screen_start_video(*io, type, sources));
    }
    // The same with the mouse reset that follows at start-up (input tests only:
    // the core tests do not link the input library).
    void start_video_with_mouse(int type) {
        start_video(type);
        hx::mouse_reset(*io);
        machine->poll_point();  // the driver takes the new mode's range
    }
    void open_font(uint32_t glyphs = 82 * 94, bool cache = true) {
        write_file(dir / "CCLIB.16", synthetic_font(glyphs));
        settings.font_memory = cache ? 1 : 0;
        ASSERT_GE(hx::font_open(font, machine->dos, settings, sources), 0);
    }

    // The colour index of a pixel, from the four planes.
    int pixel(int x, int y) const {
        const int columns = screen.geo.columns;
        const uint32_t at = static_cast<uint32_t>(y * columns + x / 8);
        const int bit = 7 - x % 8;
        int colour = 0;
        for (int p = 0; p < 4; ++p)
            if ((machine->vga.plane(p)[at] >> bit) & 1) colour |= 1 << p;
        return colour;
    }

    std::filesystem::path dir;
    TestFrontend* fe = nullptr;
    std::unique_ptr<pc::Machine> machine;
    hx::SettingsRecord settings{};
    hx::FontState font;
    hx::ScreenState screen;
    hx::InputState input;
    hx::MouseState mouse;
    hx::ImeState ime;
    hx::MemoryBlocks blocks;
    hx::FontSources sources;
    std::unique_ptr<hx::Io> io;
};

}  // namespace hxtest
