#include "platform/sdl_frontend.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/host_text.h"
#include "platform/key_decode.h"
#include "platform/latency_log.h"
#include "platform/machine.h"
#include "platform/sdl_library.h"
#include "platform/snapshot.h"

namespace pc {

// Every SDL call goes through the library loaded when the window is wanted.
using namespace sdl;

ViewSize display_shape(int picture_width, int picture_height) {
    if (picture_height == 350) return {picture_width, picture_width * 3 / 4};
    return {picture_width, picture_height};
}

int fit_scale(ViewSize view, ViewSize room) {
    if (view.width <= 0 || view.height <= 0) return 1;
    int s = 1;
    while (view.width * (s + 1) <= room.width && view.height * (s + 1) <= room.height) ++s;
    return s;
}

ViewRect place_picture(int picture_width, int picture_height, ViewSize area) {
    const ViewSize shape = display_shape(picture_width, picture_height);
    ViewRect r{0, 0, shape.width, shape.height};
    if (shape.width <= area.width && shape.height <= area.height) {
        const int s = fit_scale(shape, area);
        r.width = shape.width * s;
        r.height = shape.height * s;
    } else if (shape.width > 0 && shape.height > 0 && area.width > 0 && area.height > 0) {
        // Too small even for scale 1: shrink, keeping the shape.
        if (static_cast<long>(area.width) * shape.height <=
            static_cast<long>(area.height) * shape.width) {
            r.width = area.width;
            r.height = area.width * shape.height / shape.width;
        } else {
            r.height = area.height;
            r.width = area.height * shape.width / shape.height;
        }
    }
    r.x = (area.width - r.width) / 2;
    r.y = (area.height - r.height) / 2;
    return r;
}

WindowPlacement place_window(ViewSize shape, int scale_setting, const ViewRect& usable,
                             const FrameBorders& borders) {
    const int across = borders.left + borders.right;
    const int down = borders.top + borders.bottom;
    const int scale = scale_setting > 0
                          ? scale_setting
                          : fit_scale(shape, {usable.width - across, usable.height - down});
    const int width = shape.width * scale;
    const int height = shape.height * scale;
    const int frame_x = usable.x + std::max(0, (usable.width - width - across) / 2);
    const int frame_y = usable.y + std::max(0, (usable.height - height - down) / 2);
    return {scale, {frame_x + borders.left, frame_y + borders.top, width, height}};
}

PicturePoint window_to_picture(int wx, int wy, const ViewRect& rect, int picture_width,
                               int picture_height) {
    if (rect.width <= 0 || rect.height <= 0) return {0, 0};
    int x = static_cast<int>(static_cast<long>(wx - rect.x) * picture_width / rect.width);
    int y = static_cast<int>(static_cast<long>(wy - rect.y) * picture_height / rect.height);
    if (wx < rect.x) x = 0;
    if (wy < rect.y) y = 0;
    if (x >= picture_width) x = picture_width - 1;
    if (y >= picture_height) y = picture_height - 1;
    return {x < 0 ? 0 : x, y < 0 ? 0 : y};
}

namespace {

// Host monotonic time in microseconds.
int64_t now_us() { return monotonic_ns() / 1000; }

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

constexpr int audio_rate = 48000;
constexpr int16_t tone_amplitude = 3000;  // a modest square wave

bool is_text_mode(VideoMode m) { return m == VideoMode::text80x25 || m == VideoMode::mono80x25; }

// The mouse driver's arrow: '#' its outline (black), '.' its inside (white).
constexpr std::array<const char*, 16> pointer_shape{
    "#           ", "##          ", "#.#         ", "#..#        ", "#...#       ",
    "#....#      ", "#.....#     ", "#......#    ", "#.......#   ", "#........#  ",
    "#.....##### ", "#..#..#     ", "#.# #..#    ", "##  #..#    ", "     #..#   ",
    "     ####   ",
};

uint32_t rgb_of(const Vga& vga, uint8_t index) {
    const auto c = vga.dac(vga.palette_register(index & 15));
    auto c8 = [](uint8_t v) { return static_cast<uint32_t>((v & 0x3F) * 255 / 63); };
    return c8(c[0]) << 16 | c8(c[1]) << 8 | c8(c[2]);
}

// The X server gone (it ended, the session was left, an ssh -X connection
// dropped): Xlib's own answer is to end the process on the spot, which would
// lose the card being typed. Instead the program is asked to end as on a
// hang-up (it stores the form, saves and leaves), and the window is not
// touched again.
std::atomic<bool> x_display_lost{false};

void note_display_lost() {
    if (x_display_lost.exchange(true)) return;
    std::fprintf(stderr, "%s: the connection to the X display is lost; ending as on a hang-up\n",
                 program_invocation_short_name);
    note_host_quit();
}
// Xlib's handlers: the first is told of the loss, the second would end the
// process and, returning, lets Xlib go on with the connection marked dead.
int on_x_io_error(void*) {
    note_display_lost();
    return 0;
}
void on_x_io_error_exit(void*, void*) { note_display_lost(); }

// The idle wait on X: SDL's own wait looks at the connection several times
// before and after it sleeps, a dozen system calls a wake-up. When SDL's queue
// and Xlib's are both empty, sleeping on the connection itself is the same
// wait for a fraction of the calls. Reached through the libX11 SDL has already
// loaded; without it the wait is SDL's.
class XWait {
public:
    void attach(SDL_Window* window) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
        void* lib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (lib == nullptr) return;
        auto* queued = reinterpret_cast<int (*)(void*, int)>(::dlsym(lib, "XEventsQueued"));
        auto* flush = reinterpret_cast<int (*)(void*)>(::dlsym(lib, "XFlush"));
        auto* number = reinterpret_cast<int (*)(void*)>(::dlsym(lib, "XConnectionNumber"));
        using IoHandler = int (*)(void*);
        using ExitHandler = void (*)(void*, void*);
        auto* set_io = reinterpret_cast<IoHandler (*)(IoHandler)>(::dlsym(lib, "XSetIOErrorHandler"));
        auto* set_exit =
            reinterpret_cast<void (*)(void*, ExitHandler, void*)>(::dlsym(lib, "XSetIOErrorExitHandler"));
        ::dlclose(lib);  // SDL keeps it loaded
        // Xlib before 1.7 has no exit handler: there the loss still ends the
        // process at once, as it always did.
        if (set_io != nullptr && set_exit != nullptr) {
            set_io(on_x_io_error);
            set_exit(info.info.x11.display, on_x_io_error_exit, nullptr);
        }
        if (queued == nullptr || flush == nullptr || number == nullptr) return;
        display_ = info.info.x11.display;
        queued_ = queued;
        flush_ = flush;
        fd_ = number(display_);
    }
    // -1: cannot wait here (use SDL's wait); 0: timed out; 1: input is there.
    int wait(int timeout_ms) {
        if (fd_ < 0) return -1;
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 0) return 1;
        constexpr int queued_already = 0;
        if (queued_(display_, queued_already) != 0) return 1;
        flush_(display_);
        pollfd pf{fd_, POLLIN, 0};
        const int n = ::poll(&pf, 1, timeout_ms);
        return n > 0 ? 1 : 0;
    }

private:
    void* display_ = nullptr;
    int (*queued_)(void*, int) = nullptr;
    int (*flush_)(void*) = nullptr;
    int fd_ = -1;
};

// Standard error goes nowhere while this lives.
class HiddenStderr {
public:
    HiddenStderr() {
        std::fflush(stderr);
        saved_ = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, 2);
        if (null >= 0) ::close(null);
    }
    ~HiddenStderr() {
        std::fflush(stderr);
        if (saved_ < 0) return;
        ::dup2(saved_, 2);
        ::close(saved_);
    }
    HiddenStderr(const HiddenStderr&) = delete;
    HiddenStderr& operator=(const HiddenStderr&) = delete;

private:
    int saved_ = -1;
};

bool is_modifier(PcKey k) {
    return k == PcKey::lshift || k == PcKey::rshift || k == PcKey::lctrl || k == PcKey::rctrl ||
           k == PcKey::lalt || k == PcKey::ralt;
}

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

    bool set_clipboard_utf8(const std::string& utf8) override {
        if (x_display_lost) return false;
        return SDL_SetClipboardText(utf8.c_str()) == 0;
    }
    std::optional<std::string> clipboard_utf8() override {
        if (x_display_lost || SDL_HasClipboardText() != SDL_TRUE) return std::nullopt;
        char* text = SDL_GetClipboardText();
        if (text == nullptr) return std::nullopt;
        std::string out = text;
        SDL_free(text);
        return out;
    }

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
    bool whole_window_ = true;  // the next frame repaints the window whole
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
    int64_t last_look_{};     // when pump last took the host's events
    bool look_now_ = true;    // an idle wait ended: take the events at once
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

bool SdlFrontend::start(std::string& error) {
    if (!sdl::load(error)) {
        error = "HXPC_FRONTEND=sdl: " + error;
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the machine has its own
    // The window's pixels go to the display as they are (shared memory on X),
    // not through a 3D renderer: sending a few changed rows then costs only
    // those rows, where a renderer redraws the whole window for each change.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("HXPC_FRONTEND=sdl: no window can be opened: ") + SDL_GetError();
        return false;
    }
    const char* title = program_invocation_short_name;
    window_ = SDL_CreateWindow(title != nullptr ? title : "hxpc", SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, 720, 400,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) {
        error = std::string("HXPC_FRONTEND=sdl: cannot open the window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    if (SDL_GetWindowSurface(window_) == nullptr) {
        error = std::string("HXPC_FRONTEND=sdl: cannot draw into the window: ") + SDL_GetError();
        close();
        return false;
    }
    if (!latency_.open(latency_path_, error)) {
        close();
        return false;
    }
    x_wait_.attach(window_);
    SDL_StartTextInput();
    return true;
}

void SdlFrontend::close() {
    if (audio_ != 0) {
        SDL_CloseAudioDevice(audio_);
        audio_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (machine_ != nullptr) {
        machine_->speaker.on_change = nullptr;
        machine_ = nullptr;
    }
    // A window whose display is gone is left alone: closing it would talk to
    // the dead connection again.
    if (window_ != nullptr && !x_display_lost) {
        SDL_StopTextInput();
        SDL_DestroyWindow(window_);
        SDL_Quit();  // also lets go of what SDL holds for itself (its bus connection)
    }
    window_ = nullptr;
}

void SdlFrontend::attach(Machine& machine) {
    if (attached_) return;
    attached_ = true;
    machine_ = &machine;
    machine.speaker.on_change = [this](bool on, double freq) { tone(on, freq); };
    SDL_ShowCursor(machine.mouse.present() ? SDL_DISABLE : SDL_ENABLE);
    const SDL_Keymod mod = SDL_GetModState();
    machine.keyboard.set_num_lock((mod & KMOD_NUM) != 0);
    machine.keyboard.set_caps_lock((mod & KMOD_CAPS) != 0);
}

void SdlFrontend::shutdown(Machine& machine) {
    (void)machine;
    close();
}

void SdlFrontend::pump(Machine& machine) {
    attach(machine);
    if (window_ == nullptr || x_display_lost) return;
    // Programs poll many times between two idle waits, and each look at the
    // host's queue is a round of system calls: look after every wait, and
    // otherwise at most every pump_interval_us.
    const int64_t now = now_us();
    if (look_now_ || now - last_look_ >= pump_interval_us) {
        look_now_ = false;
        last_look_ = now;
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) handle(machine, e);
        if (placed_ && !fullscreen_ && window_borders() != placed_with_) fit_window(true);
    }
    feed_typing(machine);
    refresh(machine, false);
}

void SdlFrontend::idle(Machine& machine) { idle_for(machine, idle_wait_ms); }

void SdlFrontend::idle_for(Machine& machine, int wait_ms) {
    attach(machine);
    if (window_ == nullptr || x_display_lost) return;
    refresh(machine, dirty_);
    int wait = wait_ms;
    // Host text not yet typed goes in as the program takes keys.
    if (!typing_.empty()) wait = std::min(wait, idle_wait_ms);
    // The text-mode cursor blinks on the front-end's own clock.
    if (is_text_mode(machine.vga.mode()) && machine.vga.cursor_visible()) {
        const int64_t due_us = blink_at_ + cursor_blink_us - now_us();
        wait = static_cast<int>(std::min<int64_t>(wait, std::max<int64_t>(0, (due_us + 999) / 1000)));
    }
    // An event waiting is taken at once; a wait that ran out has just looked
    // at the host's queue itself.
    int got = x_wait_.wait(wait);
    if (got < 0) got = SDL_WaitEventTimeout(nullptr, wait);
    if (got != 0) look_now_ = true;
    else last_look_ = now_us();
}

void SdlFrontend::present(Machine& machine) {
    attach(machine);
    if (window_ != nullptr && !x_display_lost) refresh(machine, false);
}

void SdlFrontend::handle(Machine& machine, const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            machine.request_quit();
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_EXPOSED:
                    fit_window(false);
                    whole_window_ = true;
                    dirty_ = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Keys released elsewhere never reach us: let go of them now.
                    release_all(machine);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: {
                    const SDL_Keymod mod = SDL_GetModState();
                    machine.keyboard.set_num_lock((mod & KMOD_NUM) != 0);
                    machine.keyboard.set_caps_lock((mod & KMOD_CAPS) != 0);
                    break;
                }
                default: break;
            }
            filter_.other_event();
            break;
        case SDL_KEYDOWN:
            if (e.key.repeat == 0) {
                const auto key = sdl_scancode_key(e.key.keysym.scancode);
                if (key && !is_modifier(*key)) latency_.key_received(now_us());
            }
            key_event(machine, e.key, true);
            break;
        case SDL_KEYUP:
            key_event(machine, e.key, false);
            filter_.other_event();
            break;
        case SDL_TEXTINPUT: {
            const std::string text = filter_.take_text(e.text.text);
            int dropped = 0;
            for (const TextPiece& p : host_text_input(text, &dropped, machine.config().text)) typing_.push_back(p);
            machine.keyboard.count_dropped(dropped);
            break;
        }
        case SDL_TEXTEDITING:
            break;  // the input method shows its composition in its own window
        case SDL_MOUSEMOTION:
            mouse_to(machine, e.motion.x, e.motion.y);
            filter_.other_event();
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int b = -1;
            if (e.button.button == SDL_BUTTON_LEFT) b = 0;
            if (e.button.button == SDL_BUTTON_RIGHT) b = 1;
            if (e.button.button == SDL_BUTTON_MIDDLE) b = 2;
            mouse_to(machine, e.button.x, e.button.y);
            if (b >= 0) {
                const bool down = e.type == SDL_MOUSEBUTTONDOWN;
                buttons_[static_cast<size_t>(b)] = down;
                machine.mouse.button(b, down);
            }
            filter_.other_event();
            break;
        }
        default:
            break;
    }
}

void SdlFrontend::key_event(Machine& machine, const SDL_KeyboardEvent& k, bool down) {
    Keyboard& kb = machine.keyboard;
    const SDL_Scancode sc = k.keysym.scancode;
    const Uint16 mod = k.keysym.mod;
    // The lock states follow the host's lights, so the keypad means what the
    // user sees; the lock keys themselves need not reach the PC.
    kb.set_num_lock((mod & KMOD_NUM) != 0);
    kb.set_caps_lock((mod & KMOD_CAPS) != 0);
    if (sc == SDL_SCANCODE_NUMLOCKCLEAR || sc == SDL_SCANCODE_CAPSLOCK) {
        filter_.other_event();
        return;
    }
    if (down) {
        if (sc == SDL_SCANCODE_RETURN && (mod & KMOD_ALT) != 0) {
            fullscreen_ = !fullscreen_;
            SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            if (!fullscreen_) fit_window(true);
            filter_.other_event();
            return;
        }
        if (sc == SDL_SCANCODE_F5 && (mod & KMOD_CTRL) != 0) {
            if (k.repeat == 0) screenshot(machine);
            filter_.other_event();
            return;
        }
    }
    const auto key = sdl_scancode_key(sc);
    if (!key) {
        filter_.other_event();
        return;
    }
    const auto index = static_cast<size_t>(*key);
    if (*key == PcKey::brk) {
        // Pause is Ctrl+Break with Ctrl held, and nothing without it.
        if (down && (mod & KMOD_CTRL) != 0) {
            kb.key_down(PcKey::brk);
            kb.key_up(PcKey::brk);
        }
        filter_.other_event();
        return;
    }
    if (down) {
        kb.key_down(*key);
        held_[index] = true;
        // Whatever text the host makes of this key (with Ctrl or Alt too: X still
        // gives "x" for Alt+X), the PC word came from the key itself.
        filter_.key_down(!is_modifier(*key));
    } else if (held_[index]) {
        kb.key_up(*key);
        held_[index] = false;
    }
}

void SdlFrontend::release_all(Machine& machine) {
    for (size_t i = 0; i < held_.size(); ++i) {
        if (held_[i]) machine.keyboard.key_up(static_cast<PcKey>(i));
        held_[i] = false;
    }
    for (size_t b = 0; b < buttons_.size(); ++b) {
        if (buttons_[b]) machine.mouse.button(static_cast<int>(b), false);
        buttons_[b] = false;
    }
}

void SdlFrontend::feed_typing(Machine& machine) {
    Keyboard& kb = machine.keyboard;
    while (!typing_.empty()) {
        const int used = ((kb.buffer_tail() - kb.buffer_head() + 32) % 32) / 2;
        if (used >= 15) break;  // the rest when the program has taken some
        const TextPiece p = typing_.front();
        typing_.pop_front();
        if (p.raw) {
            kb.put_text_byte(p.byte);
        } else {
            kb.press(p.stroke.key, p.stroke.mods);
        }
    }
}

void SdlFrontend::mouse_to(Machine& machine, int wx, int wy) {
    if (pic_w_ <= 0 || pic_h_ <= 0) return;
    // Window points to drawable pixels (they differ on high-density displays).
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    output_size(dw, dh);
    if (ww > 0 && wh > 0) {
        wx = static_cast<int>(static_cast<long>(wx) * dw / ww);
        wy = static_cast<int>(static_cast<long>(wy) * dh / wh);
    }
    const PicturePoint p = window_to_picture(wx, wy, view_, pic_w_, pic_h_);
    if (is_text_mode(machine.vga.mode())) {
        // The driver's range in text modes is 640x200: 8x8 per cell of 9x16 pixels.
        machine.mouse.move_to(p.x * 8 / 9, p.y / 2);
    } else {
        machine.mouse.move_to(p.x, p.y);
    }
}

void SdlFrontend::fit_window(bool resize_window) {
    if (pic_w_ <= 0 || pic_h_ <= 0) return;
    const ViewSize shape = display_shape(pic_w_, pic_h_);
    if (resize_window && !fullscreen_) {
        // The desktop less its panels (the usable area) and the window's own
        // decorations must hold the window; then it is centred there.
        ViewRect usable = fallback_desktop;
        SDL_Rect bounds{};
        const int display = SDL_GetWindowDisplayIndex(window_);
        if (display >= 0 && SDL_GetDisplayUsableBounds(display, &bounds) == 0 && bounds.w > 0 &&
            bounds.h > 0) {
            usable = {bounds.x, bounds.y, bounds.w, bounds.h};
        }
        placed_with_ = window_borders();
        placed_ = true;
        const WindowPlacement place = place_window(shape, scale_setting_, usable, placed_with_);
        SDL_SetWindowSize(window_, place.inside.width, place.inside.height);
        SDL_SetWindowPosition(window_, place.inside.x, place.inside.y);
    }
    int dw = 0, dh = 0;
    output_size(dw, dh);
    view_ = place_picture(pic_w_, pic_h_, {dw, dh});
    whole_window_ = true;
}

FrameBorders SdlFrontend::window_borders() const {
    FrameBorders b;
    if (SDL_GetWindowBordersSize(window_, &b.top, &b.left, &b.bottom, &b.right) != 0) {
        return fallback_borders;
    }
    return b;
}

void SdlFrontend::refresh(Machine& machine, bool force) {
    const Vga& vga = machine.vga;
    const Mouse& mouse = machine.mouse;
    const bool text = is_text_mode(vga.mode());
    // The driver draws its pointer in every mode but 800x600.
    const bool pointer = mouse.pointer_visible() && vga.mode() != VideoMode::svga800x600;
    const int pointer_key =
        pointer ? (mouse.x() & 0xFFFF) << 12 ^ (mouse.y() & 0xFFF) ^
                      (text ? mouse.text_screen_mask() ^ mouse.text_cursor_mask() << 7 : 0)
                : -1;
    int cursor_key = -1;
    if (text && vga.cursor_visible()) {
        const auto now = now_us();
        if (now - blink_at_ >= cursor_blink_us) {
            blink_on_ = !blink_on_;
            blink_at_ = now;
        }
        cursor_key = blink_on_ ? vga.cursor_row() * 256 + vga.cursor_col() : -3;
    }
    if (vga.generation() != vga_generation_ || pointer_key != pointer_key_ ||
        cursor_key != cursor_key_) {
        dirty_ = true;
    }
    place_ime(machine);
    if (!dirty_) return;
    const auto now = now_us();
    if (!force && now - last_frame_ < frame_interval_us) return;
    last_frame_ = now;
    dirty_ = false;
    // Only the rows the program changed are made again.
    int first = 0, last = -1;
    if (machine.vga.take_dirty_rows(first, last) || picture_.empty()) {
        int w = pic_w_, h = pic_h_;
        if (picture_.empty()) {
            vga.render(picture_, w, h, rom_fonts().font_8x16);
            first = 0;
            last = h - 1;
        } else {
            vga.render_rows(picture_, w, h, rom_fonts().font_8x16, first, last);
        }
        if (w != pic_w_ || h != pic_h_) {
            pic_w_ = w;
            pic_h_ = h;
            frame_ = picture_;
            overlay_rows_.clear();
            fit_window(true);
        }
    }
    vga_generation_ = vga.generation();
    pointer_key_ = pointer_key;
    cursor_key_ = cursor_key;
    draw_frame(machine, first, last);
    const Keyboard& kb = machine.keyboard;
    latency_.picture_shown(kb.buffer_head() == kb.buffer_tail() && typing_.empty(), now_us());
}

void SdlFrontend::draw_frame(Machine& machine, int first_row, int last_row) {
    if (pic_w_ <= 0 || pic_h_ <= 0) return;
    const Vga& vga = machine.vga;
    const Mouse& mouse = machine.mouse;
    const bool text = is_text_mode(vga.mode());
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return;
    if (surface->w != surface_w_ || surface->h != surface_h_) {
        surface_w_ = surface->w;
        surface_h_ = surface->h;
        fit_window(false);
    }
    if (frame_.size() != picture_.size()) whole_window_ = true;

    // The rows to show again: what the program changed, where the pointer and
    // cursor were, and where they are now.
    std::vector<std::array<int, 2>> bands = overlay_rows_;
    if (first_row <= last_row) bands.push_back({first_row, last_row});
    overlay_rows_.clear();
    const bool pointer = mouse.pointer_visible() && vga.mode() != VideoMode::svga800x600;
    if (text && cursor_key_ >= 0) {
        const int row = vga.cursor_row();
        overlay_rows_.push_back({row * 16 + 13, row * 16 + 14});
    }
    if (pointer && text) {
        const int row = mouse.y() / 8;
        overlay_rows_.push_back({row * 16, row * 16 + 15});
    } else if (pointer) {
        overlay_rows_.push_back({mouse.y(), mouse.y() + static_cast<int>(pointer_shape.size()) - 1});
    }
    bands.insert(bands.end(), overlay_rows_.begin(), overlay_rows_.end());
    if (whole_window_) bands = {{0, pic_h_ - 1}};
    for (auto& b : bands) {
        b[0] = std::max(b[0], 0);
        b[1] = std::min(b[1], pic_h_ - 1);
    }
    std::sort(bands.begin(), bands.end());
    std::vector<std::array<int, 2>> merged;
    for (const auto& b : bands) {
        if (b[0] > b[1]) continue;
        if (!merged.empty() && b[0] <= merged.back()[1] + 1) {
            merged.back()[1] = std::max(merged.back()[1], b[1]);
        } else {
            merged.push_back(b);
        }
    }
    if (merged.empty()) return;
    if (frame_.size() != picture_.size()) frame_ = picture_;
    for (const auto& b : merged) {
        const auto from = static_cast<std::ptrdiff_t>(b[0]) * pic_w_;
        const auto to = static_cast<std::ptrdiff_t>(b[1] + 1) * pic_w_;
        std::copy(picture_.begin() + from, picture_.begin() + to, frame_.begin() + from);
    }
    auto put = [&](int x, int y, uint32_t rgb) {
        if (x >= 0 && y >= 0 && x < pic_w_ && y < pic_h_)
            frame_[static_cast<size_t>(y * pic_w_ + x)] = rgb;
    };
    const uint8_t* font = rom_fonts().font_8x16;
    if (text && cursor_key_ >= 0) {
        // The hardware cursor: the underline of the cell, in the cell's colour.
        const int row = vga.cursor_row(), col = vga.cursor_col();
        if (row >= 0 && row < 25 && col >= 0 && col < 80) {
            const uint8_t attr = vga.text_memory()[static_cast<size_t>(row * 80 + col) * 2 + 1];
            const uint32_t fg = rgb_of(vga, attr & 15);
            for (int y = 13; y < 15; ++y)
                for (int x = 0; x < 9; ++x) put(col * 9 + x, row * 16 + y, fg);
        }
    }
    if (pointer && text) {
        // The driver's text pointer: the cell's character and attribute through
        // the screen mask (AND) and the cursor mask (XOR).
        const int col = mouse.x() / 8, row = mouse.y() / 8;
        if (row >= 0 && row < 25 && col >= 0 && col < 80) {
            const uint8_t* cell = vga.text_memory() + static_cast<size_t>(row * 80 + col) * 2;
            const auto word = static_cast<uint16_t>(cell[0] | cell[1] << 8);
            const auto shown = static_cast<uint16_t>((word & mouse.text_screen_mask()) ^
                                                     mouse.text_cursor_mask());
            const auto ch = static_cast<uint8_t>(shown & 0xFF);
            const auto attr = static_cast<uint8_t>(shown >> 8);
            const uint32_t fg = rgb_of(vga, attr & 15);
            const uint32_t bg = rgb_of(vga, static_cast<uint8_t>(vga.blink() ? attr >> 4 & 7
                                                                             : attr >> 4));
            for (int y = 0; y < 16; ++y) {
                const uint8_t bits = font[ch * 16 + y];
                for (int x = 0; x < 9; ++x) {
                    bool on = x < 8 ? (bits & (0x80 >> x)) != 0
                                    : (ch >= 0xC0 && ch <= 0xDF && (bits & 1) != 0);
                    put(col * 9 + x, row * 16 + y, on ? fg : bg);
                }
            }
        }
    } else if (pointer) {
        for (int y = 0; y < static_cast<int>(pointer_shape.size()); ++y) {
            for (int x = 0; pointer_shape[static_cast<size_t>(y)][x] != '\0'; ++x) {
                const char c = pointer_shape[static_cast<size_t>(y)][x];
                if (c == '#') put(mouse.x() + x, mouse.y() + y, 0x000000);
                if (c == '.') put(mouse.x() + x, mouse.y() + y, 0xFFFFFF);
            }
        }
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    if (whole_window_) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        SDL_Rect shown{};
        show_rows(surface, 0, pic_h_ - 1, shown);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        SDL_UpdateWindowSurface(window_);
        whole_window_ = false;
        return;
    }
    std::vector<SDL_Rect> rects;
    for (const auto& b : merged) {
        SDL_Rect shown{};
        show_rows(surface, b[0], b[1], shown);
        if (shown.h > 0) rects.push_back(shown);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (!rects.empty())
        SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
}

void SdlFrontend::show_rows(SDL_Surface* surface, int first_row, int last_row, SDL_Rect& shown) {
    // Nearest-neighbour scaling of frame rows first..last into the view: window
    // row y of the view shows picture row y * pic_h_ / view height.
    const long vw = view_.width, vh = view_.height;
    shown = SDL_Rect{view_.x, view_.y, 0, 0};
    if (vw <= 0 || vh <= 0 || view_.x < 0 || view_.y < 0 || view_.x + vw > surface->w ||
        view_.y + vh > surface->h)
        return;
    if (column_of_.size() != static_cast<size_t>(vw) || column_of_.empty() ||
        column_of_.back() != static_cast<int>((vw - 1) * pic_w_ / vw)) {
        column_of_.resize(static_cast<size_t>(vw));
        for (long x = 0; x < vw; ++x) column_of_[static_cast<size_t>(x)] = static_cast<int>(x * pic_w_ / vw);
    }
    const long top = (first_row * vh + pic_h_ - 1) / pic_h_;
    const long bottom = std::min(vh, ((last_row + 1) * vh + pic_h_ - 1) / pic_h_);
    if (top >= bottom) return;
    const SDL_PixelFormat* f = surface->format;
    const bool direct = f->BytesPerPixel == 4 && f->Rshift == 16 && f->Gshift == 8 &&
                        f->Bshift == 0 && f->Rloss == 0 && f->Gloss == 0 && f->Bloss == 0;
    auto* base = static_cast<uint8_t*>(surface->pixels);
    const size_t bpp = f->BytesPerPixel;
    long made_from = -1;  // picture row of the window row above, when scaling repeats it
    for (long y = top; y < bottom; ++y) {
        const long src_row = y * pic_h_ / vh;
        uint8_t* dst = base + static_cast<size_t>(view_.y + y) * static_cast<size_t>(surface->pitch) +
                       static_cast<size_t>(view_.x) * bpp;
        if (src_row == made_from) {
            std::memcpy(dst, dst - surface->pitch, static_cast<size_t>(vw) * bpp);
            continue;
        }
        made_from = src_row;
        const uint32_t* src = frame_.data() + static_cast<size_t>(src_row) * static_cast<size_t>(pic_w_);
        if (direct) {
            auto* out = reinterpret_cast<uint32_t*>(dst);  // the surface's own 32-bit pixels
            for (long x = 0; x < vw; ++x) out[x] = src[column_of_[static_cast<size_t>(x)]] | f->Amask;
        } else {
            for (long x = 0; x < vw; ++x) {
                const uint32_t rgb = src[column_of_[static_cast<size_t>(x)]];
                const Uint32 v = SDL_MapRGB(f, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                                            static_cast<Uint8>(rgb));
                std::memcpy(dst + static_cast<size_t>(x) * bpp, &v, bpp);  // little-endian host
            }
        }
    }
    shown = SDL_Rect{view_.x, view_.y + static_cast<int>(top), static_cast<int>(vw),
                     static_cast<int>(bottom - top)};
}

void SdlFrontend::place_ime(Machine& machine) {
    // The host input method's candidate window goes where the runtime's cursor is.
    const Vga& vga = machine.vga;
    const bool text = is_text_mode(vga.mode());
    int x = 0, y = 0, w = 8, h = 16;
    if (text) {
        x = vga.cursor_col() * 9;
        y = vga.cursor_row() * 16;
        w = 9;
    } else {
        const TextCells& cells = machine.cells;
        x = cells.cursor_col() * 8;
        y = cells.rows() > 0 ? cells.row_top(cells.cursor_row()) : 0;
    }
    const int key = (x << 16) ^ y ^ (view_.width << 4) ^ view_.x;
    if (key == ime_key_ || pic_w_ <= 0 || pic_h_ <= 0) return;
    ime_key_ = key;
    int ww = 0, wh = 0, dw = 1, dh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    output_size(dw, dh);
    if (dw <= 0 || dh <= 0) return;
    auto to_window_x = [&](int px) {
        return static_cast<int>((view_.x + static_cast<long>(px) * view_.width / pic_w_) * ww / dw);
    };
    auto to_window_y = [&](int py) {
        return static_cast<int>((view_.y + static_cast<long>(py) * view_.height / pic_h_) * wh / dh);
    };
    SDL_Rect r{to_window_x(x), to_window_y(y), 0, 0};
    r.w = to_window_x(x + w) - r.x;
    r.h = to_window_y(y + h) - r.y;
    SDL_SetTextInputRect(&r);
}

void SdlFrontend::screenshot(Machine& machine) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    machine.vga.render(pixels, w, h, rom_fonts().font_8x16);
    char stamp[32];
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string path = std::string("screen-") + stamp + ".png";
    struct stat st {};
    for (int n = 2; ::stat(path.c_str(), &st) == 0 && n < 1000; ++n) {
        path = std::string("screen-") + stamp + "-" + std::to_string(n) + ".png";
    }
    if (write_png(path, pixels, w, h)) {
        std::fprintf(stderr, "screenshot: %s\n", path.c_str());
    } else {
        std::fprintf(stderr, "screenshot: cannot write %s\n", path.c_str());
    }
}

void SdlFrontend::tone(bool on, double freq) {
    tone_freq_ = freq;
    tone_on_ = on;
    if (!on || audio_ != 0 || audio_failed_) return;
    // The audio device opens with the first tone, so silent programs never wait
    // for a sound server.
    std::string why;
    {
        // The sound libraries tell standard error at length what hardware or
        // server they miss; that is said once below instead.
        const HiddenStderr hidden;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            why = SDL_GetError();
        } else {
            SDL_AudioSpec want{};
            want.freq = audio_rate;
            want.format = AUDIO_S16SYS;
            want.channels = 1;
            want.samples = 512;
            want.callback = audio_callback;
            want.userdata = this;
            SDL_AudioSpec have{};
            audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (audio_ == 0) {
                why = SDL_GetError();
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
            }
        }
    }
    if (audio_ == 0) {
        audio_failed_ = true;
        std::fprintf(stderr, "sound: no audio output (%s); tones are not heard\n",
                     why.empty() ? "no device" : why.c_str());
        return;
    }
    SDL_PauseAudioDevice(audio_, 0);
}

void SdlFrontend::audio_callback(void* self, Uint8* stream, int len) {
    auto* fe = static_cast<SdlFrontend*>(self);
    auto* out = reinterpret_cast<int16_t*>(stream);  // the device's own S16 buffer
    const int samples = len / 2;
    const bool on = fe->tone_on_;
    const double step = fe->tone_freq_ / audio_rate;
    for (int i = 0; i < samples; ++i) {
        if (!on || step <= 0.0 || step >= 0.5) {
            out[i] = 0;  // silence, or a tone above what the rate can carry
            continue;
        }
        fe->phase_ += step;
        if (fe->phase_ >= 1.0) fe->phase_ -= 1.0;
        out[i] = fe->phase_ < 0.5 ? tone_amplitude : static_cast<int16_t>(-tone_amplitude);
    }
}

}  // namespace

bool sdl_display_available() {
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const bool named = (x != nullptr && *x != '\0') || (wl != nullptr && *wl != '\0') ||
                       (driver != nullptr && *driver != '\0');
    if (!named) return false;
    std::string error;
    if (!sdl::load(error)) return false;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

std::unique_ptr<Frontend> make_sdl_frontend(const PlatformConfig& config, std::string& error) {
    auto fe = std::make_unique<SdlFrontend>(config);
    if (!fe->start(error)) return nullptr;
    return fe;
}

}  // namespace pc
