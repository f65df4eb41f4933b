// The SDL window's input: host keys as PC keys (the lock lights, Alt+Enter,
// Ctrl+F5, Pause), host text typed as the program takes keys, the mouse, and
// the place of the host input method's window.
#include "platform/sdl_window.h"

#include <cstddef>

namespace pc::sdl_window {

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
        return static_cast<int>((view_.y + static_cast<long>(py) * view_.height / pic_h_) * wh /
                                dh);
    };
    SDL_Rect r{to_window_x(x), to_window_y(y), 0, 0};
    r.w = to_window_x(x + w) - r.x;
    r.h = to_window_y(y + h) - r.y;
    SDL_SetTextInputRect(&r);
}

}  // namespace pc::sdl_window
