// "P - Printer settings" and "I - Install printer driver".
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/dialogs.h"
#include "config/prompts.h"
#include "platform/machine.h"

namespace cfg {
namespace {

// Driver file layout: the magic, then the 196-byte driver block of the record.
constexpr uint8_t driver_magic[4] = {'H', 'X', 'S', 0};
// The name opens the driver block, so it starts right after the four magic bytes and ends at 4 +
// 20 = 24, inside the 30 bytes the list reads.
constexpr size_t driver_name_offset = 4;
constexpr size_t driver_name_size = sizeof(hx::PrinterDriver::driver_name);
// The list reads this much of each file: the magic and the name.
constexpr size_t driver_peek_size = 30;
// The numbers offered run from 0 to 19 at most; further driver files are not listed.
constexpr int driver_list_capacity = 20;
// Directory search attributes: read-only, hidden and directory entries included.
constexpr uint8_t driver_search_attributes = 0x01 | 0x02 | 0x10;

// A driver name held in 20 bytes: up to its zero, or all 20 when there is none.
std::string driver_name_text(const uint8_t* bytes) {
    // The length is tested before the byte is read, so a name that fills all 20 bytes is not read
    // past its end.
    size_t length = 0;
    while (length < driver_name_size && bytes[length] != 0) ++length;
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

// Puts the working directory and drive back however the dialog ends.
class DirectoryGuard {
public:
    // Drive and directory are noted here, so the guard has to be built before either is changed.
    explicit DirectoryGuard(pc::Dos& dos)
        : dos_(dos), drive_(dos.current_drive()), dir_(dos.current_directory()) {}
    ~DirectoryGuard() { restore(); }
    // A copy would put the directory back a second time, at a moment of its own.
    DirectoryGuard(const DirectoryGuard&) = delete;
    DirectoryGuard& operator=(const DirectoryGuard&) = delete;
    // Works once only: after an early call the destructor does nothing, so later directory changes
    // would not be undone.
    void restore() {
        if (restored_) return;
        restored_ = true;
        // DOS keeps a current directory for each drive, so the drive goes first; a directory
        // without a drive letter then applies to the right one.
        dos_.set_current_drive(drive_);
        dos_.change_directory(dir_);
    }

private:
    pc::Dos& dos_;
    int drive_;
    std::string dir_;
    bool restored_ = false;
};

// The drive a DOS path names with its first letter ("A" is 0 here), if any.
int drive_of(const std::string& path) {
    // "c:\hx" gives 2, while "/opt/hx" has no drive and gives -1.
    if (path.size() >= 2 && path[1] == ':') {
        char letter = path[0];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
        if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    }
    return -1;
}

// One number to ask for and its range. Exactly one of the two member pointers is set: field for a
// byte of the record itself, driver_field for a byte of the driver block inside it.
struct PromptField {
    const char* text;
    int16_t low;
    int16_t high;
    uint8_t hx::SettingsRecord::*field;
    uint8_t hx::PrinterDriver::*driver_field;
};

}  // namespace

int printer_dialog(Session& session) {
    hx::SettingsRecord& r = session.state.record;
    using R = hx::SettingsRecord;
    using D = hx::PrinterDriver;
    // The values kept in the driver block (paper length and width, margins) are overwritten when a
    // driver is installed, so they belong to the driver; the others survive an installation. Each
    // range fits in a byte.
    const PromptField prompts[] = {
        {"Printer port (0=Lpt1  1=Lpt2  2=Lpt3  3=Lpt4)......", 0, 3, &R::printer_port, nullptr},
        {"Double strike for 9 pin printing (0=NO, 1=YES).....", 0, 1, &R::double_strike, nullptr},
        {"Paper feeding (0=Manual 1=Continuous)..............", 0, 1, &R::paper_feed, nullptr},
        {"Default paper length in lines (1 line= 1/6 inch)..", 20, 90, nullptr, &D::paper_length},
        {"Paper length adjustment in dots(1 dot= 1/30 line)..", 0, 30, &R::paper_length_adjust,
         nullptr},
        {"Default top margin in lines (1 line= 1/6 inch).....", 2, 20, nullptr, &D::top_margin},
        {"Default bottom margin in lines (1 line= 1/6 inch)..", 2, 20, nullptr, &D::bottom_margin},
        {"Paper width in number of Chinese chars............", 20, 70, nullptr, &D::paper_width},
        {"Default left margin in number of Chinese chars.....", 0, 20, nullptr, &D::left_margin},
        {"Default right margin in number of Chinese chars....", 0, 20, nullptr, &D::right_margin},
        {"Default space between 2 lines(in dots).............", 0, 72, &R::line_spacing, nullptr},
    };
    put_text(session.term, "\n\n");
    for (const PromptField& p : prompts) {
        // The reference lets one call both show the old value and store the new one, wherever the
        // byte lives.
        uint8_t& field = p.field != nullptr ? r.*(p.field) : r.driver.*(p.driver_field);
        field = static_cast<uint8_t>(numeric_prompt(session.term, p.text, p.low, p.high, field));
    }
    return 0;
}

// Lists the drivers in the program directory, asks for one and copies its block into the record.
// The record changes only at the final copy, so each earlier return leaves the installed driver as
// it was.
int install_driver_dialog(Session& session) {
    Terminal& term = session.term;
    ConfigState& state = session.state;
    pc::Dos& dos = session.machine.dos;

    DirectoryGuard guard(dos);
    // The search pattern below has no directory, so it looks in the current one.
    dos.change_directory(state.program_dir);
    // In DOS, changing the directory on another drive does not make that drive current, so the
    // drive is set as well.
    if (const int drive = drive_of(state.program_dir); drive >= 0) dos.set_current_drive(drive);

    const std::string installed = driver_name_text(state.record.driver.driver_name);
    print(term, "\n\nPrinter driver currently installed: %s\n", installed.c_str());

    pc::FindData found;
    if (!dos.find_first("*.drv", driver_search_attributes, found)) {
        print(term, "\nNo printer driver available (Copy *.DRV to directory: %s.)!\n\n",
              state.program_dir.c_str());
        // The guard's destructor puts drive and directory back on this way out.
        return -1;
    }
    put_text(term, "\nPrinter Drivers Available:\n\n");
    std::vector<std::string> drivers;
    // Stays -1, outside the range offered, when no listed driver bears the installed name. If
    // several do, the last one becomes the default.
    int default_choice = -1;
    do {
        const int number = static_cast<int>(drivers.size());
        // The name is added even if the file turns out unreadable, so that the number printed is
        // also its index in the vector.
        drivers.push_back(found.name);
        std::string shown = "(can not read)";
        std::string path;
        if (build_path(term, state.program_dir, found.name.c_str(), path)) {
            if (std::unique_ptr<pc::DosStream> file = dos.fopen(path, "rb")) {
                // Zeroed first, so a short file gives a shorter name: one of 10 bytes leaves at
                // most 6 for it. The magic is not checked until a driver is chosen.
                uint8_t head[driver_peek_size] = {};
                file->read(head, sizeof head);
                shown = driver_name_text(head + driver_name_offset);
                if (shown == installed) default_choice = number;
            }
        }
        print(term, "\t%2d. %-15s - %-20s\n", number, found.name.c_str(), shown.c_str());
    } while (static_cast<int>(drivers.size()) < driver_list_capacity && dos.find_next(found));
    put_text(term, "\n");
    // The search is over, so drive and directory are put back before the prompt waits for the
    // user.
    guard.restore();

    // At least one driver was found, so the upper limit is 0 or more.
    const int16_t choice = numeric_prompt(term, "Enter printer driver number ", 0,
                                          static_cast<int16_t>(drivers.size() - 1),
                                          static_cast<int16_t>(default_choice));
    const std::string& name = drivers[static_cast<size_t>(choice)];
    std::string path;
    if (!build_path(term, state.program_dir, name.c_str(), path)) return -1;
    std::unique_ptr<pc::DosStream> file = dos.fopen(path, "rb");
    if (!file) {
        print(term, "Can not open file: %s\n", path.c_str());
        return -1;
    }
    // Reading the magic also moves the stream to byte 4, where the driver block begins. A file too
    // short for the magic is refused like one with a wrong magic.
    uint8_t magic[sizeof driver_magic] = {};
    if (file->read(magic, sizeof magic) != sizeof magic ||
        std::memcmp(magic, driver_magic, sizeof magic) != 0) {
        print(term, "Printer driver error in file: %s\n", path.c_str());
        return -1;
    }
    // A short file replaces only the bytes it holds; the rest of the block stays.
    uint8_t block[sizeof(hx::PrinterDriver)];
    const size_t got = file->read(block, sizeof block);
    // The read is limited to the size of the block, so the copy cannot run past the driver in the
    // record. A file of 54 bytes replaces 50 bytes and leaves the other 146.
    std::memcpy(&state.record.driver, block, got);
    print(term, "Now installing printer driver: %s - %s\n", name.c_str(),
          driver_name_text(state.record.driver.driver_name).c_str());
    return 0;
}

}  // namespace cfg
