// Speed of the drawing layer: one text row of 40 Chinese characters, a full
// redraw of a screen like the address book's, and the glyph fetch from the
// cache and from the file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "runtime/core/font.h"
#include "runtime/core/font_layout.h"
#include "runtime/core/memory_blocks.h"
#include "runtime/core/screen.h"
#include "runtime/ui/boxes.h"

namespace {

// A machine in video type 6 with a full-size font file of patterned glyphs.
struct Bench {
    explicit Bench(bool cache) {
        char dir_template[] = "/tmp/hxbenchXXXXXX";
        dir = mkdtemp(dir_template);
        std::vector<uint8_t> font_bytes(82 * 94 * 32);
        for (size_t i = 0; i < font_bytes.size(); ++i)
            font_bytes[i] = static_cast<uint8_t>(i * 37 >> 3);
        std::FILE* f = std::fopen((dir + "/CCLIB.16").c_str(), "wb");
        std::fwrite(font_bytes.data(), 1, font_bytes.size(), f);
        std::fclose(f);
        // The GBK extension beside it, as large as the built one.
        font_bytes.resize(font::gbk_ext_glyphs * font::glyph16_bytes);
        for (size_t i = 0; i < font_bytes.size(); ++i)
            font_bytes[i] = static_cast<uint8_t>(i * 41 >> 3);
        f = std::fopen((dir + "/GBKEXT.16").c_str(), "wb");
        std::fwrite(font_bytes.data(), 1, font_bytes.size(), f);
        std::fclose(f);
        machine = std::make_unique<pc::Machine>(pc::PlatformConfig{}, nullptr);
        settings = hx::builtin_settings;
        settings.font_memory = cache ? 1 : 0;
        sources = hx::directory_font_sources(machine->dos, dir, blocks);
        display = std::make_unique<hx::Display>(hx::Display{*machine, settings, font, screen});
        hx::screen_start_video(*display, 6, sources);
        hx::font_open(font, machine->dos, settings, sources);
    }
    ~Bench() {
        hx::font_close(font);
        std::remove((dir + "/CCLIB.16").c_str());
        std::remove((dir + "/GBKEXT.16").c_str());
        rmdir(dir.c_str());
    }
    std::string dir;
    std::unique_ptr<pc::Machine> machine;
    hx::SettingsRecord settings{};
    hx::FontState font;
    hx::ScreenState screen;
    hx::MemoryBlocks blocks;
    hx::FontSources sources;
    std::unique_ptr<hx::Display> display;
};

// 40 first-level characters, as a full row of Chinese text.
std::string chinese_row() {
    std::string s;
    for (int i = 0; i < 40; ++i) {
        s.push_back(static_cast<char>(0xB0 + i % 39));
        s.push_back(static_cast<char>(0xA1 + (i * 7) % 94));
    }
    return s;
}

void BM_ChineseRow40(benchmark::State& state) {
    Bench b(state.range(0) != 0);
    const std::string row = chinese_row();
    for (auto _ : state) hx::place_text(*b.display, row.c_str(), 5, 0, 15, 1);
    state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_ChineseRow40)->Arg(1)->Arg(0)->ArgName("cache");

// The address book's screen: two framed panels, the title, seven labels, the
// eleven input fields with text, a footer and nine buttons.
void BM_AddressBookRedraw(benchmark::State& state) {
    Bench b(state.range(0) != 0);
    hx::Display& d = *b.display;
    const int p = b.screen.geo.pitch;
    const char* labels[] = {"姓名：", "公司：", "地址：", "EMAIL:", "传真：", "电话：", "备注："};
    const int label_rows[] = {3, 4, 5, 9, 10, 11, 13};
    const int field_rows[] = {3, 4, 5, 6, 7, 9, 10, 11, 13, 14, 15};
    const char* field = "北京市海淀区中关村大街二十七号 Zhongguancun 27";
    const char* buttons[] = {"上一个", "下一个", "查找",     "增加",    "删除",
                             "打印",   "拨号",   "存盘退出", "放弃退出"};
    for (auto _ : state) {
        hx::framed_panel(d, 0, 0, 19 * p, 80, 1);
        hx::framed_panel(d, 0, 62, 19 * p, 18, 7);
        hx::place_text(d, "『天 鹤』 通 讯 录", 1, 20, 15, 1);
        for (int i = 0; i < 7; ++i) hx::place_text(d, labels[i], label_rows[i], 2, 11, 1);
        for (int r : field_rows) hx::place_text(d, field, r, 8, 14, 3);
        hx::framed_panel(d, 19 * p + 8, 0, 4 * p, 80, 8);
        for (int i = 0; i < 9; ++i) hx::push_button(d, buttons[i], 1 + 2 * i, 64, 14, true, i == 0);
    }
}
BENCHMARK(BM_AddressBookRedraw)->Arg(1)->Arg(0)->ArgName("cache")->Unit(benchmark::kMicrosecond);

// Fetches of the codes code_of(0), code_of(1), ...
template <typename CodeOf>
void fetch_glyphs(benchmark::State& state, CodeOf code_of) {
    Bench b(state.range(0) != 0);
    int i = 0;
    for (auto _ : state) {
        const uint16_t code = code_of(i++);
        const uint8_t* g = hx::fetch_chinese_glyph(b.font, static_cast<uint8_t>(code >> 8),
                                                   static_cast<uint8_t>(code & 0xFF));
        benchmark::DoNotOptimize(g[5]);
    }
}

void BM_GlyphFetch(benchmark::State& state) {
    fetch_glyphs(
        state, [](int i) { return static_cast<uint16_t>((0xB0 + i % 39) << 8 | (0xA1 + i % 94)); });
}
BENCHMARK(BM_GlyphFetch)->Arg(1)->Arg(0)->ArgName("cache");

// GBK characters beyond GB2312 (lead bytes 81h-A0h), read from GBKEXT.16 one
// by one whether the cache of the GB2312 font is on or not.
void BM_GbkGlyphFetch(benchmark::State& state) {
    fetch_glyphs(
        state, [](int i) { return static_cast<uint16_t>((0x81 + i % 32) << 8 | (0x40 + i % 63)); });
}
BENCHMARK(BM_GbkGlyphFetch)->Arg(1)->Arg(0)->ArgName("cache");

}  // namespace
