// hx_icon: draws hxcard's icon from its drawing into the hicolor theme's
// layout.
//   hx_icon DRAWING OUT_DIR SIZE...
// writes OUT_DIR/SIZExSIZE/apps/hxcard.png for each size and
// OUT_DIR/scalable/apps/hxcard.svg; each file goes in whole or not at all.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/snapshot.h"
#include "tools/common/output.h"
#include "tools/common/source.h"
#include "tools/icon/drawing.h"

namespace fs = std::filesystem;

// The drawing is parsed once, before anything is written, and rendered afresh for each size; sizes
// are checked in turn, so a bad one ends the run with the earlier pictures already in place.
int main(int argc, char** argv) {
    tools::set_program_name(argv[0]);
    if (argc < 4) tools::fail("usage: hx_icon DRAWING OUT_DIR SIZE...");
    const tools::SourceFile source = tools::read_source(argv[1]);
    icon::ParseError error;
    const std::optional<icon::Drawing> drawing = icon::parse_drawing(source.bytes, error);
    if (!drawing) tools::fail_at(source.path, error.line, error.message);
    const fs::path out = argv[2];
    std::error_code ec;
    for (int i = 3; i < argc; ++i) {
        unsigned long size = 0;
        // The upper bound also keeps the cast to int below exact.
        if (!tools::parse_number(argv[i], size) || size < 8 || size > 1024)
            tools::fail(std::string("a size must be 8 to 1024: ") + argv[i]);
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const fs::path dir = out / name / "apps";
        fs::create_directories(dir, ec);
        // The .part file shares its target's directory, so the rename stays within one file system
        // and swaps the finished picture in whole.
        const fs::path png = dir / "hxcard.png", part = dir / "hxcard.png.part";
        const int n = static_cast<int>(size);
        if (!pc::write_png_rgba(part.string(), icon::render(*drawing, n), n, n)) {
            // Drops whatever a failed write left behind; an older hxcard.png has not been touched
            // yet.
            fs::remove(part, ec);
            tools::fail("cannot write " + png.string());
        }
        fs::rename(part, png, ec);
        if (ec) tools::fail("cannot write " + png.string() + ": " + ec.message());
    }
    // The SVG scales by itself, so one copy is written, after the last PNG.
    fs::create_directories(out / "scalable/apps", ec);
    tools::write_file_atomic((out / "scalable/apps/hxcard.svg").string(), icon::to_svg(*drawing));
    return 0;
}
