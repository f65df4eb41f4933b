// HXSDK.CFG of any content and length, and hxcard's start-up over it as far as
// its first frame: the record read over the built-in one, the runtime started
// (video type, palette, font and its cache, dictionaries, input methods), the
// main screen drawn with the current card and its hint, two Escapes through the
// item screen, and the shutdown that writes the record and the dictionaries
// back. The data files come from the program directory of the build, else
// from the Release build's, or the one HX_FUZZ_PROGRAM_DIR names; the settings
// file and everything written go to a directory in memory.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "addressbook/main_screen.h"
#include "cards/card_store.h"
#include "platform/machine.h"
#include "runtime/ime/methods.h"
#include "runtime/input/keyboard.h"
#include "runtime/ui/runtime.h"

namespace {

// Presses Escape whenever the program waits with an empty keyboard buffer, on
// the virtual clock; a run that keeps waiting is a hang.
class EscapeFrontend final : public pc::Frontend {
public:
    void pump(pc::Machine& m) override {
        if (m.keyboard.buffer_empty() && ++polls_ % 8 == 0) m.keyboard.press(pc::PcKey::esc, {});
    }
    void idle(pc::Machine& m) override {
        m.clock.advance(1);
        if (++idles_ > 100000) {
            std::fprintf(stderr, "the program waited without end\n");
            std::abort();
        }
    }
    bool mirror_console() const override { return false; }
    bool virtual_time() const override { return true; }

private:
    uint64_t polls_ = 0;
    uint64_t idles_ = 0;
};

// A directory in memory for the run, removed when the fuzzer ends.
const char* work_dir() {
    static char dir[] = "/dev/shm/hxcard-fuzz-XXXXXX";
    static const bool made = [] {
        if (mkdtemp(dir) == nullptr) std::abort();
        setenv("HXNET", dir, 1);
        unsetenv("HXDIC");
        unsetenv("HXZK");
        std::atexit([] { std::filesystem::remove_all(dir); });
        return true;
    }();
    (void)made;
    return dir;
}

// The program directory whose data files (fonts, dictionaries) the start-up reads.
const std::string& program_dir() {
    static const std::string dir = [] {
        // The one named, else the fuzz build's own, else that of the Release
        // build beside it (./run.sh and ./test.sh make it), which has them.
        const char* chosen = std::getenv("HX_FUZZ_PROGRAM_DIR");
        if (chosen != nullptr && chosen[0] != '\0') {
            if (std::filesystem::exists(std::string(chosen) + "/CCLIB.16"))
                return std::string(chosen);
            std::fprintf(stderr, "HX_FUZZ_PROGRAM_DIR: no data files in %s\n", chosen);
            std::abort();
        }
        for (const char* d : {HX_PROGRAM_DIR, HX_RELEASE_PROGRAM_DIR})
            if (std::filesystem::exists(std::string(d) + "/CCLIB.16")) return std::string(d);
        std::fprintf(stderr,
                     "no data files in %s or %s: build them (--target hx_data) or set "
                     "HX_FUZZ_PROGRAM_DIR to a program directory that has them\n",
                     HX_PROGRAM_DIR, HX_RELEASE_PROGRAM_DIR);
        std::abort();
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string dir = work_dir();
    {
        std::ofstream out(dir + "/HXSDK.CFG", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    pc::PlatformConfig config;
    config.frontend = pc::FrontendKind::headless;
    pc::Machine machine(config, std::make_unique<EscapeFrontend>());
    const std::string program = program_dir() + "/hxcard";
    machine.dos.set_program_path(program);

    book::MainScreen* screen = nullptr;
    book::CardStore store([&screen](const char* text) {
        if (screen != nullptr) book::show_message(*screen, text);
    });
    // The book of a first start: one blank card (nothing read, nothing saved).
    store.insert(book::blank_card());
    hx::Runtime rt(machine);
    hx::runtime_start(rt, program);
    hx::InputMethods methods(rt.dictionaries, rt.pinyin, machine.dos, rt.dirs, rt.paths, rt.blocks);
    hx::install_input_methods(rt.ime_context, methods);
    book::MainScreen main_screen(rt, store);
    screen = &main_screen;
    book::run_main_screen(main_screen);
    screen = nullptr;
    hx::runtime_shutdown(rt);
    return 0;
}
