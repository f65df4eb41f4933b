/*
 * Checks the arithmetic that puts an emulated picture on a desktop, with plain numbers and no
 * window opened. The path runs from a video mode to its display shape, then to a whole-number
 * scale and a centred rectangle, and last from a mouse position in that rectangle back to a
 * picture pixel. Each test walks a table whose rows carry the exact rectangle or point expected.
 */
#include <gtest/gtest.h>

#include "platform/sdl_frontend.h"

namespace pc {
namespace {

TEST(SdlView, ShapeScaleAndPlacement) {
    // 350-line modes at 4:3; the others as they are.
    EXPECT_EQ(display_shape(640, 350).height, 480);
    EXPECT_EQ(display_shape(640, 480).height, 480);
    EXPECT_EQ(display_shape(720, 400).height, 400);
    EXPECT_EQ(display_shape(800, 600).height, 600);

    // Half pixels left over from centring are dropped: 800 wide in 1599 leaves 799, so x is 399.
    // Only a picture that does not fit at scale 1 gets a fractional scale.
    struct Case {
        int pic_w, pic_h, area_w, area_h;
        ViewRect want;
    };
    const Case cases[] = {
        {640, 480, 640, 480, {0, 0, 640, 480}},        // exact
        {640, 480, 1920, 1080, {320, 60, 1280, 960}},  // whole scale 2, centred
        {640, 350, 1920, 1080, {320, 60, 1280, 960}},  // 4:3 of a 350-line mode
        {720, 400, 2160, 1200, {0, 0, 2160, 1200}},    // scale 3
        {800, 600, 1599, 1199, {399, 299, 800, 600}},  // just short of scale 2
        {640, 480, 320, 480, {0, 120, 320, 240}},      // too small: shrunk, shape kept
    };
    for (const Case& c : cases) {
        const ViewRect r = place_picture(c.pic_w, c.pic_h, {c.area_w, c.area_h});
        EXPECT_EQ(r.x, c.want.x) << c.pic_w << "x" << c.pic_h << " in " << c.area_w;
        EXPECT_EQ(r.y, c.want.y) << c.pic_w << "x" << c.pic_h << " in " << c.area_w;
        EXPECT_EQ(r.width, c.want.width) << c.pic_w << "x" << c.pic_h << " in " << c.area_w;
        EXPECT_EQ(r.height, c.want.height) << c.pic_w << "x" << c.pic_h << " in " << c.area_w;
    }
    EXPECT_EQ(fit_scale({640, 480}, {1240, 944}), 1);
    EXPECT_EQ(fit_scale({640, 480}, {1280, 960}), 2);
    // The scale never falls below 1 here, even when nothing fits; shrinking is place_picture's
    // work.
    EXPECT_EQ(fit_scale({640, 480}, {100, 100}), 1);
}

TEST(SdlView, WindowFitsTheUsableDesktopWithItsDecorationsAndIsCentred) {
    const FrameBorders none{};
    // The first number is the top border: 30 moves y down in the rows below, while the left 4
    // moves x.
    const FrameBorders frame{30, 4, 4, 4};
    struct Case {
        const char* what;
        ViewSize shape;
        int scale_setting;
        ViewRect usable;
        FrameBorders borders;
        WindowPlacement want;
    };
    // The framed window is centred, but the expected rectangle is its inside. In the first row
    // 1280x960 becomes 1288x994 with borders; centred in 1920x1040 that starts at (316, 23), and
    // adding the left 4 and top 30 gives (320, 53). A scale setting of 0 picks the largest that
    // fits; 2 is kept even when too big.
    const Case cases[] = {
        {"wide desktop with a panel below",
         {640, 480},
         0,
         {0, 0, 1920, 1040},
         frame,
         {2, {320, 53, 1280, 960}}},
        {"scale 2 just fits without decorations",
         {640, 480},
         0,
         {0, 0, 1280, 1024},
         none,
         {2, {0, 32, 1280, 960}}},
        {"and not with them", {640, 480}, 0, {0, 0, 1280, 1024}, frame, {1, {320, 285, 640, 480}}},
        {"panels left and top",
         {640, 480},
         0,
         {64, 27, 1856, 1053},
         none,
         {2, {352, 73, 1280, 960}}},
        {"a set scale too big: the frame starts at the area's edge",
         {640, 480},
         2,
         {0, 0, 1280, 1024},
         frame,
         {2, {4, 45, 1280, 960}}},
        {"larger than the desktop even at scale 1",
         {800, 600},
         0,
         {0, 0, 640, 480},
         frame,
         {1, {4, 30, 800, 600}}},
        {"text mode", {720, 400}, 0, {0, 0, 1280, 1024}, none, {1, {280, 312, 720, 400}}},
    };
    for (const Case& c : cases) {
        const WindowPlacement p = place_window(c.shape, c.scale_setting, c.usable, c.borders);
        EXPECT_EQ(p.scale, c.want.scale) << c.what;
        EXPECT_EQ(p.inside.x, c.want.inside.x) << c.what;
        EXPECT_EQ(p.inside.y, c.want.inside.y) << c.what;
        EXPECT_EQ(p.inside.width, c.want.inside.width) << c.what;
        EXPECT_EQ(p.inside.height, c.want.inside.height) << c.what;
    }
}

TEST(SdlView, WindowPixelsToPicturePixels) {
    // A 640x350 picture shown 1280x960 at (320, 60): 2 window pixels a column,
    // 960/350 a row.
    const ViewRect r{320, 60, 1280, 960};
    struct Case {
        int wx, wy, x, y;
    };
    // Fractions round down: at y 63 the offset 3 * 350 / 960 is 1.09, so row 1, while y 62 gives
    // 0.73, row 0.
    const Case cases[] = {
        {320, 60, 0, 0},        {321, 62, 0, 0},        {322, 63, 1, 1},
        {1599, 1019, 639, 349}, {1600, 1020, 639, 349},  // the far edge stays inside
        {0, 0, 0, 0},           {5000, 5000, 639, 349},  // outside the picture: clamped
    };
    for (const Case& c : cases) {
        const PicturePoint p = window_to_picture(c.wx, c.wy, r, 640, 350);
        EXPECT_EQ(p.x, c.x) << c.wx << "," << c.wy;
        EXPECT_EQ(p.y, c.y) << c.wx << "," << c.wy;
    }
}

}  // namespace
}  // namespace pc
