// The machine's own services with a front-end that hands over nothing: console,
// speaker tone log, ports, and the virtual clock.
#include "platform/machine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "platform/script.h"
#include "platform/snapshot.h"
#include "tests/support/utf8.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

class QuietFrontend final : public Frontend {
public:
    void pump(Machine&) override {}
    void idle(Machine& m) override { m.clock.advance(1); }
    bool mirror_console() const override { return false; }
    bool virtual_time() const override { return true; }
};

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/hxmachine-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::unique_ptr<Machine> make(PlatformConfig config = {}) {
        return std::make_unique<Machine>(config, std::make_unique<QuietFrontend>());
    }
    std::string slurp(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::string dir;
};

TEST_F(MachineTest, ConsoleTeletypeAndLineInputWithEcho) {
    auto m = make();
    m->video.set_mode(0x03);
    m->console.write("AB\r\nC");
    for (PcKey k : {PcKey::x, PcKey::y, PcKey::backspace, PcKey::z}) m->keyboard.press(k, {});
    m->keyboard.press(PcKey::f1, {});  // an extended key is not part of a line
    m->keyboard.press(PcKey::enter, {});
    char line[8];
    EXPECT_EQ(m->console.read_line(line, 7), 2);
    EXPECT_STREQ(line, "xz");
    m->console.write("D");
    std::vector<std::string> text = current_screen_text(*m);
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(text[0], "AB");
    EXPECT_EQ(text[1], "Cxz");
    EXPECT_EQ(text[2], "D");
}

TEST_F(MachineTest, ConsoleTabsReachTheNextMultipleOfEight) {
    auto m = make();
    m->video.set_mode(0x03);
    // A tab at a tab stop still moves a whole stop; one at column 79 wraps.
    m->console.write("a\tb\t\tc\r\n1234567\tX\r\n");
    m->video.set_cursor_position(2, 76);
    m->console.write("xyz\tZ");
    // Line input echoes a tab the same way, and Backspace rubs out all its blanks.
    m->video.set_cursor_position(5, 0);
    for (PcKey k : {PcKey::a, PcKey::tab, PcKey::b, PcKey::backspace, PcKey::backspace, PcKey::c,
                    PcKey::tab, PcKey::enter}) {
        m->keyboard.press(k, {});
    }
    char line[8];
    EXPECT_EQ(m->console.read_line(line, 7), 3);
    EXPECT_STREQ(line, "ac\t");
    m->console.write("!");
    const std::vector<std::string> text = current_screen_text(*m);
    ASSERT_GE(text.size(), 7u);
    EXPECT_EQ(text[0], "a       b               c");
    EXPECT_EQ(text[1], "1234567 X");
    EXPECT_EQ(text[2], std::string(76, ' ') + "xyz");
    EXPECT_EQ(text[3], "Z");
    EXPECT_EQ(text[5], "ac");
    EXPECT_EQ(text[6], "!");
    // The BIOS teletype under the console keeps the byte: its glyph shows.
    m->video.set_cursor_position(10, 0);
    m->video.teletype('\t');
    m->video.teletype('q');
    EXPECT_EQ(current_screen_text(*m)[10], hxtest::utf8(U"\u25CBq"));
}

TEST_F(MachineTest, LineInputStopsAtItsLength) {
    auto m = make();
    m->video.set_mode(0x03);
    for (PcKey k : {PcKey::a, PcKey::b, PcKey::c, PcKey::d, PcKey::enter}) m->keyboard.press(k, {});
    char line[3];
    EXPECT_EQ(m->console.read_line(line, 2), 2);
    EXPECT_STREQ(line, "ab");
    EXPECT_EQ(m->video.bell_count(), 2u);
}

TEST_F(MachineTest, GetchGivesExtendedKeysAsZeroThenScan) {
    auto m = make();
    m->keyboard.press(PcKey::f1, {});
    m->keyboard.press(PcKey::up, {});
    m->keyboard.press(PcKey::a, {});
    EXPECT_TRUE(m->console.key_waiting());
    EXPECT_EQ(m->console.getch(), 0);
    EXPECT_EQ(m->console.getch(), 0x3B);
    EXPECT_EQ(m->console.getch(), 0);  // grey Up: E0h becomes the extended 0
    EXPECT_EQ(m->console.getch(), 0x48);
    EXPECT_EQ(m->console.getch(), 'a');
    EXPECT_FALSE(m->console.key_waiting());
}

TEST_F(MachineTest, SpeakerToneLog) {
    PlatformConfig c;
    c.sound_log = dir + "/tones.log";
    auto m = make(c);
    auto tone = [&](uint32_t hz, uint32_t ticks) {
        m->out(0x43, 0xB6);
        auto d = static_cast<uint16_t>(1193280u / hz);
        m->out(0x42, static_cast<uint8_t>(d & 0xFF));
        m->out(0x42, static_cast<uint8_t>(d >> 8));
        m->out(0x61, static_cast<uint8_t>(m->in(0x61) | 0x03));
        EXPECT_TRUE(m->speaker.sounding());
        m->clock.advance(ticks);
        m->out(0x61, static_cast<uint8_t>(m->in(0x61) & ~0x03));
        EXPECT_FALSE(m->speaker.sounding());
    };
    tone(1000, 5);
    tone(400, 2);
    m->out(0x61, 0x01);  // gate alone is no tone
    m->clock.advance(3);
    m->out(0x61, 0x00);
    m->finish();
    EXPECT_EQ(slurp(c.sound_log), "1000 5\n400 2\n");
}

TEST_F(MachineTest, SerialAndPrinterPorts) {
    PlatformConfig c;
    c.com[0] = "file:" + dir + "/modem.out";
    c.lpt[1] = "file:" + dir + "/lpt2.prn";
    auto m = make(c);
    // No device: time-outs and "not ready".
    EXPECT_NE(m->com[1]->send('A') & 0x8000, 0);
    EXPECT_NE(m->com[1]->status() & 0x8000, 0);
    EXPECT_EQ(m->lpt[0]->status() & PrinterStatus::not_busy, 0);
    EXPECT_NE(m->lpt[0]->print_char('x') & PrinterStatus::timeout, 0);
    // Files: bytes appended, ready status.
    m->com[0]->init(0xE3);
    for (char ch : std::string("atdt123\r"))
        EXPECT_EQ(m->com[0]->send(static_cast<uint8_t>(ch)) & 0x8000, 0);
    EXPECT_EQ(m->com[0]->params(), 0xE3);
    for (uint8_t b : {0x1B, 0x40, 0x00}) {
        uint8_t s = m->lpt[1]->print_char(b);
        EXPECT_NE(s & PrinterStatus::not_busy, 0);
        EXPECT_EQ(s & (PrinterStatus::timeout | PrinterStatus::io_error | PrinterStatus::paper_out),
                  0);
    }
    m.reset();
    EXPECT_EQ(slurp(dir + "/modem.out"), "atdt123\r");
    EXPECT_EQ(slurp(dir + "/lpt2.prn"), std::string("\x1B\x40\x00", 3));
}

// The machine's input polls give a pdf: port its pause: a job left open ends
// once the program has waited about five seconds; one still open when the
// machine finishes ends then.
TEST_F(MachineTest, APrintJobLeftOpenEndsAfterAPauseOrAtTheEnd) {
    PlatformConfig c;
    c.lpt[0] = "pdf:" + dir;
    auto m = make(c);
    auto pdfs = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(dir)) n += e.path().extension() == ".pdf";
        return n;
    };
    for (char ch : std::string("\x1b@\x1bJ\x10")) m->lpt[0]->print_char(static_cast<uint8_t>(ch));
    for (int t = 0; t < 80; ++t) {
        m->poll_point();
        m->idle();
    }
    m->lpt[0]->finish_jobs(0);  // the PDF is drawn in the background
    EXPECT_EQ(pdfs(), 0);
    for (int t = 0; t < 20; ++t) {
        m->poll_point();
        m->idle();
    }
    m->lpt[0]->finish_jobs(0);
    EXPECT_EQ(pdfs(), 1);
    m->lpt[0]->print_char(0x0C);
    m->finish();
    EXPECT_EQ(pdfs(), 2);
}

TEST_F(MachineTest, ScreenFileWrittenAtTheEnd) {
    PlatformConfig c;
    c.screen_file = dir + "/screen.txt";
    {
        auto m = make(c);
        m->video.set_mode(0x12);
        m->cells.resize(30, 80);
        m->cells.set_ascii(1, 2, 'O', 15, 0);
        m->cells.set_ascii(1, 3, 'K', 15, 0);
    }
    std::string s = slurp(c.screen_file);
    EXPECT_EQ(s.substr(0, 6), "\n  OK\n");
}

TEST_F(MachineTest, WaitKeyIdlesOnTheVirtualClock) {
    auto m = make();
    EXPECT_TRUE(m->clock.is_virtual());
    m->keyboard.put_word(0x1E61);
    EXPECT_EQ(m->wait_key(true), 0x1E61);
    EXPECT_EQ(m->clock.ticks(), 0u);
    m->idle();
    EXPECT_EQ(m->clock.ticks(), 1u);
    // A wait for a later tick is still one tick on the virtual clock, so
    // scripted runs stay exact.
    m->idle_until(500);
    EXPECT_EQ(m->clock.ticks(), 2u);
}

// A program asked to end (window closed, SIGTERM) while it waits for a key or a
// line gets no key, so it is never held for ever in the wait.
TEST_F(MachineTest, WaitsForKeysEndOnAQuitRequest) {
    auto m = make();
    m->request_quit();
    EXPECT_EQ(m->wait_key(true), 0);
    EXPECT_EQ(m->console.getch(), 0);
    char line[8] = "junk";
    EXPECT_EQ(m->console.read_line(line, 7), -1);
    // Keys typed before it still come.
    m->keyboard.press(PcKey::a, {});
    EXPECT_EQ(m->console.getch(), 'a');
}

// A break while the program has no Ctrl-C handler ends it, as DOS does; with
// one, the handler runs and the program goes on.
TEST_F(MachineTest, ABreakWithoutAHandlerEndsTheProgram) {
    EXPECT_EXIT(
        {
            auto m = make();
            m->dos.raise_break();
            m->poll_point();
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "");
    auto m = make();
    int breaks = 0;
    m->dos.set_ctrl_c_handler([&] { ++breaks; });
    m->dos.raise_break();
    m->poll_point();
    EXPECT_EQ(breaks, 1);
}

TEST(Clock, RealClockCountsAtTheBiosRate) {
    Clock c(false);
    uint32_t t0 = c.ticks();
    ::usleep(120000);  // a little over two ticks
    uint32_t t1 = c.ticks();
    EXPECT_GE(t1 - t0, 2u);
    EXPECT_LE(t1 - t0, 200u);  // not a timing assertion: only the scale (not ms, not us)
    c.advance(100);            // the real clock is not moved by hand
    EXPECT_LT(c.ticks() - t1, 100u);
}

TEST(Clock, MillisecondsUntilATick) {
    Clock real(false);
    const uint32_t now = real.ticks();
    EXPECT_EQ(real.ms_until(now, 1000), 0);      // the tick has begun
    EXPECT_EQ(real.ms_until(now - 5, 1000), 0);  // long past
    // A hundred ticks ahead: still ahead when the test is held up for seconds.
    const int hundred = real.ms_until(now + 100, 10000);
    EXPECT_GT(hundred, 0);
    EXPECT_LE(hundred, 5493);                       // 100 ticks of 54.9 ms at most, rounded up
    EXPECT_EQ(real.ms_until(now + 100, 300), 300);  // cut at the limit
    EXPECT_EQ(real.ms_until(now + 0x80000000u, 300), 0);  // half the count away reads as past
    Clock virtual_clock(true);
    EXPECT_EQ(virtual_clock.ms_until(5, 1000), 0);
}

TEST(Script, ParsesEveryEvent) {
    Script s;
    std::string error;
    ASSERT_TRUE(
        parse_script("# comment\n"
                     "type Hi there\n"
                     "key Enter Shift+Up Ctrl+Alt+Esc F11 KpEnter Kp8 a Shift++\n"
                     "raw B0 a1\n"
                     "text x\n"
                     "wait 250\n"
                     "\n"
                     "mouse 10 20\n"
                     "click left\n"
                     "click right 3 12\n"
                     "both 4 5\n"
                     "snapshot main-1\n"
                     "expect 17 some text\n"
                     "break\n"
                     "close\r\n",
                     s, error))
        << error;
    ASSERT_EQ(s.events.size(), 13u);
    EXPECT_EQ(s.events[0].keys.size(), 8u);
    EXPECT_TRUE(s.events[0].keys[0].mods.shift);  // "H"
    EXPECT_EQ(s.events[0].line, 2);
    const auto& keys = s.events[1].keys;
    ASSERT_EQ(keys.size(), 8u);
    EXPECT_EQ(keys[1].key, PcKey::up);
    EXPECT_TRUE(keys[1].mods.shift);
    EXPECT_TRUE(keys[2].mods.ctrl && keys[2].mods.alt && keys[2].key == PcKey::esc);
    EXPECT_EQ(keys[5].key, PcKey::kp8);
    EXPECT_EQ(keys[7].key, PcKey::equals);  // "+" is Shift+=
    EXPECT_EQ(s.events[2].bytes, (std::vector<uint8_t>{0xB0, 0xA1}));
    EXPECT_EQ(s.events[4].n, 250);
    EXPECT_FALSE(s.events[6].at_cell);
    EXPECT_EQ(s.events[7].y, 3);
    EXPECT_EQ(s.events[7].x, 12);
    EXPECT_EQ(s.events[7].button, 1);
    EXPECT_TRUE(s.events[8].at_cell);
    EXPECT_EQ(s.events[10].n, 17);
    EXPECT_EQ(s.events[10].text, "some text");
    EXPECT_EQ(s.events[12].kind, ScriptEvent::Kind::close);
}

TEST(Script, MalformedLinesNameTheLine) {
    using namespace std::string_view_literals;
    const std::string_view bad[] = {
        "jump 3",
        "key Hyper+a",
        "key",
        "raw 1G",
        "raw 100",
        "wait",
        "wait -1",
        "mouse 1",
        "click up",
        "click left 3",
        "snapshot ../x",
        "snapshot",
        "expect x abc",
        "expect 3",
        "break now",
        "type \xE4\xB8\xAD",
        "type a\0b"sv,
        "text \xFF",
        "text \xE4\xB8",
        "text \xC0\xAF",
        "text \xED\xA0\x80",
    };
    for (std::string_view line : bad) {
        Script s;
        std::string error;
        std::string text = "wait 1\n# two\n" + std::string(line) + "\n";
        EXPECT_FALSE(parse_script(text, s, error)) << line;
        EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << line << " -> " << error;
    }
}

}  // namespace
}  // namespace pc
