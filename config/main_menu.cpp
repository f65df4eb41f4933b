/*
 * Shows the main menu, hands each letter to its dialog and writes the settings file on S. The
 * dialogs share one record in the session's state, and their changes reach the disk only through
 * the save. The save first reads what the old file holds behind the record, then writes header,
 * record and that tail into a replacement file and commits it. A failed save still ends the
 * program, with an exit code of its own.
 */
#include "config/main_menu.h"

#include <memory>
#include <vector>

#include "config/dialogs.h"
#include "platform/machine.h"
#include "platform/safe_save.h"

namespace cfg {
namespace {

void print_menu(Terminal& term) {
    put_text(term, "\n\nOptions:\n");
    put_text(term, "\n");
    put_text(term, "             C - Color settings\n");
    put_text(term, "             G - General options\n");
    put_text(term, "             V - Video and keyboard\n");
    put_text(term, "             I - Install printer driver\n");
    put_text(term, "             P - Printer settings\n");
    put_text(term, "             S - Save and quit\n");
    put_text(term, "             Q - Quit without save\n");
    put_text(term, "\n");
    put_text(term, "Enter your option: ");
}

// Only a to z are changed, so 'g' becomes 'G'; every other 16-bit key code passes through as it
// is.
uint16_t upper(uint16_t key) {
    return key >= 'a' && key <= 'z' ? static_cast<uint16_t>(key - 'a' + 'A') : key;
}

// Everything an existing settings file holds after the header and the record.
bool read_tail(pc::Dos& dos, const std::string& path, std::vector<uint8_t>& tail) {
    tail.clear();
    std::unique_ptr<pc::DosStream> old = dos.fopen(path, "rb");
    // No file, no tail; a file that is there but cannot be read is not replaced.
    if (!old) return !dos.exists(path);
    const int64_t keep_from =
        static_cast<int64_t>(hx::settings_file_header_size + hx::settings_record_size);
    if (old->seek(0, pc::SeekFrom::end) != 0) return false;
    const int64_t size = old->tell();
    if (size < 0) return false;
    // A file that ends at or before the end of the record has no tail, which is a success with an
    // empty vector.
    if (size <= keep_from) return true;
    if (old->seek(keep_from, pc::SeekFrom::start) != 0) return false;
    tail.resize(static_cast<size_t>(size - keep_from));
    // A short read counts as a failure, because saving with part of the tail would lose the rest
    // for good.
    return old->read(tail.data(), tail.size()) == tail.size();
}

}  // namespace

int save_record(Session& session) {
    ConfigState& state = session.state;
    pc::Dos& dos = session.machine.dos;
    // With no configuration directory the bare file name is used, which means the current
    // directory.
    std::string path = hx::settings_file_name;
    if (!state.config_dir.empty()) {
        if (!build_path(session.term, state.config_dir, hx::settings_file_name, path)) {
            session.machine.say_at_exit("hxsdkcfg: cannot save the settings: the path of " +
                                        std::string(hx::settings_file_name) + " in " +
                                        state.config_dir + " is too long");
            return -1;
        }
    }
    std::vector<uint8_t> tail;
    // The tail has to be in memory before commit() below puts the new file in the old one's place.
    bool ok = read_tail(dos, path, tail);
    if (ok) {
        // The new file takes the old one's place only once it is whole on the disk.
        pc::FileReplacement file(dos, path, hx::settings_temp_label);
        ok = file.open("wb");
        if (ok) {
            // The record may have been loaded from a marker's offset inside the executable; from
            // here on the position is the one in the settings file.
            state.record_position = static_cast<int64_t>(hx::settings_file_header_size);
            const auto& header = hx::settings_file_header();
            pc::DosStream& out = *file.stream();
            ok = out.write(header.data(), header.size()) == header.size() &&
                 out.write(hx::record_bytes(state.record), hx::settings_record_size) ==
                     hx::settings_record_size &&
                 out.write(tail.data(), tail.size()) == tail.size();
            // One short write stops the chain above, and the new file is then never committed.
            ok = ok && file.commit();
        }
    }
    if (!ok) {
        print(session.term, "\nCan not save file: %s\n", path.c_str());
        // The screen is cleared at the end: standard error keeps it.
        session.machine.say_at_exit("hxsdkcfg: cannot save " + dos.resolve(path) +
                                    "; the settings file is as it was");
        return -1;
    }
    return 0;
}

// The exit status of an S whose save failed (a plain S or Q ends with 1).
constexpr int save_failed_exit = 5;

int run_main_menu(Session& session) {
    for (;;) {
        print_menu(session.term);
        for (;;) {
            const uint16_t key = upper(session.term.read_key());
            // Stays null for R, which therefore only leaves the key loop and prints the menu
            // again.
            int (*dialog)(Session&) = nullptr;
            switch (key) {
            case 'C': dialog = colour_dialog; break;
            case 'G': dialog = general_options_dialog; break;
            case 'V': dialog = video_dialog; break;
            case 'I': dialog = install_driver_dialog; break;
            case 'P': dialog = printer_dialog; break;
            case 'R': break;
            case 'Q': return 1;
            case 'S': return save_record(session) == 0 ? 1 : save_failed_exit;
            // Continues the inner loop: an unknown key is passed over without printing the menu
            // again.
            default: continue;
            }
            // The result is not used: after a failed dialog the menu comes back just the same.
            if (dialog != nullptr) dialog(session);
            break;
        }
    }
}

}  // namespace cfg
