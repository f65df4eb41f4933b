// The headless runner's key delivery: modifiers stay down until the program has
// taken its key, because programs read the shift state after the key.
#include "platform/headless.h"

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/script.h"

namespace pc {
namespace {

// A key word, scan code in the high byte and character in the low, with the shift state at the
// moment it was waiting.
struct Taken {
    uint16_t word;
    uint8_t shift_flags;
};

// Plays the script through a headless machine, one poll point at a time, and takes at most one key
// per poll, as a program's input loop would.
std::vector<Taken> run_keys(const char* script_text, int count) {
    Script script;
    std::string error;
    EXPECT_TRUE(parse_script(script_text, script, error)) << error;
    PlatformConfig config;
    auto fe = std::make_unique<HeadlessFrontend>(config, script);
    Machine m(config, std::move(fe));
    std::vector<Taken> taken;
    // The limit ends the loop if keys fail to arrive; the callers then notice the short vector.
    for (int polls = 0; polls < 1000 && static_cast<int>(taken.size()) < count; ++polls) {
        m.poll_point();
        if (!m.keyboard.buffer_empty()) {
            // Read before the key is taken, since taking it allows the modifiers to go up.
            uint8_t flags = m.keyboard.shift_flags();
            taken.push_back({*m.keyboard.read(true), flags});
        }
    }
    return taken;
}

TEST(HeadlessKeys, ModifiersAreHeldUntilTheKeyIsTaken) {
    auto taken = run_keys("key Ctrl+Enter Shift+Up a\n", 3);
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].word, 0x1C0A);
    EXPECT_TRUE(taken[0].shift_flags & ShiftFlags::ctrl);
    EXPECT_EQ(taken[1].word, 0x48E0);
    EXPECT_TRUE(taken[1].shift_flags & (ShiftFlags::left_shift | ShiftFlags::right_shift));
    EXPECT_FALSE(taken[1].shift_flags & ShiftFlags::ctrl);
    EXPECT_EQ(taken[2].word, 0x1E61);
    EXPECT_EQ(taken[2].shift_flags & 0x0F, 0);
}

// Digits 2, 2, 5 compose to 225, E1h, so four strokes yield two words. Releasing Alt between
// digits would break the number up.
TEST(HeadlessKeys, AltStaysDownOverKeypadDigitsSoTheyCompose) {
    auto taken = run_keys("key Alt+Kp2 Alt+Kp2 Alt+Kp5 b\n", 2);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].word, 0x00E1);  // 225 with scan code 0
    EXPECT_EQ(taken[1].word, 0x3062);
}

}  // namespace
}  // namespace pc
