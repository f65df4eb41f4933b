// The mouse driver (INT 33h): reset, show/hide, position, button release data,
// text cursor masks and motion counters. The driver's own pointer is drawn by
// the front-end over the picture (never into video memory), except in the
// 800x600 mode, where the driver draws nothing and the program draws its own.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

class Mouse {
public:
    // buttons: 0 means no driver is installed.
    explicit Mouse(int buttons);

    // --- the front-end side ------------------------------------------------------
    void move_to(int x, int y);  // pixels of the current mode; mickeys follow (1:1)
    void move_by(int dx_mickeys, int dy_mickeys);
    void button(int index, bool down);  // 0 left, 1 right, 2 middle
    void set_screen_size(int width_px, int height_px);

    // --- INT 33h --------------------------------------------------------------------
    struct ResetResult {
        uint16_t ax;
        uint16_t bx;
    };                    // AX FFFFh present / 0 none, BX buttons
    ResetResult reset();  // AX=0
    void show();          // AX=1 (counter +1, shown at 0)
    void hide();          // AX=2 (counter -1)
    struct Position {
        uint16_t buttons;
        int16_t x;
        int16_t y;
    };
    Position position() const;  // AX=3
    struct ReleaseData {
        uint16_t status;
        uint16_t count;
        int16_t x;
        int16_t y;
    };
    ReleaseData release_data(int button);  // AX=6: count since the last call
    ReleaseData press_data(int button);    // AX=5
    void set_text_cursor(uint16_t type, uint16_t screen_mask, uint16_t cursor_mask);  // AX=0Ah
    struct Motion {
        int16_t dx;
        int16_t dy;
    };
    Motion motion_counters();  // AX=0Bh: mickeys since the last call

    bool present() const { return buttons_ > 0; }
    int buttons() const { return buttons_; }
    bool pointer_visible() const { return present() && show_counter_ >= 0; }  // driver pointer
    int x() const { return x_; }
    int y() const { return y_; }
    uint16_t text_screen_mask() const { return text_screen_mask_; }
    uint16_t text_cursor_mask() const { return text_cursor_mask_; }
    // How often the program asked the driver for buttons or position (AX=3, 5, 6),
    // so a scripted press can be held until the program has looked.
    uint32_t query_count() const { return queries_; }

private:
    int buttons_;
    int show_counter_ = -1;
    int x_ = 0, y_ = 0;
    int width_ = 640, height_ = 200;
    uint16_t status_ = 0;
    std::array<uint16_t, 3> releases_{}, presses_{};
    std::array<int16_t, 3> release_x_{}, release_y_{}, press_x_{}, press_y_{};
    int mickey_x_ = 0, mickey_y_ = 0;
    uint16_t text_screen_mask_ = 0x77FF, text_cursor_mask_ = 0x7700;
    mutable uint32_t queries_ = 0;
};

}  // namespace pc
