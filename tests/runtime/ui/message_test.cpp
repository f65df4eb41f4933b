/*
 * Runs bar_message in its waiting and timed modes and checks the bottom line of the screen, the
 * time taken, the beeps and how the input bar comes back. MessageRig counts bar redraws through a
 * hook and logs tones to a file. What shows only during the wait is sampled by a callback queued
 * beforehand, since the call blocks.
 */
#include "runtime/ui/message.h"

#include "../rig.h"

namespace {

using hxtest::Rig;

struct MessageRig : Rig {
    MessageRig() {
        settings.screen_saver_minutes = 0;
        // Two different colours, so the cell's foreground shows which setting was used.
        settings.error_message_color = 14;
        settings.message_color = 10;
        start_video(6);
        open_font();
        input.hooks.imode_redraw_bar = [this] { ++redraws; };
        EXPECT_TRUE(machine->speaker.open_log((dir / "tones.log").string()));
    }
    std::string bar() const { return pc::screen_text(machine->cells)[24]; }
    int tones() {
        // Closing comes first so that the log is complete on disk. It holds one line for each
        // tone, and tones played after this call are not counted.
        machine->speaker.close_log();
        std::ifstream in(dir / "tones.log");
        int n = 0;
        for (std::string line; std::getline(in, line);) ++n;
        return n;
    }
    int redraws = 0;
};

TEST(BarMessage, WaitsForAKeyAndGivesItInUpperCase) {
    MessageRig rig;
    hx::cursor_move(*rig.io, 3, 9);
    int cursor_col = -1;
    std::string shown;
    rig.at(5, [&](pc::Machine& m) {
        // Sampled during the wait, because the cursor is back at row 3, column 9 once the call
        // returns.
        cursor_col = rig.screen.cursor_col;
        shown = rig.bar();
        m.keyboard.press(pc::PcKey::y, {});
    });
    EXPECT_EQ(hx::bar_message(*rig.io, "Delete (Y/N)?", 1), 'Y');
    EXPECT_EQ(shown, "Delete (Y/N)?");
    EXPECT_EQ(cursor_col, 13);  // just after the text while waiting
    EXPECT_EQ(rig.screen.cursor_row, 3);
    EXPECT_EQ(rig.screen.cursor_col, 9);
    EXPECT_EQ(rig.redraws, 1);
    EXPECT_EQ(rig.machine->cells.at(24, 0).fg, 10);
    EXPECT_FALSE(rig.ime.bar_redraw);
    // Mode 2 waits for a key as well, and a digit comes back unchanged.
    rig.at(1, [](pc::Machine& m) { m.keyboard.press(pc::PcKey::d7, {}); });
    EXPECT_EQ(hx::bar_message(*rig.io, "?", 2), '7');
}

TEST(BarMessage, ShortPauseAndImmediateModes) {
    struct Case {
        int mode;
        uint32_t ticks;
        int tones;
        int redraws;
        bool redraw_flag;
        int fg;
    };
    const Case cases[] = {
        {0, 2 + 20, 1, 0, true, 14},  // error colour, a 2-tick beep, 20 ticks; redrawn later
        {-2, 30, 0, 1, false, 10},    // 30 ticks, then the bar again
        {-1, 0, 0, 0, true, 10},      // at once; the message stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        MessageRig rig;
        const uint32_t start = rig.now();
        EXPECT_EQ(hx::bar_message(*rig.io, "字库 CCLIBF 不存在", c.mode), c.mode);
        // Time is counted in machine ticks: mode 0 takes 22, two for the beep and 20 for the
        // pause.
        EXPECT_EQ(rig.now() - start, c.ticks);
        EXPECT_EQ(rig.bar(), hxtest::utf8(u8"字库 CCLIBF 不存在"));
        EXPECT_EQ(rig.machine->cells.at(24, 0).fg, c.fg);
        EXPECT_EQ(rig.redraws, c.redraws);
        EXPECT_EQ(rig.ime.bar_redraw, c.redraw_flag);
        EXPECT_EQ(rig.tones(), c.tones);
    }
    // Without beep_on_error the short message is silent.
    MessageRig quiet;
    quiet.settings.beep_on_error = 0;
    hx::bar_message(*quiet.io, "x", 0);
    EXPECT_EQ(quiet.tones(), 0);
}

}  // namespace
