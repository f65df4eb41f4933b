// The configuration program's state for one run, and what its dialogs work on.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "config/super_vga.h"
#include "config/terminal.h"
#include "platform/dos.h"
#include "settings/settings_record.h"
#include "std/text_screen.h"

namespace pc {
class Machine;
}

namespace cfg {

// Palette register values of the 16 text colours (register 15 gets FFh; the card
// keeps its low six bits).
inline constexpr std::array<uint8_t, 16> standard_palette = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x38, 0x09, 0x12, 0x1B, 0x24, 0x2D, 0x36, 0xFF};

// Paths are built in a buffer of this size (the longest path is one less): as
// long as the host's paths.
inline constexpr size_t path_buffer_size = pc::host_path_max + 1;

struct ConfigState {
    std::string program_dir;      // the program's own directory, no trailing separator
    std::string config_dir;       // where HXSDK.CFG is saved
    hx::SettingsRecord record{};  // all zero until the load
    int64_t record_position = 0;
    bool diagnostic = false;  // "-X": the Super VGA dialog shows the mode-set values
    // The colour dialog darkens entries of this copy; they stay dark for the run.
    std::array<uint8_t, 16> working_palette = standard_palette;
    ChipSetTable chip_sets;
    txt::TextScreen screen;
};

struct Session {
    pc::Machine& machine;
    Terminal& term;
    ConfigState& state;
};

// "dir/name" when it fits the path buffer; otherwise prints why and returns false.
bool build_path(Terminal& term, const std::string& dir, const char* name, std::string& path);

}  // namespace cfg
