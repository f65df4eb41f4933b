// The SDL window front-end's class and what its files share: the pacing of
// events and pictures, and the idle wait on the X connection.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/frontend.h"
#include "platform/host_text.h"
#include "platform/key_decode.h"
#include "platform/latency_log.h"
#include "platform/machine.h"
#include "platform/sdl_frontend.h"
#include "platform/sdl_library.h"

namespace pc::sdl_window {

// Every SDL call goes through the library loaded when the window is wanted.
using namespace sdl;

int64_t now_us();  // host monotonic time in microseconds
bool is_text_mode(VideoMode m);
bool is_modifier(PcKey k);  // Shift, Ctrl or Alt

// Idle wait for host events: events wake it at once; the timeout paces the
// program's own timers.
constexpr int idle_wait_ms = 20;  // well under the 55 ms of one timer tick
// Between idle waits the host's events are taken at most this often.
constexpr int64_t pump_interval_us = 2 * 1000;
// Pictures are made at most this often while the program draws; the rest waits
// for the next idle poll.
constexpr int64_t frame_interval_us = 10 * 1000;
// The text-mode cursor blinks on and off at this pace, as the VGA's does.
constexpr int64_t cursor_blink_us = 266 * 1000;
// The desktop when SDL cannot tell its usable area, and the decorations when it
// cannot tell them (a window manager that has not reported them yet is
// corrected when it does).
constexpr ViewRect fallback_desktop{0, 0, 1024, 768};
constexpr FrameBorders fallback_borders{32, 4, 4, 4};

// The idle wait on X: SDL's own wait looks at the connection several times
// before and after it sleeps, a dozen system calls a wake-up. When SDL's queue
// and Xlib's are both empty, sleeping on the connection itself is the same
// wait for a fraction of the calls. Reached through the libX11 SDL has already
// loaded; without it the wait is SDL's.
class XWait {
public:
    void attach(SDL_Window* window);
    // -1: cannot wait here (use SDL's wait); 0: timed out; 1: input is there.
    int wait(int timeout_ms);

private:
    void* display_ = nullptr;
    int (*queued_)(void*, int) = nullptr;
    int (*flush_)(void*) = nullptr;
    int fd_ = -1;
};

class SdlFrontend final : public Frontend, public HostClipboard {
public:
    explicit SdlFrontend(const PlatformConfig& config)
        : scale_setting_(config.scale), latency_path_(config.latency_log) {}
    ~SdlFrontend() override { close(); }

    bool start(std::string& error);

    void pump(Machine& machine) override;
    void idle(Machine& machine) override;
    void idle_for(Machine& machine, int wait_ms) override;
    void present(Machine& machine) override;
    void shutdown(Machine& machine) override;

    bool set_clipboard_utf8(const std::string& utf8) override;
    std::optional<std::string> clipboard_utf8() override;

private:
    void attach(Machine& machine);
    void close();
    void handle(Machine& machine, const SDL_Event& e);
    void key_event(Machine& machine, const SDL_KeyboardEvent& k, bool down);
    void mouse_to(Machine& machine, int wx, int wy);
    void release_all(Machine& machine);
    void feed_typing(Machine& machine);
    void refresh(Machine& machine, bool force);
    void draw_frame(Machine& machine, int first_row, int last_row);
    void show_rows(SDL_Surface* surface, int first_row, int last_row, SDL_Rect& shown);
    void output_size(int& w, int& h) const { SDL_GetWindowSizeInPixels(window_, &w, &h); }
    void fit_window(bool resize_window);
    FrameBorders window_borders() const;
    void place_ime(Machine& machine);
    void screenshot(Machine& machine);
    void tone(bool on, double freq);
    static void audio_callback(void* self, Uint8* stream, int len);

    int scale_setting_;
    std::string latency_path_;
    LatencyLog latency_;
    // The picture goes straight into the window's own pixels, scaled here, and
    // only the rows that changed are sent to the display.
    SDL_Window* window_ = nullptr;
    int surface_w_ = -1, surface_h_ = -1;
    bool whole_window_ = true;    // the next frame repaints the window whole
    std::vector<int> column_of_;  // window column in the view -> picture column
    ViewRect view_{0, 0, 0, 0};
    bool fullscreen_ = false;
    // The decorations the window was last placed with: when the window manager
    // reports others (it does so after the window is shown), it is placed again.
    FrameBorders placed_with_{};
    bool placed_ = false;
    bool attached_ = false;
    Machine* machine_ = nullptr;  // for the speaker callback's lifetime only

    std::vector<uint32_t> picture_;  // what the program shows
    std::vector<uint32_t> frame_;    // the picture with the pointer and cursor
    int pic_w_ = 0, pic_h_ = 0;
    // Picture rows the pointer and cursor covered in the last frame, to be
    // restored from the picture when they move or go.
    std::vector<std::array<int, 2>> overlay_rows_;

    // What the last frame was made from.
    uint64_t vga_generation_ = ~0ull;
    int pointer_key_ = -2;
    int cursor_key_ = -2;
    bool blink_on_ = true;
    int64_t blink_at_ = now_us();
    bool dirty_ = true;
    int64_t last_frame_{};
    XWait x_wait_;
    int64_t last_look_{};   // when pump last took the host's events
    bool look_now_ = true;  // an idle wait ended: take the events at once
    int ime_key_ = -1;

    TextInputFilter filter_;
    std::array<bool, 0x201> held_{};
    std::array<bool, 3> buttons_{};
    std::deque<TextPiece> typing_;

    SDL_AudioDeviceID audio_ = 0;
    bool audio_failed_ = false;
    std::atomic<bool> tone_on_{false};
    std::atomic<double> tone_freq_{0.0};
    double phase_ = 0.0;  // touched by the audio thread only
};

}  // namespace pc::sdl_window
