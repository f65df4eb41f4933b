/*
 * Drives a Mouse built with a given number of buttons through moves and button changes, then
 * checks what its queries report. Release and motion counts start again from zero once read, so
 * the order of calls within a test matters. Each test builds its own Mouse, and nothing carries
 * over between them.
 */
#include "platform/mouse.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

TEST(Mouse, ReleaseDataCountsAndPositions) {
    Mouse m(2);
    m.set_screen_size(640, 480);
    EXPECT_EQ(m.reset().ax, 0xFFFF);
    EXPECT_EQ(m.reset().bx, 2);
    m.move_to(100, 50);
    m.button(0, true);
    // The status is a mask of the buttons held now, bit 0 for button 0, while the count covers
    // finished releases, so a button still down gives 1 and 0.
    Mouse::ReleaseData d = m.release_data(0);
    EXPECT_EQ(d.status, 1);
    EXPECT_EQ(d.count, 0);
    m.move_to(120, 60);
    m.button(0, false);
    m.button(0, true);
    m.move_to(130, 70);
    m.button(0, false);
    d = m.release_data(0);
    EXPECT_EQ(d.count, 2);
    EXPECT_EQ(d.x, 130);
    EXPECT_EQ(d.y, 70);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(m.release_data(0).count, 0);  // counted since the last call
    EXPECT_EQ(m.release_data(1).count, 0);
}

TEST(Mouse, BothButtonsGiveStatusThree) {
    Mouse m(3);
    m.button(0, true);
    m.button(1, true);
    EXPECT_EQ(m.release_data(0).status, 3);
    EXPECT_EQ(m.position().buttons, 3);
    m.button(1, false);
    Mouse::ReleaseData r = m.release_data(1);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.status, 1);
    // Reading the release data above left the press count alone.
    EXPECT_EQ(m.press_data(0).count, 1);
}

TEST(Mouse, MiddleButtonOnlyOnThreeButtonMice) {
    Mouse two(2), three(3);
    for (Mouse* m : {&two, &three}) {
        m->button(2, true);
        m->button(2, false);
    }
    EXPECT_EQ(two.release_data(2).count, 0);
    EXPECT_EQ(three.release_data(2).count, 1);
}

TEST(Mouse, NoDriver) {
    Mouse m(0);
    EXPECT_EQ(m.reset().ax, 0);
    m.move_to(50, 50);
    m.button(0, true);
    EXPECT_EQ(m.position().x, 0);
    EXPECT_EQ(m.release_data(0).status, 0);
    m.show();
    EXPECT_FALSE(m.pointer_visible());
}

TEST(Mouse, MotionCountersAndClamping) {
    Mouse m(2);
    m.set_screen_size(800, 600);
    m.move_to(400, 300);
    // move_to feeds the motion counters too, so this read discards its share before the measured
    // move.
    m.motion_counters();
    m.move_by(1000, -10);
    EXPECT_EQ(m.x(), 799);
    EXPECT_EQ(m.y(), 290);
    Mouse::Motion mo = m.motion_counters();
    EXPECT_EQ(mo.dx, 1000);  // every mickey counts, also past the edge
    EXPECT_EQ(mo.dy, -10);
    EXPECT_EQ(m.motion_counters().dx, 0);
    m.move_to(0, 0);
    // Motion is taken from the clamped column: 799 to 0 gives -799, not -1400.
    EXPECT_EQ(m.motion_counters().dx, -799);
}

// Taking 0 as visible, the counter after reset runs -1, 0, 0, -1, -2, -1, 0 through the calls
// below.
TEST(Mouse, ShowCounter) {
    Mouse m(2);
    m.reset();
    EXPECT_FALSE(m.pointer_visible());
    m.show();
    EXPECT_TRUE(m.pointer_visible());
    m.show();  // never above 0
    m.hide();
    EXPECT_FALSE(m.pointer_visible());
    m.hide();
    m.show();
    EXPECT_FALSE(m.pointer_visible());  // two hides need two shows
    m.show();
    EXPECT_TRUE(m.pointer_visible());
    m.set_text_cursor(0, 0x47FF, 0x4500);
    EXPECT_EQ(m.text_screen_mask(), 0x47FF);
    EXPECT_EQ(m.text_cursor_mask(), 0x4500);
}

}  // namespace
}  // namespace pc
