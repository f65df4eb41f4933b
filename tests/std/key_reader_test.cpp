/*
 * Checks the codes read_key gives for keys and mouse clicks, and how classify_click pairs clicks
 * by their ticks. The calls on TestMachine only queue steps; they are played while read_key polls,
 * so a whole script is written before the first read. A KeyReader carries the mouse state from one
 * read to the next, so each script needs a single reader for all its reads.
 */
#include "std/key_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "step_frontend.h"

namespace txt {
namespace {

using pc::PcKey;

TEST(ReadKey, CharactersExtendedKeysAndTheHighBitFlag) {
    TestMachine t;
    t.key(PcKey::f1);
    t.key(PcKey::a);
    t.key(PcKey::a, {.shift = true});
    t.key(PcKey::enter);
    t.key(PcKey::up);  // a grey key: 0 or E0h first, then its scan code
    t.then([](pc::Machine& m) { m.keyboard.put_raw(0xB0); });
    t.key(PcKey::f12);
    KeyReader reader;
    // An extended key gives 128 plus its scan code: F1 is 128 + 0x3B = 187, and up is 128 + 0x48 =
    // 200. The plain character 0xB0 (176) falls in the same range, and high_bit is what tells it
    // from such a key.
    const std::vector<uint16_t> expected = {187, 97, 65, 13, 128 + 0x48, 0xB0, 128 + 0x86};
    for (uint16_t code : expected) {
        EXPECT_EQ(read_key(*t.machine, reader), code);
        EXPECT_EQ(reader.high_bit, code == 0xB0 ? 1 : 0) << code;
    }
}

TEST(ReadKey, ResetsTheMouseOnTheFirstReadOnly) {
    TestMachine t;
    t.key(PcKey::a);
    // Sits between the two keys, so it is played after the first read has returned; a second reset
    // would overwrite these masks.
    t.then([](pc::Machine& m) { m.mouse.set_text_cursor(0, 0x1234, 0x5678); });
    t.key(PcKey::b);
    KeyReader reader;
    EXPECT_EQ(read_key(*t.machine, reader), 'a');
    EXPECT_EQ(t.machine->mouse.text_screen_mask(), 0x47FF);
    EXPECT_EQ(t.machine->mouse.text_cursor_mask(), 0x4500);
    EXPECT_FALSE(reader.mouse_not_reset);
    EXPECT_EQ(reader.mouse_buttons, 2);
    EXPECT_EQ(read_key(*t.machine, reader), 'b');
    EXPECT_EQ(t.machine->mouse.text_screen_mask(), 0x1234);  // no second reset
}

TEST(ReadKey, WithoutAMouseDriverOnlyKeysCome) {
    // With 0 buttons there is no mouse driver, and both clicks pass without a code before x
    // arrives.
    TestMachine t(0);
    t.click(0);
    t.click(1);
    t.key(PcKey::x);
    KeyReader reader;
    EXPECT_EQ(read_key(*t.machine, reader), 'x');
    EXPECT_FALSE(reader.mouse_present);
}

struct ClickCase {
    const char* name;
    int mouse_buttons;
    std::vector<std::pair<int, int>> clicks;  // button, polls to wait before it
    std::vector<uint16_t> expected;
};

TEST(ReadKey, ClicksAndDoubleClicksByTicks) {
    // Single clicks give 297 (left), 298 (right) and 301 (middle); double clicks give 299, 300 and
    // 302. A double click uses up both its clicks, so a quick third one is single again. In the
    // third case the right click comes quickly after a left one, which makes the reader forget
    // both, so the next right click is single too.
    const ClickCase cases[] = {
        {"two quick left clicks, then a third", 2, {{0, 0}, {0, 1}, {0, 1}}, {297, 299, 297}},
        {"slow clicks stay single", 2, {{0, 0}, {0, 6}}, {297, 297}},
        {"quick clicks of two buttons", 2, {{0, 0}, {1, 1}, {1, 1}}, {297, 298, 298}},
        {"right double click", 2, {{1, 0}, {1, 2}}, {298, 300}},
        {"middle on a three-button mouse", 3, {{2, 0}, {2, 1}}, {301, 302}},
    };
    for (const ClickCase& c : cases) {
        TestMachine t(c.mouse_buttons);
        t.wait(10);  // the clicks come well after the start
        for (auto [button, wait] : c.clicks) {
            t.wait(wait);
            t.click(button);
        }
        KeyReader reader;
        for (uint16_t code : c.expected) EXPECT_EQ(read_key(*t.machine, reader), code) << c.name;
    }
}

TEST(ReadKey, MiddleButtonOfATwoButtonMouseIsNotSeen) {
    TestMachine t(2);
    // The click yields no code at all, so the first read already returns the key.
    t.click(2);
    t.key(PcKey::m);
    KeyReader reader;
    EXPECT_EQ(read_key(*t.machine, reader), 'm');
}

TEST(ReadKey, BothButtonsWaitForTheirReleaseAndForgetTheLastClick) {
    TestMachine t;
    t.click(0);
    // The buttons go down together but come up two idle polls apart, so a reader that returned at
    // the first release would be caught below.
    t.then([](pc::Machine& m) {
        m.mouse.button(0, true);
        m.mouse.button(1, true);
    });
    t.wait(3);
    t.then([](pc::Machine& m) { m.mouse.button(0, false); });
    t.wait(2);
    t.then([](pc::Machine& m) { m.mouse.button(1, false); });
    t.click(0);  // right after: not a double click, the last click was forgotten
    KeyReader reader;
    EXPECT_EQ(read_key(*t.machine, reader), 297);
    EXPECT_EQ(read_key(*t.machine, reader), 296);
    // Of the whole script, at most the final click may still be queued when 296 comes back.
    EXPECT_TRUE(t.steps.size() <= 1);  // returned only after both releases
    EXPECT_EQ(t.machine->mouse.text_screen_mask(), 0x40FF);
    EXPECT_EQ(t.machine->mouse.text_cursor_mask(), 0x4F00);
    EXPECT_EQ(read_key(*t.machine, reader), 297);
}

// Ticks are passed in directly, so no machine is needed. Gaps of 4 ticks pair up (0 and 4, 110 and
// 114), while 8 ticks (102 and 110) is too long.
TEST(ClassifyClick, ForgetsAfterAQuickClickOfAnotherButton) {
    ClickState s;
    EXPECT_EQ(classify_click(s, 297, 0), 297);  // the very first click, even at tick 0
    EXPECT_EQ(classify_click(s, 297, 4), 299);
    EXPECT_EQ(classify_click(s, 298, 100), 298);
    EXPECT_EQ(classify_click(s, 297, 101), 297);  // other button: kept, both forgotten
    EXPECT_EQ(classify_click(s, 297, 102), 297);  // nothing remembered to pair with
    EXPECT_EQ(classify_click(s, 297, 110), 297);
    EXPECT_EQ(classify_click(s, 297, 114), 299);
}

}  // namespace
}  // namespace txt

namespace txt {
namespace {

TEST(ReadKey, GivesZeroOnlyWhenTheProgramIsAskedToEnd) {
    TestMachine t;
    // The idle polls let the request arrive while read_key is already waiting.
    t.wait(3);
    t.then([](pc::Machine& m) { m.request_quit(); });
    KeyReader reader;
    EXPECT_EQ(read_key(*t.machine, reader), 0);
}

}  // namespace
}  // namespace txt
