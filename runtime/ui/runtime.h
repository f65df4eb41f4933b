// The runtime as one object: every state struct of the display and input
// runtime, created by the application after its own data is loaded, started
// once and shut down once. Start-up resolves the directories, installs the
// break and critical-error handlers, loads the settings, chooses and sets the
// video type, opens the 16-dot font and loads the dictionaries; shutdown writes
// back what the run changed and returns the display to text mode.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "runtime/core/dict_file.h"
#include "runtime/core/directories.h"
#include "runtime/core/font.h"
#include "runtime/core/memory_blocks.h"
#include "runtime/core/screen.h"
#include "runtime/core/settings_file.h"
#include "runtime/dict/dict_files.h"
#include "runtime/ime/association.h"
#include "runtime/ime/ime_context.h"
#include "runtime/ime/pinyin_method.h"
#include "runtime/input/input_state.h"
#include "settings/settings_record.h"

namespace pc {
class Machine;
struct CriticalError;
enum class CriticalAction : uint8_t;
}  // namespace pc

namespace hx {

// What the application learns of the screen after start-up.
struct ScreenDescription {
    uint16_t video_type = 3;
    uint16_t bottom_row = 18;  // the input bar's row: 18, 24 or 30
    uint16_t columns = 80;     // 80 or 100
    uint16_t line_pitch = 18;  // pixel rows per text row: 18 or 19
    uint8_t mono = 0;
};

// The shared dictionary buffer: 1900 paragraphs.
inline constexpr uint32_t shared_buffer_paragraphs = 1900;

// Texts drawn at start-up when a dictionary cannot be had.
inline constexpr const char* pinyin_unavailable_text =
    "找不到拼音字典或内存不够，不能使用拼音输入 -- 按任意键继续";
inline constexpr const char* association_unavailable_text =
    "联想内存不够，不能使用联想，拼词和连续拼音 -- 按任意键继续";
// The fatal font message, with its bell.
inline constexpr const char* font_missing_text =
    "\aCCLIB file not found! please check HXSDK.INI.\n";
// Ticks the start-up waits on a dictionary message.
inline constexpr int32_t dictionary_message_ticks = 90;

struct Runtime {
    explicit Runtime(pc::Machine& machine);
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    pc::Machine& pc;
    Directories dirs;
    PathBuffer paths;
    SettingsRecord settings = builtin_settings;
    SettingsFile settings_file;
    MemoryBlocks blocks;
    FontState font;
    FontSources font_sources;
    ScreenState screen;
    InputState input;
    MouseState mouse;
    ImeState ime;
    dict::Dictionaries dictionaries;
    // The PinYin method's lists and levels, over the dictionaries above.
    PinyinMethod pinyin{dictionaries};

    // The printing engine's abort flag: set by the Ctrl-C handler, cleared by
    // the engine when a job starts. The application's print job is made over
    // this byte (PrintJob's constructor), so there is one flag.
    volatile uint8_t print_abort = 0;
    // The critical-error question was answered "A": the save, the shutdown and
    // the exit follow at the next check point, after the failed call returned.
    bool abort_pending = false;
    bool video_started = false;  // the graphics screen is up: the input bar can show a question
    bool dictionaries_loaded = false;  // start-up got past the dictionaries
    bool started = false;
    bool shut_down = false;

    // The view the drawing and input routines work on.
    Io io;
    // The input-method layer's view; the methods plug into its table after
    // start-up.
    ImeContext ime_context;
};

// Start-up, given the program's own path. Ends the process with exit code 1
// when no 16-dot font opens.
void runtime_start(Runtime& rt, const std::string& program_path);
// Shutdown; a second call does nothing. Only the steps whose start-up step ran
// are done, so it also ends a start-up that was aborted half way.
void runtime_shutdown(Runtime& rt);
// The screen description of the running video type.
ScreenDescription runtime_screen_description(const Runtime& rt);

// The video type for an adapter and the settings (the first rule that applies:
// Super VGA, 25 lines on a VGA, mono monitor, else 3). Clears mono_monitor when
// it chooses the Super VGA type.
int choose_video_type(SettingsRecord& settings, bool vga_colour);

// --- break and critical errors -----------------------------------------------

// Installs both handlers with DOS (start-up step 2).
void install_break_handlers(Runtime& rt);
// The Ctrl-C handler: installs itself again, calls the break callback, sets the
// print abort flag (or, after an "A" at the critical-error question, saves,
// shuts down and ends the process with code 0).
void ctrl_c_handler(Runtime& rt);
// The critical-error handler: asks "DOS Critical Error: <text> (Retry/Abort)?"
// on the input bar (on the DOS console while the graphics screen is not up).
// Any key but A answers retry; A answers fail, so the failed call returns at
// once, and asks for the abort at the next check point.
pc::CriticalAction critical_error_handler(Runtime& rt, const pc::CriticalError& error);
// The question for an error code (its low four bits).
std::string critical_error_question(uint8_t code);

}  // namespace hx
