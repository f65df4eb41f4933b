/*
 * Turns front-end pointer and button events into the state that INT 33h calls read back. Movement
 * updates a clamped pixel position and, separately, mickey counters that run until they are read.
 * Button changes update a status word and, per button, a count and the position of the last press
 * and release. Reading a count or the motion clears it, so each query reports what happened since
 * the one before.
 */
#include "platform/mouse.h"

#include <algorithm>

namespace pc {

// Counts other than 2 or 3 become 0, which present() reads as no driver.
Mouse::Mouse(int buttons) : buttons_(buttons == 2 || buttons == 3 ? buttons : 0) {}

void Mouse::set_screen_size(int width_px, int height_px) {
    width_ = std::max(1, width_px);
    height_ = std::max(1, height_px);
    x_ = std::clamp(x_, 0, width_ - 1);
    y_ = std::clamp(y_, 0, height_ - 1);
}

void Mouse::move_to(int x, int y) {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    // The difference is taken after clamping: on a 640-pixel screen, moving from 630 to 700 adds 9
    // mickeys, not 70.
    mickey_x_ += x - x_;
    mickey_y_ += y - y_;
    x_ = x;
    y_ = y;
}

void Mouse::move_by(int dx_mickeys, int dy_mickeys) {
    // The counters see every mickey, also those the pointer cannot follow at an edge.
    mickey_x_ += dx_mickeys;
    mickey_y_ += dy_mickeys;
    x_ = std::clamp(x_ + dx_mickeys, 0, width_ - 1);
    y_ = std::clamp(y_ + dy_mickeys, 0, height_ - 1);
}

void Mouse::button(int index, bool down) {
    if (!present() || index < 0 || index >= buttons_) return;
    auto i = static_cast<size_t>(index);
    auto bit = static_cast<uint16_t>(1u << index);
    bool was_down = (status_ & bit) != 0;
    // A repeated report of the same state must not count as another press or release.
    if (down == was_down) return;
    if (down) {
        status_ = static_cast<uint16_t>(status_ | bit);
        // The count sticks at 65535 instead of wrapping to 0.
        if (presses_[i] < 0xFFFF) ++presses_[i];
        press_x_[i] = static_cast<int16_t>(x_);
        press_y_[i] = static_cast<int16_t>(y_);
    } else {
        status_ = static_cast<uint16_t>(status_ & ~bit);
        if (releases_[i] < 0xFFFF) ++releases_[i];
        release_x_[i] = static_cast<int16_t>(x_);
        release_y_[i] = static_cast<int16_t>(y_);
    }
}

Mouse::ResetResult Mouse::reset() {
    if (!present()) return {0, 0};
    // One show() after a reset brings this to 0 and makes the pointer visible.
    show_counter_ = -1;
    releases_ = {};
    presses_ = {};
    release_x_ = release_y_ = press_x_ = press_y_ = {};
    mickey_x_ = mickey_y_ = 0;
    x_ = width_ / 2;
    y_ = height_ / 2;
    return {0xFFFF, static_cast<uint16_t>(buttons_)};
}

void Mouse::show() {
    // Hides nest but shows do not: from 0, two hides need two shows, while extra shows are not
    // saved up.
    if (present() && show_counter_ < 0) ++show_counter_;
}

void Mouse::hide() {
    if (present()) --show_counter_;
}

Mouse::Position Mouse::position() const {
    ++queries_;
    if (!present()) return {0, 0, 0};
    return {status_, static_cast<int16_t>(x_), static_cast<int16_t>(y_)};
}

Mouse::ReleaseData Mouse::release_data(int button) {
    ++queries_;
    if (!present() || button < 0 || button >= buttons_) return {status_, 0, 0, 0};
    auto i = static_cast<size_t>(button);
    ReleaseData d{status_, releases_[i], release_x_[i], release_y_[i]};
    // Only the count is cleared; the position of the last release stays for later calls.
    releases_[i] = 0;
    return d;
}

Mouse::ReleaseData Mouse::press_data(int button) {
    ++queries_;
    if (!present() || button < 0 || button >= buttons_) return {status_, 0, 0, 0};
    auto i = static_cast<size_t>(button);
    ReleaseData d{status_, presses_[i], press_x_[i], press_y_[i]};
    presses_[i] = 0;
    return d;
}

void Mouse::set_text_cursor(uint16_t type, uint16_t screen_mask, uint16_t cursor_mask) {
    (void)type;  // only the software cursor (type 0) is emulated
    text_screen_mask_ = screen_mask;
    text_cursor_mask_ = cursor_mask;
}

Mouse::Motion Mouse::motion_counters() {
    if (!present()) return {0, 0};
    // Limits before narrowing, so 40000 reads as 32767 rather than a negative number; the excess
    // is dropped when the counters are cleared.
    auto clamp16 = [](int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
    Motion m{clamp16(mickey_x_), clamp16(mickey_y_)};
    mickey_x_ = mickey_y_ = 0;
    return m;
}

}  // namespace pc
