// The Chinese font files of any content and length (CCLIB.16, GBKEXT.16,
// cclib.24, gbkext.24, cut from one input), opened as the runtime opens them
// (the 16-dot one with its cache) and fetched from at both sizes: no read
// outside what was read, and every GBK code beyond GB2312 gives the
// extension's glyph when the file holds it in full, else the hollow square.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "runtime/core/font.h"
#include "runtime/core/font_layout.h"
#include "runtime/core/memory_blocks.h"
#include "runtime/ime/ime_state.h"
#include "runtime/input/mouse.h"
#include "runtime/print/print_engine.h"

namespace {

// A directory in memory for the files, removed when the fuzzer ends.
const std::string& work_dir() {
    static const std::string dir = [] {
        static char name[] = "/dev/shm/hxcard-font-fuzz-XXXXXX";
        if (mkdtemp(name) == nullptr) std::abort();
        std::atexit([] { std::filesystem::remove_all(name); });
        return std::string(name);
    }();
    return dir;
}

void write(const std::string& name, const uint8_t* data, size_t size) {
    std::ofstream out(work_dir() + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The next piece of the input: a 16-bit length, then that many bytes (or what
// is left).
std::vector<uint8_t> piece(const uint8_t*& data, size_t& size, uint32_t scale) {
    if (size < 2) return {};
    size_t n = static_cast<size_t>(data[0] | data[1] << 8) * scale;
    data += 2;
    size -= 2;
    n = n < size ? n : size;
    std::vector<uint8_t> out(data, data + n);
    data += n;
    size -= n;
    return out;
}

void check(bool ok, const char* what, uint16_t code) {
    if (ok) return;
    std::fprintf(stderr, "%s: code %04X\n", what, code);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool cache = (data[0] & 1) != 0;
    ++data;
    --size;
    // Lengths in glyphs' worth of bytes at most, so that short and long files
    // both come up; the last piece is the rest.
    const std::vector<uint8_t> cclib16 = piece(data, size, 4);
    const std::vector<uint8_t> ext16 = piece(data, size, 8);
    const std::vector<uint8_t> cclib24 = piece(data, size, 4);
    const std::vector<uint8_t> ext24(data, data + size);
    write("CCLIB.16", cclib16.data(), cclib16.size());
    write("GBKEXT.16", ext16.data(), ext16.size());
    write("cclib.24", cclib24.data(), cclib24.size());
    write("gbkext.24", ext24.data(), ext24.size());

    // No front-end: nothing here waits or draws.
    pc::Machine machine(pc::PlatformConfig{}, nullptr);
    pc::Dos& dos = machine.dos;
    hx::SettingsRecord settings = hx::builtin_settings;
    settings.font_memory = cache ? 1 : 0;
    settings.fanti = 0;
    hx::MemoryBlocks blocks;
    hx::FontState font;
    const hx::FontSources sources = hx::directory_font_sources(dos, work_dir(), blocks);
    if (hx::font_open(font, dos, settings, sources) < 0) std::abort();

    hx::ScreenState screen;
    hx::InputState input;
    hx::MouseState mouse;
    hx::ImeState ime;
    hx::Io io({machine, settings, font, screen}, input, mouse, ime);
    hx::Directories dirs;
    hx::PathBuffer paths;
    hx::PrintJob job;
    hx::Printer printer{io, dirs, paths, job};
    job.cclib24.open(dos, dos.open(work_dir() + "/cclib.24", pc::OpenMode::read));
    job.gbkext24.open(dos, dos.open(work_dir() + "/gbkext.24", pc::OpenMode::read));
    job.chinese24 = &job.cclib24;
    job.extension24 = &job.gbkext24;

    const uint8_t* s = hx::fetch_chinese_glyph(font, 0xA1, 0xF5);
    const std::vector<uint8_t> square16(s, s + 32);
    const auto square24 = hx::print_glyph24(printer, 0xA1, 0xF5);

    // Fixed codes at the edges of every file and rule, then codes from the input.
    std::vector<uint16_t> codes = {0xA1A1, 0xA1FE, 0xA3B0, 0xA9FE, 0xAFA1, 0xABC0, 0xB0A1,
                                   0xD7FA, 0xD7FB, 0xF7FE, 0xFEFE, 0x8140, 0x81FE, 0xA0FE,
                                   0xA140, 0xFEA0, 0xA2A1, 0xA8C0, 0x8040, 0xFF40, 0x817F,
                                   0x81FF, 0x3021, 0x0000, 0xFFFF, 0xE946, 0x86B4};
    for (size_t i = 0; i + 1 < ext24.size() && codes.size() < 96; i += 2)
        codes.push_back(static_cast<uint16_t>(ext24[i] << 8 | ext24[i + 1]));

    for (uint16_t code : codes) {
        const auto first = static_cast<uint8_t>(code >> 8);
        const auto second = static_cast<uint8_t>(code);
        const uint8_t* g = hx::fetch_chinese_glyph(font, first, second);
        std::vector<uint8_t> g16(g, g + 32);
        const auto g24 = hx::print_glyph24(printer, first, second);
        const int32_t n = font::gbk_ext_number(first, second);
        if (n < 0) continue;
        const size_t at16 = static_cast<size_t>(n) * 32;
        const size_t at24 = static_cast<size_t>(n) * font::glyph24_bytes;
        if (at16 + 32 <= ext16.size())
            check(std::memcmp(g16.data(), ext16.data() + at16, 32) == 0,
                  "16-dot glyph not the file's", code);
        else check(g16 == square16, "16-dot glyph past the end not the square", code);
        if (at24 + font::glyph24_bytes <= ext24.size())
            check(std::memcmp(g24.data(), ext24.data() + at24, font::glyph24_bytes) == 0,
                  "24-dot glyph not the file's", code);
        else check(g24 == square24, "24-dot glyph past the end not the square", code);
    }
    hx::font_close(font);
    hx::release_blocks(dos, blocks);
    return 0;
}
