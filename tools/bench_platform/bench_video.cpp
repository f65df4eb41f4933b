// Speed of the video paths the programs lean on: the string-store fill of a
// whole 800x600 screen, a glyph drawn the runtime's way, and the conversion of
// the picture to pixels for snapshots and windows.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/snapshot.h"
#include "platform/vga.h"
#include "platform/video_bios.h"

namespace {

constexpr uint32_t screen_bytes_800x600 = 100 * 600;

// Every pixel of the 800x600 screen set to a colour: map mask k, FFh over the
// screen; map mask k XOR 0Fh, 00h over it.
void BM_Fill800x600AllPlanes(benchmark::State& state) {
    pc::Vga vga;
    vga.set_mode_state(pc::VideoMode::svga800x600);
    uint8_t colour = 1;
    for (auto _ : state) {
        vga.set_map_mask(colour);
        vga.fill(0, screen_bytes_800x600, 0xFF);
        vga.set_map_mask(colour ^ 0x0F);
        vga.fill(0, screen_bytes_800x600, 0x00);
        colour = static_cast<uint8_t>((colour + 1) & 0x0F);
        benchmark::DoNotOptimize(vga.plane(0));
    }
}
BENCHMARK(BM_Fill800x600AllPlanes)->Unit(benchmark::kMicrosecond);

// One 16x16 glyph in two plane passes, as the text drawing does it.
void BM_DrawChineseGlyph(benchmark::State& state) {
    pc::Vga vga;
    vga.set_mode_state(pc::VideoMode::svga800x600);
    uint8_t glyph[32];
    for (int i = 0; i < 32; ++i) glyph[i] = static_cast<uint8_t>(i * 37);
    uint32_t col = 0;
    for (auto _ : state) {
        vga.set_map_mask(0x0E);
        for (uint32_t row = 0; row < 16; ++row)
            for (uint32_t b = 0; b < 2; ++b) vga.write(row * 100 + col + b, glyph[row * 2 + b]);
        vga.set_map_mask(0x01);
        for (uint32_t row = 0; row < 16; ++row)
            for (uint32_t b = 0; b < 2; ++b)
                vga.write(row * 100 + col + b, static_cast<uint8_t>(~glyph[row * 2 + b]));
        col = (col + 2) % 98;
    }
}
BENCHMARK(BM_DrawChineseGlyph);

void render_benchmark(benchmark::State& state, pc::VideoMode mode) {
    pc::Vga vga;
    vga.set_mode_state(mode);
    for (int p = 0; p < 4; ++p)
        for (uint32_t i = 0; i < pc::Vga::plane_size; ++i)
            vga.plane(p)[i] = static_cast<uint8_t>(i * (p + 3));
    for (uint32_t i = 0; i < pc::Vga::text_memory_size; ++i)
        vga.text_memory()[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    for (auto _ : state) {
        vga.render(pixels, width, height, pc::rom_fonts().font_8x16);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_Render800x600(benchmark::State& state) {
    render_benchmark(state, pc::VideoMode::svga800x600);
}
BENCHMARK(BM_Render800x600)->Unit(benchmark::kMicrosecond);

void BM_Render640x480(benchmark::State& state) {
    render_benchmark(state, pc::VideoMode::vga640x480);
}
BENCHMARK(BM_Render640x480)->Unit(benchmark::kMicrosecond);

void BM_RenderText80x25(benchmark::State& state) {
    render_benchmark(state, pc::VideoMode::text80x25);
}
BENCHMARK(BM_RenderText80x25)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The PNG file of a snapshot (zlib at its default level).
void BM_WritePng800x600(benchmark::State& state) {
    pc::Vga vga;
    vga.set_mode_state(pc::VideoMode::svga800x600);
    for (uint32_t i = 0; i < 60000; i += 3) vga.plane(i % 4)[i] = 0xF0;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    vga.render(pixels, width, height, nullptr);
    const std::string path = "/tmp/bench_video_" + std::to_string(::getpid()) + ".png";
    for (auto _ : state) benchmark::DoNotOptimize(pc::write_png(path, pixels, width, height));
    std::remove(path.c_str());
}
BENCHMARK(BM_WritePng800x600)->Unit(benchmark::kMillisecond);

}  // namespace
