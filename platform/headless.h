// The headless front-end: no display, the virtual clock, input from a script
// (see script.h). One event is handed over each time the program looks for input
// and the previous one has been taken; one tick passes between events. When the
// program looks for input after the last event, the screen text goes to standard
// error, then "script ended", and the process ends with exit code 3. A failed
// expect (or a snapshot that cannot be written) ends it with exit code 4.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/clipboard.h"
#include "platform/config.h"
#include "platform/frontend.h"
#include "platform/script.h"

namespace pc {

// Its clipboard is kept in memory for the run, so scripts can copy and paste.
class HeadlessFrontend final : public Frontend, public HostClipboard {
public:
    HeadlessFrontend(const PlatformConfig& config, Script script);

    void pump(Machine& machine) override;
    void idle(Machine& machine) override;
    bool mirror_console() const override { return true; }
    bool virtual_time() const override { return true; }

    bool set_clipboard_utf8(const std::string& utf8) override {
        clipboard_ = utf8;
        return true;
    }
    std::optional<std::string> clipboard_utf8() override { return clipboard_; }

    // Exit codes of a scripted run.
    static constexpr int exit_script_ended = 3;
    static constexpr int exit_expect_failed = 4;
    // Polls allowed after "close" for the program to end by itself.
    static constexpr int close_grace_polls = 10000;
    // Polls with keys left in the buffer before the run is taken as stuck.
    static constexpr int stall_polls = 1000000;

private:
    // One keyboard entry of a running type/key/raw/text event.
    struct KeyItem {
        bool raw = false;
        uint8_t byte = 0;
        bool text = false;  // raw: a byte of host text
        KeyStroke stroke;
    };
    void start(Machine& machine, const ScriptEvent& e);
    [[noreturn]] void end(Machine& machine, int code, const std::string& reason);

    std::string out_dir_;
    std::optional<std::string> clipboard_;
    Script script_;
    size_t next_ = 0;
    bool started_ = false;
    std::deque<KeyItem> keys_;
    // Shift, Ctrl and Alt of the last stroke stay down until the program has
    // taken its key, since the program reads the shift state after the key
    // (Ctrl+Enter, Shift+Up, Ctrl+Alt+Esc); strokes in a row with the same
    // modifiers keep them down, so Alt+keypad digits compose one character.
    KeyMods held_mods_;
    void release_held_mods(Keyboard& kb);
    uint32_t wait_until_ = 0;
    bool waiting_ = false;
    bool both_held_ = false;
    uint32_t both_queries_ = 0;
    int both_polls_ = 0;
    bool closed_ = false;
    int polls_after_close_ = 0;
    int untaken_polls_ = 0;
};

}  // namespace pc
