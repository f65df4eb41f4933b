/*
 * Runs the mouse side of hx::input_poll, and the pointer drawing behind hx::mouse_show_request,
 * against a simulated PC. Each test queues button, movement or key actions with rig.at, which
 * counts ticks from the moment it is called, and then polls. Polling lets the simulated time move
 * on, so the queued actions happen while the code under test is running. The click tests compare
 * the event codes that come back, and the pointer tests look at the driver's visibility flag or at
 * the bytes in the video planes. Video has to be started before polling, because that also sets up
 * the mouse.
 */
#include "runtime/input/mouse.h"

#include <cstring>

#include "../rig.h"
#include "runtime/input/keyboard.h"

namespace {

using hxtest::Rig;

// Press and release happen in one queued action, so no tick passes between them. A poll can only
// find the finished click.
void click(pc::Machine& m, int button) {
    m.mouse.button(button, true);
    m.mouse.button(button, false);
}

// Polls until the next event and returns it with the ticks it took.
uint16_t next_event(Rig& rig) {
    // The position is thrown away here because callers want only the code; a caller that needs the
    // elapsed ticks reads rig.now() around the call. The limit on polls keeps a missing event from
    // hanging the test. It gives 0 instead, which is none of the codes the tests expect.
    int y = 0, x = 0;
    for (int i = 0; i < 10000; ++i)
        if (uint16_t code = hx::input_poll(*rig.io, y, x)) return code;
    return 0;
}

TEST(MouseClicks, SinglesDoublesAndMixedButtons) {
    struct Case {
        const char* name;
        int first, second;
        uint32_t gap;
        uint16_t codes[2];
    };
    // The first click is reported at once as a single (297 left, 298 right), and only the second
    // can turn into a double (299 left, 300 right). The limit lies between 7 and 8 ticks: clicks
    // at 100 and 107 give 297 and 299, clicks at 100 and 108 give 297 twice. A different button
    // never completes a double click, even 2 ticks later.
    const Case cases[] = {
        {"left 5 ticks apart", 0, 0, 5, {297, 299}}, {"left 7 ticks apart", 0, 0, 7, {297, 299}},
        {"left 8 ticks apart", 0, 0, 8, {297, 297}}, {"right 3 ticks apart", 1, 1, 3, {298, 300}},
        {"left then right", 0, 1, 2, {297, 298}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.start_video_with_mouse(6);
        rig.at(100, [&](pc::Machine& m) { click(m, c.first); });
        rig.at(100 + c.gap, [&](pc::Machine& m) { click(m, c.second); });
        EXPECT_EQ(next_event(rig), c.codes[0]);
        EXPECT_EQ(next_event(rig), c.codes[1]);
    }
    // Three quick clicks: a double click, then a new single one.
    Rig rig;
    rig.start_video_with_mouse(6);
    // The third click comes only 2 ticks after the second, well within the double-click time, but
    // the double at tick 103 has used up the pair. Tick 105 therefore starts again with 297.
    for (uint32_t t : {100u, 103u, 105u}) rig.at(t, [](pc::Machine& m) { click(m, 0); });
    EXPECT_EQ(next_event(rig), 297);
    EXPECT_EQ(next_event(rig), 299);
    EXPECT_EQ(next_event(rig), 297);
}

TEST(MouseClicks, MiddleButtonOnlyWithThreeButtons) {
    for (int buttons : {2, 3}) {
        Rig rig({.mouse_buttons = buttons});
        rig.start_video_with_mouse(6);
        // With two buttons the middle click must leave no event, so the first code found is 297
        // from the left click at tick 20. That later click also gives the poll something to end
        // on. With three buttons the middle click itself arrives first, as 301.
        rig.at(1, [](pc::Machine& m) { click(m, 2); });
        rig.at(20, [](pc::Machine& m) { click(m, 0); });
        EXPECT_EQ(next_event(rig), buttons == 3 ? 301 : 297);
    }
}

TEST(MouseClicks, BothButtonsGiveOneEventAfterARelease) {
    Rig rig;
    rig.start_video_with_mouse(6);
    rig.at(1, [](pc::Machine& m) {
        m.mouse.move_to(100, 50);
        m.mouse.button(0, true);
        m.mouse.button(1, true);
    });
    rig.at(12, [](pc::Machine& m) { m.mouse.button(1, false); });
    rig.at(13, [](pc::Machine& m) { m.mouse.button(0, false); });
    // Nothing may be reported while both buttons are down. The presses come at tick 1 and the
    // first release at tick 12, so an event after fewer than 12 ticks would mean that a press had
    // been reported.
    const uint32_t start = rig.now();
    EXPECT_EQ(next_event(rig), hx::mouse_both);
    EXPECT_GE(rig.now() - start, 12u);
    rig.at(30, [](pc::Machine& m) { m.keyboard.press(pc::PcKey::a, {}); });
    EXPECT_EQ(next_event(rig), 'a');  // the second release made no event

    // Released together: one event as well.
    rig.at(1, [](pc::Machine& m) {
        m.mouse.button(0, true);
        m.mouse.button(1, true);
    });
    rig.at(5, [](pc::Machine& m) {
        m.mouse.button(0, false);
        m.mouse.button(1, false);
    });
    // The key is queued before the first poll and acts as an end marker: a second mouse event from
    // the joint release would be returned ahead of 'b'.
    rig.at(30, [](pc::Machine& m) { m.keyboard.press(pc::PcKey::b, {}); });
    EXPECT_EQ(next_event(rig), hx::mouse_both);
    EXPECT_EQ(next_event(rig), 'b');
    // And a click after that is an ordinary click.
    rig.at(20, [](pc::Machine& m) { click(m, 1); });
    EXPECT_EQ(next_event(rig), hx::mouse_right);
}

TEST(MouseClicks, NoDriverNoEventsAndPositionZero) {
    Rig rig({.mouse_buttons = 0});
    rig.start_video_with_mouse(6);
    EXPECT_FALSE(rig.mouse.present);
    rig.machine->mouse.move_to(300, 200);
    // Starting from -1 shows that input_poll itself writes the zeros. The move to (300, 200) would
    // show up here if the position were still read without a driver.
    int y = -1, x = -1;
    EXPECT_EQ(hx::input_poll(*rig.io, y, x), 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(x, 0);
}

TEST(MousePointer, HiddenWhileTypingShownAfterACellMove) {
    Rig rig;
    rig.settings.hide_mouse_typing = 1;
    rig.start_video_with_mouse(6);
    auto& driver = rig.machine->mouse;
    int y = 0, x = 0;
    driver.move_to(100, 100);
    // This poll takes in the starting position, so the later moves are compared with (100, 100)
    // and not with wherever the mouse was before.
    hx::input_poll(*rig.io, y, x);
    hx::mouse_show_request(*rig.io, true);
    EXPECT_TRUE(driver.pointer_visible());
    rig.machine->keyboard.press(pc::PcKey::a, {});
    EXPECT_EQ(hx::input_poll(*rig.io, y, x), 'a');
    EXPECT_FALSE(driver.pointer_visible());
    driver.move_to(103, 101);  // the same 8-pixel cell
    hx::input_poll(*rig.io, y, x);
    EXPECT_FALSE(driver.pointer_visible());
    // Cells are 8 pixels wide: x = 100 and x = 103 both fall in cell 12, while 108 is in cell 13.
    // Only the change of cell brings the pointer back.
    driver.move_to(108, 101);
    hx::input_poll(*rig.io, y, x);
    EXPECT_TRUE(driver.pointer_visible());
    hx::mouse_show_request(*rig.io, false);
    EXPECT_FALSE(driver.pointer_visible());

    // Without the setting a key leaves the pointer alone.
    Rig plain;
    plain.settings.hide_mouse_typing = 0;
    plain.start_video_with_mouse(6);
    hx::mouse_show_request(*plain.io, true);
    plain.machine->keyboard.press(pc::PcKey::a, {});
    hx::input_poll(*plain.io, y, x);
    EXPECT_TRUE(plain.machine->mouse.pointer_visible());
}

// The own pointer of the 800x600 mode, drawn into the planes.
struct OwnRig : Rig {
    // The order matters: the mode is set first, then the planes are filled, then they are copied.
    // The copy must be made before a test asks for the pointer, or the arrow would become part of
    // the reference picture.
    OwnRig() {
        start_video_with_mouse(7);
        // A background with something in every plane.
        for (int p = 0; p < 4; ++p)
            for (uint32_t i = 0; i < 60000; ++i)
                machine->vga.plane(p)[i] = static_cast<uint8_t>(i * (p + 3));
        for (int p = 0; p < 4; ++p) std::memcpy(before[p].data(), machine->vga.plane(p), 60000);
    }
    // Compares the byte range from (included) to to (excluded) in all four planes. Offsets count
    // bytes within a plane: 100 bytes a row, 8 pixels a byte.
    bool plane_equal_before(uint32_t from, uint32_t to) const {
        for (int p = 0; p < 4; ++p)
            if (std::memcmp(before[p].data() + from, machine->vga.plane(p) + from, to - from))
                return false;
        return true;
    }
    // One copy per plane of the screen without a pointer; 60000 bytes are 600 rows of 100.
    std::array<std::array<uint8_t, 60000>, 4> before;
};

TEST(OwnPointer, DrawnAsAnArrowAndErasedExactly) {
    OwnRig rig;
    hx::mouse_show_request(*rig.io, true);
    ASSERT_TRUE(rig.mouse.own_drawn);
    // Row 0 of the arrow clears the two leftmost pixels at (400, 300).
    const uint32_t at = 300 * 100 + 50;
    // The pointer starts in the middle of the screen, so its first byte is 300 * 100 + 400 / 8 =
    // 30050. Mask 0xC0 picks the two leftmost pixels of that byte, and 0x3F the six that must
    // still show the background.
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(rig.machine->vga.plane(p)[at] & 0xC0, 0) << p;
        EXPECT_EQ(rig.machine->vga.plane(p)[at] & 0x3F, rig.before[p][at] & 0x3F) << p;
    }
    // Row 1: pixel 0 black, pixel 1 white (cleared, then inverted).
    for (int p = 0; p < 4; ++p) EXPECT_EQ(rig.machine->vga.plane(p)[at + 100] & 0xC0, 0x40) << p;
    // Graphics register 3 holds the rotate count and logical function, and the low two bits of
    // register 5 the write mode. Drawing has to leave them at 0, or later plain writes to the
    // planes would be combined with old contents.
    EXPECT_EQ(rig.machine->vga.graphics_register(3), 0);
    EXPECT_EQ(rig.machine->vga.graphics_register(5) & 3, 0);
    hx::mouse_show_request(*rig.io, false);
    EXPECT_TRUE(rig.plane_equal_before(0, 60000));
}

TEST(OwnPointer, StopsAtTheEdgesAndIsCutThere) {
    OwnRig rig;
    hx::mouse_show_request(*rig.io, true);
    int y = 0, x = 0;
    rig.machine->mouse.move_by(1000, 0);
    hx::input_poll(*rig.io, y, x);
    EXPECT_EQ(x, 799);
    EXPECT_EQ(y, 300);
    // One byte a row at the right edge: the first byte of the next row is untouched.
    for (int r = 0; r < 13; ++r) {
        // Pixel 799 lies in byte 99, the last of its row. An arrow that was not cut would run on
        // into byte 100, which is the left edge of the row below.
        const uint32_t next = static_cast<uint32_t>((300 + r) * 100 + 100);
        EXPECT_TRUE(rig.plane_equal_before(next, next + 1)) << r;
    }
    EXPECT_TRUE(rig.plane_equal_before(0, 300 * 100));
    rig.machine->mouse.move_by(-2000, 2000);
    hx::input_poll(*rig.io, y, x);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 599);
    // One row left at the bottom; everything above it is as it was.
    EXPECT_TRUE(rig.plane_equal_before(0, 599 * 100));
    for (int p = 0; p < 4; ++p) EXPECT_EQ(rig.machine->vga.plane(p)[599 * 100] & 0xC0, 0);
    hx::mouse_show_request(*rig.io, false);
    EXPECT_TRUE(rig.plane_equal_before(0, 60000));
}

}  // namespace
