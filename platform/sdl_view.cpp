// Where the SDL window's picture goes: the monitor's shape of a mode, the
// whole scale that fits, the window on the desktop, and window points as
// picture points. Pure, so it is tested without a display.
#include "platform/sdl_frontend.h"

#include <algorithm>

namespace pc {

// Plain integer arithmetic with no shared state: a mode's size becomes a shape, the shape gets a
// scale, and the scaled rectangle is centred in its area. window_to_picture runs that mapping
// backwards, so it needs the rectangle the picture was drawn in.
ViewSize display_shape(int picture_width, int picture_height) {
    // 640x350 becomes 640x480, a 4:3 shape; other heights keep their pixel size.
    if (picture_height == 350) return {picture_width, picture_width * 3 / 4};
    return {picture_width, picture_height};
}

int fit_scale(ViewSize view, ViewSize room) {
    // A 0x0 view would fit at every scale and the loop would not end.
    if (view.width <= 0 || view.height <= 0) return 1;
    // Scale 1 comes back even when the view is too large, so place_picture checks that first.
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
            // Width is the tighter limit: 640x480 in 320x400 gives 320x240.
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
    // A positive setting is taken even if the window then exceeds the desktop.
    const int scale = scale_setting > 0
                          ? scale_setting
                          : fit_scale(shape, {usable.width - across, usable.height - down});
    const int width = shape.width * scale;
    const int height = shape.height * scale;
    // The floor of 0 keeps an oversized window's left border on the desktop.
    const int frame_x = usable.x + std::max(0, (usable.width - width - across) / 2);
    const int frame_y = usable.y + std::max(0, (usable.height - height - down) / 2);
    return {scale, {frame_x + borders.left, frame_y + borders.top, width, height}};
}

PicturePoint window_to_picture(int wx, int wy, const ViewRect& rect, int picture_width,
                               int picture_height) {
    if (rect.width <= 0 || rect.height <= 0) return {0, 0};
    // Multiplying first keeps precision: 640 into a 1280-wide rectangle is 640 * 320 / 1280 =
    // column 160 of 320.
    int x = static_cast<int>(static_cast<long>(wx - rect.x) * picture_width / rect.width);
    int y = static_cast<int>(static_cast<long>(wy - rect.y) * picture_height / rect.height);
    if (wx < rect.x) x = 0;
    if (wy < rect.y) y = 0;
    if (x >= picture_width) x = picture_width - 1;
    if (y >= picture_height) y = picture_height - 1;
    // The floor comes last because an empty picture makes the upper limit -1.
    return {x < 0 ? 0 : x, y < 0 ? 0 : y};
}

}  // namespace pc
