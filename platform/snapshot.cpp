/*
 * Saves the emulated screen twice under one base name: first the rendered pixels, then the text
 * lines, taken from video memory or the cell record depending on the mode.
 */
#include "platform/snapshot.h"

#include <cstdio>

#include "platform/machine.h"

namespace pc {

std::vector<std::string> current_screen_text(const Machine& machine) {
    VideoMode m = machine.vga.mode();
    if (m == VideoMode::text80x25 || m == VideoMode::mono80x25) return screen_text(machine.vga);
    return screen_text(machine.cells);
}

bool write_snapshot(Machine& machine, const std::string& dir, const std::string& name) {
    std::string base = (dir.empty() ? std::string(".") : dir) + "/" + name;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    machine.vga.render(pixels, width, height, rom_fonts().font_8x16);
    if (!write_png(base + ".png", pixels, width, height)) return false;
    std::FILE* f = std::fopen((base + ".txt").c_str(), "w");
    if (f == nullptr) return false;
    for (const std::string& line : current_screen_text(machine)) {
        std::fputs(line.c_str(), f);
        std::fputc('\n', f);
    }
    // stdio buffers the lines, so a failed write may surface only here; the PNG already exists by
    // then.
    return std::fclose(f) == 0;
}

}  // namespace pc
