// Platform settings: the HXPC_ environment variables that choose the emulated
// hardware and the front-end. The programs' own command lines are fixed by the
// programs, so everything about the emulated PC is set here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/gbk.h"

namespace pc {

enum class FrontendKind { sdl, term, headless };
enum class AdapterKind { vga, ega, vga_mono, ega_mono };
enum class KeyboardKind { enhanced, basic };

struct PlatformConfig {
    std::optional<FrontendKind> frontend;    // HXPC_FRONTEND; unset: choose by what the host has
    std::string script;                      // HXPC_SCRIPT: headless input script
    std::string out_dir = ".";               // HXPC_OUT: where snapshots go
    std::string screen_file;                 // HXPC_SCREEN: final screen text at every end
    int scale = 0;                           // HXPC_SCALE: window scale, 0 = fit the display
    AdapterKind adapter = AdapterKind::vga;  // HXPC_ADAPTER
    int mouse_buttons = 2;                   // HXPC_MOUSE: 0 (no mouse), 2, 3
    KeyboardKind keyboard = KeyboardKind::enhanced;                  // HXPC_KEYBOARD
    std::array<std::string, 4> com{"none", "none", "none", "none"};  // HXPC_COM1..4
    std::array<std::string, 4> lpt{"none", "none", "none", "none"};  // HXPC_LPT1..4
    uint32_t dos_memory_kb = 16384;  // HXPC_DOS_MEMORY: size of the DOS block arena
    std::string sound_log;           // HXPC_SOUND: log file of tones
    std::string fault;               // HXPC_FAULT: critical errors to inject
    std::string latency_log;         // HXPC_LATENCY_LOG: keystroke-to-screen times
    std::string modem_log;           // HXPC_MODEM_LOG: the AT dialogue of modem: ports
    std::string drive_c = "/";       // HXPC_DRIVE_C: host directory of DOS drive C
    // HXPC_TEXT: which characters host text, code entry and imports may put
    // into the programs' text (text already there is read whole either way).
    gbk::Repertoire text = gbk::Repertoire::gbk;
};

// Reads the HXPC_ variables through getenv. An unknown value gives an error
// text that names the setting and its allowed values, and no config.
struct ConfigResult {
    std::optional<PlatformConfig> config;
    std::string error;
};
ConfigResult read_platform_config();

// The same from a lookup function, for tests.
ConfigResult read_platform_config(const char* (*lookup)(const char* name));

// One platform setting as the programs' --help and the manual pages list it:
// its name ("HXPC_COM1..HXPC_COM4" stands for four) and what it takes.
struct SettingDoc {
    const char* name;
    const char* text;
};
// Every setting read_platform_config reads, in the order of the README.
extern const SettingDoc platform_setting_docs[];
extern const size_t platform_setting_doc_count;

// The settings as lines for --help: "  NAME  text", the texts aligned.
std::string platform_settings_help();

}  // namespace pc
