// "V - Video and keyboard": the Super VGA chip set from SUPER.VGA, the monitor,
// the 25-line screen, the enhanced keyboard and the keyboard layout.
#include <cstring>
#include <memory>
#include <string>

#include "config/dialogs.h"
#include "config/prompts.h"
#include "platform/machine.h"

namespace cfg {
namespace {

// Reads one line of at most chip_set_line_max characters into line (the rest of
// a longer line is skipped). False at the end of the file.
bool read_chip_set_line(pc::DosStream& file, char* line, size_t& length) {
    length = 0;
    int c = file.getc();
    if (c < 0) return false;
    while (c >= 0 && c != '\n') {
        if (length < chip_set_line_max) line[length++] = static_cast<char>(c);
        c = file.getc();
    }
    if (length > 0 && line[length - 1] == '\r') --length;
    line[length] = 0;
    return true;
}

// Runs the detection program of the program directory, straight, without a
// shell; what it prints goes to the console above the list (its line ends as
// the console's, as a DOS program's text output gives them).
void run_whichvga(Session& session) {
    std::string path;
    if (!build_path(session.term, session.state.program_dir, "WHICHVGA", path)) return;
    Terminal& term = session.term;
    const int status = session.machine.dos.exec(
        path, {}, [&term](const char* bytes, size_t count) { term.write(bytes, count); });
    if (status < 0) print(term, "Can not run %s\n", path.c_str());
}

// The chip-set choice, after a yes to the Super VGA question.
void choose_super_vga(Session& session) {
    Terminal& term = session.term;
    ConfigState& state = session.state;
    hx::SettingsRecord& r = state.record;

    std::string path;
    std::unique_ptr<pc::DosStream> file;
    if (build_path(term, state.program_dir, "SUPER.VGA", path)) {
        file = session.machine.dos.fopen(path, "rt");
    }
    if (!file) {
        put_text(term, "\a??? Super VGA definition file (SUPER.VGA) not found, Use VGA anyway.\n");
        r.super_vga = 0;
        return;
    }
    run_whichvga(session);

    put_text(term, "List of Super VGA chip sets:\n");
    ChipSetTable& table = state.chip_sets;
    table.clear();
    char line[chip_set_line_max + 1];
    size_t length = 0;
    while (read_chip_set_line(*file, line, length)) {
        const int number = table.count;
        if (!table.add_line(line, length) || number == table.count) continue;
        print(term, "\t%2d. %s\n", number, line);
    }
    file->close();
    if (table.more_lines) {
        print(term, "\t    (SUPER.VGA has more chip sets: only the first %d are listed)\n",
              chip_set_capacity);
    }
    const int n = table.count;
    print(term, "\t%2d. ------------------ None of above.\n", n);
    print(term, "\t%2d. 0x%04X 0x%04X ==== Keep old configuration\n", n + 1, r.svga_mode_ax.get(),
          r.svga_mode_bx.get());

    const int choice = numeric_prompt(term, "Identify your Super VGA Chip set", 0,
                                      static_cast<int16_t>(n + 1), static_cast<int16_t>(n + 1));
    if (choice == n) {
        r.super_vga = 0;
        put_text(term, "\a!!! Just Use VGA anyway. But you can add more cards in SUPER.VGA\n");
        return;
    }
    r.mono_monitor = 0;
    // A line whose numbers cannot be read keeps the old pair.
    if (choice < n && table.readable[static_cast<size_t>(choice)]) {
        r.svga_mode_ax.set(table.calls[static_cast<size_t>(choice)].ax);
        r.svga_mode_bx.set(table.calls[static_cast<size_t>(choice)].bx);
    }
    if (state.diagnostic) {
        print(term, "AX=0x%04X BX=0x%04X\n", r.svga_mode_ax.get(), r.svga_mode_bx.get());
    }
    print(term, "Do you want to start Super VGA 800x600 mode as default.[%s]? ",
          yes_no_text(r.super_vga));
    r.super_vga = static_cast<uint8_t>(yes_no(term, r.super_vga));
}

}  // namespace

int video_dialog(Session& session) {
    Terminal& term = session.term;
    hx::SettingsRecord& r = session.state.record;

    put_text(term, "\n\n");
    print(term, "Is your monitor a Super VGA supporting 800x600x16.... [%s]? ",
          yes_no_text(r.super_vga));
    r.super_vga = static_cast<uint8_t>(yes_no(term, r.super_vga));
    if (r.super_vga != 0) choose_super_vga(session);

    if (r.super_vga == 0) {
        print(term, "Is your monitor a MonoEGA, MonoVGA/MCGA...............[%s]? ",
              yes_no_text(r.mono_monitor));
        r.mono_monitor = static_cast<uint8_t>(yes_no(term, r.mono_monitor));
        print(term, "Do you want to use 25 lines if VGA screen installed...[%s]? ",
              yes_no_text(r.vga_25_lines));
        r.vga_25_lines = static_cast<uint8_t>(yes_no(term, r.vga_25_lines));
    }
    print(term, "\nDo you want to test for presence of enhenced keyboard..[%s]? ",
          yes_no_text(r.enhanced_keyboard));
    r.enhanced_keyboard = static_cast<uint8_t>(yes_no(term, r.enhanced_keyboard));
    r.keyboard_country = static_cast<uint8_t>(numeric_prompt(
        term, "Keyboard(0-English 1-French 2-German 3-Swedish)", 0, 3, r.keyboard_country));
    return 0;
}

}  // namespace cfg
