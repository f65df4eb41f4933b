// A machine with the screen up, LPT1 writing to a file in the test directory,
// a driver block in the settings and small synthetic 24-dot fonts.
#pragma once

#include <cstring>
#include <iterator>

#include "../rig.h"
#include "runtime/print/driver_file.h"
#include "runtime/print/print_engine.h"

namespace hxtest {

// 24-dot glyphs whose bytes tell where they came from: byte k of ASCII glyph a
// is a + k; byte k of Chinese glyph g is g + 3k + salt (cclibf.24 has salt 1).
inline std::vector<uint8_t> synthetic_ascii24() {
    std::vector<uint8_t> b(256 * 36);
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t k = 0; k < 36; ++k) b[a * 36 + k] = static_cast<uint8_t>(a + k);
    return b;
}
inline std::vector<uint8_t> synthetic_cclib24(uint32_t glyphs, uint8_t salt) {
    std::vector<uint8_t> b(glyphs * 72);
    for (uint32_t g = 0; g < glyphs; ++g)
        for (uint32_t k = 0; k < 72; ++k) b[g * 72 + k] = static_cast<uint8_t>(g + 3 * k + salt);
    return b;
}

struct PrintRig : Rig {
    PrintRig() {
        settings.screen_saver_minutes = 0;
        start_video(6);
        open_font();
        dirs.program = dirs.font = dirs.dictionary = dirs.network = dir.string();
        use_port("file:" + out().string());
    }
    std::filesystem::path out() const { return dir / "lpt1.prn"; }

    void use_port(const std::string& setting) {
        std::string error;
        machine->lpt[0] =
            std::make_unique<pc::PrinterPort>(pc::make_printer_backend(setting, error));
    }
    void use_backend(std::unique_ptr<pc::PrinterBackend> backend) {
        machine->lpt[0] = std::make_unique<pc::PrinterPort>(std::move(backend));
    }
    // A driver block from plain fields (checked as the driver builder checks it).
    void use_driver(const print::DriverFields& f) {
        print::DriverBlock block{};
        std::string problem;
        ASSERT_TRUE(print::encode_driver_block(f, block, &problem)) << problem;
        std::memcpy(&settings.driver, block.data(), block.size());
    }
    // One of the shipped drivers of the program directory.
    void use_shipped_driver(const std::string& name) {
        std::ifstream in(std::filesystem::path(HX_PROGRAM_DIR) / (name + ".drv"), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        ASSERT_EQ(bytes.size(), print::driver_file_bytes) << name;
        std::memcpy(&settings.driver, bytes.data() + 4, print::driver_block_bytes);
    }
    // The 24-dot fonts (the Chinese ones hold the glyphs up to row D7h).
    void write_fonts24(bool ascii = true, bool simplified = true, bool traditional = true) {
        const uint32_t glyphs = 50 * 94;
        if (ascii) write_file(dir / "ascii.24", synthetic_ascii24());
        if (simplified) write_file(dir / "cclib.24", synthetic_cclib24(glyphs, 0));
        if (traditional) write_file(dir / "cclibf.24", synthetic_cclib24(glyphs, 1));
    }
    std::vector<uint8_t> printed() {
        machine->lpt[0]->end_of_job();
        std::ifstream in(out(), std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
    }
    std::string bar() const { return pc::screen_text(machine->cells)[24]; }

    hx::Directories dirs;
    hx::PathBuffer paths;
    hx::PrintJob job;
    hx::Printer printer{*io, dirs, paths, job};
};

// The 9-pin default driver of the built-in record, with chosen paper.
inline print::DriverFields nine_pin(uint8_t paper_width = 40, uint8_t left = 0, uint8_t right = 0) {
    print::DriverFields f;
    f.name = "test 9-pin";
    f.printer_class = 0;
    f.paper_width = paper_width;
    f.left_margin = left;
    f.right_margin = right;
    f.reset_sequence = "\033@";
    f.advance_format = "\033J%c\r";
    f.graphics_format = "\033K%c%c";
    return f;
}

// The commands of a 9-pin stream: advances (ESC J n CR) and graphics
// (ESC K nL nH, then n bytes), in order.
struct NinePinCommand {
    char kind;  // 'J' or 'K'
    int value;  // dots, or columns
    std::vector<uint8_t> data;
    bool operator==(const NinePinCommand&) const = default;
};
inline std::vector<NinePinCommand> parse_nine_pin(const std::vector<uint8_t>& s, size_t from = 0) {
    std::vector<NinePinCommand> out;
    size_t i = from;
    while (i < s.size()) {
        if (s[i] == 0x1B && i + 3 < s.size() && s[i + 1] == 'J' && s[i + 3] == '\r') {
            out.push_back({'J', s[i + 2], {}});
            i += 4;
        } else if (s[i] == 0x1B && i + 3 < s.size() && s[i + 1] == 'K') {
            const int n = s[i + 2] | s[i + 3] << 8;
            i += 4;
            const size_t end = std::min(s.size(), i + static_cast<size_t>(n));
            out.push_back({'K', n,
                           std::vector<uint8_t>(s.begin() + static_cast<long>(i),
                                                s.begin() + static_cast<long>(end))});
            i = end;
        } else if (s[i] == 0x1B && i + 1 < s.size() && s[i + 1] == '@') {
            i += 2;
        } else {
            ADD_FAILURE() << "unexpected byte " << int(s[i]) << " at " << i;
            break;
        }
    }
    return out;
}
inline std::vector<int> values_of(const std::vector<NinePinCommand>& cmds, char kind) {
    std::vector<int> v;
    for (const auto& c : cmds)
        if (c.kind == kind) v.push_back(c.value);
    return v;
}

}  // namespace hxtest
