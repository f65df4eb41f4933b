// A machine with a VGA screen (80 columns, bar on row 24), the synthetic font,
// a tone log for counting beeps, and an input-method context over it.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../rig.h"
#include "runtime/ime/candidates.h"
#include "runtime/ime/field_editor.h"
#include "runtime/ime/input_bar.h"
#include "runtime/input/keyboard.h"

namespace hxtest {

// A method whose parts are the test's own. Keys go to the field unless
// `on_key` is set (it returns 0 when it used the key, or the key for the
// field); other parts unset do what a method's defaults do.
struct StubMethod final : hx::MethodHandler {
    std::function<uint16_t(uint16_t)> on_key;
    std::function<int(uint8_t)> on_enter;  // 0 when the method can be used
    std::function<void()> on_leave;
    std::function<void(const hx::Selection&)> on_selected;
    std::function<int(uint8_t, uint8_t, char*, int)> on_reading;

    hx::KeyResult key(hx::ImeContext&, uint16_t k) override {
        return on_key ? hx::KeyResult::used_or_field(on_key(k)) : hx::KeyResult::to_field(k);
    }
    bool enter(hx::ImeContext& ctx, uint8_t letter) override {
        return on_enter ? on_enter(letter) == 0 : MethodHandler::enter(ctx, letter);
    }
    void leave(hx::ImeContext&) override {
        if (on_leave) on_leave();
    }
    void selected(hx::ImeContext& ctx, const hx::Selection& s) override {
        if (on_selected) on_selected(s);
        else MethodHandler::selected(ctx, s);
    }
    int reading(uint8_t first, uint8_t second, char* out, int size) const override {
        return on_reading ? on_reading(first, second, out, size) : 0;
    }
};

struct ImeRig : Rig {
    explicit ImeRig(RigOptions options = {}) : Rig(options) {
        settings.screen_saver_minutes = 0;
        settings.beep_on_error = 1;
        settings.pure_chinese = 0;
        settings.input_method = 0;
        settings.candidate_number_char = 0;
        settings.fanti = 0;
        start_video_with_mouse(6);
        open_font();
        hx::ime_bind_hooks(ctx);
        EXPECT_TRUE(machine->speaker.open_log((dir / "tones.log").string()));
    }

    std::string bar() const { return pc::screen_text(machine->cells)[24]; }
    std::string row(int r) const { return pc::screen_text(machine->cells)[static_cast<size_t>(r)]; }
    // Screen text of a row from a column on, trailing blanks removed.
    std::string text_at(int r, int col) const {
        std::string out;
        const pc::TextCells& cells = machine->cells;
        for (int c = col; c < cells.cols(); ++c) {
            const pc::TextCell& cell = cells.at(r, c);
            switch (cell.kind) {
            case pc::TextCell::Kind::blank: out += ' '; break;
            case pc::TextCell::Kind::ascii: out += pc::cp437_to_utf8(cell.ch); break;
            case pc::TextCell::Kind::gb_lead:
                if (c + 1 < cells.cols())
                    out += pc::gb_char_to_utf8(cell.ch, cells.at(r, c + 1).ch);
                break;
            case pc::TextCell::Kind::gb_trail: break;
            }
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    }
    std::string bar_at(int col) const { return text_at(24, col); }

    // Tones sounded since the last call (each error beep is one).
    int take_tones() {
        machine->speaker.close_log();
        std::ifstream in(dir / "tones.log");
        int n = 0;
        for (std::string line; std::getline(in, line);) ++n;
        EXPECT_TRUE(machine->speaker.open_log((dir / "tones.log").string()));
        const int fresh = n - tones_seen;
        tones_seen = n;
        return fresh;
    }
    int tones_seen = 0;

    // Keys pressed from now, 4 ticks apart (an error beep lasts 2 ticks, and a
    // key that comes during a tone ends it and is used up).
    static constexpr uint32_t key_gap = 4;
    void keys(std::vector<std::pair<pc::PcKey, pc::KeyMods>> list) {
        uint32_t after = 0;
        for (const auto& [k, mods] : list) {
            // Copies, not the bindings themselves: clang 14 cannot capture those.
            at(after, [key = k, held = mods](pc::Machine& m) { m.keyboard.press(key, held); });
            after += key_gap;
        }
    }
    void key(pc::PcKey k, pc::KeyMods mods = {}) { keys({{k, mods}}); }
    // ASCII text typed as a US keyboard gives it.
    void type(const std::string& text) {
        std::vector<std::pair<pc::PcKey, pc::KeyMods>> list;
        for (char c : text) list.push_back(key_for(c));
        keys(list);
    }
    static std::pair<pc::PcKey, pc::KeyMods> key_for(char c) {
        using K = pc::PcKey;
        static const char* row_letters = "qwertyuiop";
        static const char* row_middle = "asdfghjkl";
        static const char* row_bottom = "zxcvbnm";
        const pc::KeyMods shift{.shift = true};
        if (c >= 'A' && c <= 'Z') return {key_for(static_cast<char>(c - 'A' + 'a')).first, shift};
        for (int i = 0; row_letters[i]; ++i)
            if (c == row_letters[i]) return {static_cast<K>(0x10 + i), {}};
        for (int i = 0; row_middle[i]; ++i)
            if (c == row_middle[i]) return {static_cast<K>(0x1E + i), {}};
        for (int i = 0; row_bottom[i]; ++i)
            if (c == row_bottom[i]) return {static_cast<K>(0x2C + i), {}};
        if (c >= '1' && c <= '9') return {static_cast<K>(0x02 + (c - '1')), {}};
        switch (c) {
        case '0': return {K::d0, {}};
        case ' ': return {K::space, {}};
        case '"': return {K::apostrophe, shift};
        case '\'': return {K::apostrophe, {}};
        case '#': return {K::d3, shift};
        case '*': return {K::d8, shift};
        case '.': return {K::period, {}};
        case ',': return {K::comma, {}};
        case '_': return {K::minus, shift};
        case '`': return {K::grave, {}};
        case '{': return {K::lbracket, shift};
        case '}': return {K::rbracket, shift};
        case '<': return {K::comma, shift};
        case '>': return {K::period, shift};
        default: return {K::slash, {}};
        }
    }
    void click(uint32_t after, int row, int col) {
        at(after, [=, this](pc::Machine& m) {
            m.mouse.move_to(col * 8 + 3, row * screen.geo.pitch + 8);
            m.mouse.button(0, true);
            m.mouse.button(0, false);
        });
    }

    // Runs the field editor over `text` (a GB2312 byte string) on row 5.
    struct Edit {
        std::string text;
        int result = 0;
        int cursor = 0;
    };
    Edit edit(const std::string& text, int width = 20, int cursor = -1, int row = 5,
              bool full_width_quote = false) {
        Edit e;
        buffer.fill(0);
        std::copy(text.begin(), text.end(), buffer.begin());
        e.cursor = cursor;
        e.result =
            hx::field_edit(ctx, buffer.data(), row, 10, width, 15, 1, e.cursor, full_width_quote);
        e.text = buffer.data();
        return e;
    }

    hx::ImeContext ctx{*io, sources};
    std::array<StubMethod, hx::method_count> stubs;
    // Method m built as a stub: the stub, for the test to give its parts.
    StubMethod& stub(int m) {
        ctx.methods[static_cast<size_t>(m)] = &stubs[static_cast<size_t>(m)];
        return stubs[static_cast<size_t>(m)];
    }
    std::array<char, 96> buffer{};
};

// Bytes of a GB2312 literal, for comparisons.
inline std::string gb(const char* text) { return text; }
inline std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s.push_back(static_cast<char>(b));
    return s;
}

}  // namespace hxtest
