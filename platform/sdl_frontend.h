// The SDL window front-end: the VGA picture of every mode, integer scaled
// (350-line modes at 4:3), with the mouse driver's pointer drawn over it; host
// keys as PC scan codes, host mouse as driver state, host input-method text as
// raw GBK characters, the speaker as a square wave, the desktop clipboard.
// The geometry below is pure, so it can be checked without a display.
#pragma once

namespace pc {

struct ViewSize {
    int width;
    int height;
};

// The shape a monitor gives a picture: 350-line modes stretched to 4:3, the
// others as they are.
ViewSize display_shape(int picture_width, int picture_height);

// The largest whole scale at which a view fits the room (at least 1).
int fit_scale(ViewSize view, ViewSize room);

struct ViewRect {
    int x, y, width, height;
};

// Where the picture goes in a window's drawable area: the largest whole scale
// of its display shape that fits, centred; shrunk to fit when even scale 1 is
// too big.
ViewRect place_picture(int picture_width, int picture_height, ViewSize area);

// The decorations a window manager puts around a window, in pixels.
struct FrameBorders {
    int top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const FrameBorders&) const = default;
};

// Where the window goes on the desktop: the scale (a setting of 0 takes the
// largest at which the picture and the decorations fit the usable area, at
// least 1) and the window's inside, its frame centred in the usable area. A
// frame larger than the area starts at the area's edge, so its title bar can
// still be reached.
struct WindowPlacement {
    int scale;
    ViewRect inside;
};
WindowPlacement place_window(ViewSize shape, int scale_setting, const ViewRect& usable,
                             const FrameBorders& borders);

// A window pixel as a pixel of the picture (clamped to it).
struct PicturePoint {
    int x, y;
};
PicturePoint window_to_picture(int wx, int wy, const ViewRect& rect, int picture_width,
                               int picture_height);

}  // namespace pc
