// The SDL window front-end: the window's life, the host's events and the idle
// wait between them, and the desktop clipboard.
#include "platform/sdl_frontend.h"

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "platform/sdl_window.h"

namespace pc {

// Every SDL call goes through the library loaded when the window is wanted.
using namespace sdl;

namespace sdl_window {

// Host monotonic time in microseconds.
int64_t now_us() { return monotonic_ns() / 1000; }

bool is_text_mode(VideoMode m) { return m == VideoMode::text80x25 || m == VideoMode::mono80x25; }

bool is_modifier(PcKey k) {
    return k == PcKey::lshift || k == PcKey::rshift || k == PcKey::lctrl || k == PcKey::rctrl ||
           k == PcKey::lalt || k == PcKey::ralt;
}

namespace {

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

}  // namespace

void XWait::attach(SDL_Window* window) {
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
    auto* set_exit = reinterpret_cast<void (*)(void*, ExitHandler, void*)>(
        ::dlsym(lib, "XSetIOErrorExitHandler"));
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

int XWait::wait(int timeout_ms) {
    if (fd_ < 0) return -1;
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 0) return 1;
    constexpr int queued_already = 0;
    if (queued_(display_, queued_already) != 0) return 1;
    flush_(display_);
    pollfd pf{fd_, POLLIN, 0};
    const int n = ::poll(&pf, 1, timeout_ms);
    return n > 0 ? 1 : 0;
}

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
        wait =
            static_cast<int>(std::min<int64_t>(wait, std::max<int64_t>(0, (due_us + 999) / 1000)));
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
    case SDL_QUIT: machine.request_quit(); break;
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
        for (const TextPiece& p : host_text_input(text, &dropped, machine.config().text))
            typing_.push_back(p);
        machine.keyboard.count_dropped(dropped);
        break;
    }
    case SDL_TEXTEDITING: break;  // the input method shows its composition in its own window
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
    default: break;
    }
}

// --- clipboard ---------------------------------------------------------------

bool SdlFrontend::set_clipboard_utf8(const std::string& utf8) {
    if (x_display_lost) return false;
    return SDL_SetClipboardText(utf8.c_str()) == 0;
}

std::optional<std::string> SdlFrontend::clipboard_utf8() {
    if (x_display_lost || SDL_HasClipboardText() != SDL_TRUE) return std::nullopt;
    char* text = SDL_GetClipboardText();
    if (text == nullptr) return std::nullopt;
    std::string out = text;
    SDL_free(text);
    return out;
}

}  // namespace sdl_window

using sdl_window::SdlFrontend;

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
