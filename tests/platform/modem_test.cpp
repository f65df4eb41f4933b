// The Hayes modem of modem:COMMAND ports: its answers to AT commands, the
// number it hands to the dial command, CONNECT and NO CARRIER from the
// command's end, hanging up, and the trace of the dialogue.
#include "platform/modem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/serial.h"

#include "tests/support/test_files.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

fs::path fresh_dir() { return hxtest::fresh_test_dir("hxmodem_"); }

std::string contents(const fs::path& p) { return hxtest::file_contents(p); }

// A dial command: writes its arguments to `calls` and ends with `status`;
// with status "wait" it stays on the line until it is told to end, and says so.
fs::path dialler(const fs::path& dir, const std::string& status) {
    const fs::path p = dir / ("dial-" + status);
    std::ofstream out(p);
    out << "#!/bin/sh\necho \"$@\" >> " << (dir / "calls").string() << "\n";
    if (status == "wait")
        out << "trap 'echo hung up >> " << (dir / "calls").string() << "; kill $!; exit 0' TERM\n"
            << "sleep 30 & wait\n";
    else
        out << "exit " << status << "\n";
    out.close();
    fs::permissions(p, fs::perms::owner_all);
    return p;
}

std::string say(HayesModem& m, const std::string& bytes) {
    for (char c : bytes) m.take(static_cast<uint8_t>(c));
    std::string out;
    while (m.has_output()) out += static_cast<char>(m.next_output());
    return out;
}

// What the modem answers after the dial command has ended.
std::string after_the_call(HayesModem& m) {
    std::string out;
    for (int i = 0; i < 3000 && out.empty(); ++i) {
        m.poll();
        while (m.has_output()) out += static_cast<char>(m.next_output());
        if (out.empty()) ::usleep(1000);
    }
    return out;
}

TEST(TelNumber, KeepsWhatATelUriCarries) {
    struct Case {
        const char* dial, *number;
    } cases[] = {{"9-123", "9123"},        {"T +86 (10) 6256-1234", "+861062561234"},
                 {"*70,,W123#;", "*70123#"}, {"1+2", "12"},
                 {"P W!@", ""},              {"+", ""}};
    for (const Case& c : cases) EXPECT_EQ(tel_number(c.dial), c.number) << c.dial;
}

TEST(HayesModem, AnswersCommandsAsAModemDoes) {
    HayesModem m({"true"}, "");
    struct Step {
        const char* in, *out;
    } steps[] = {
        {"AT\r", "AT\r\r\nOK\r\n"},
        {"\n", ""},  // the line feed after a command
        {"at e1 v1 l2 m1 x4 &c1 &d2\r", "at e1 v1 l2 m1 x4 &c1 &d2\r\r\nOK\r\n"},
        {"AX\bT\r", "AX\bT\r\r\nOK\r\n"},  // a rub-out
        {"hello\r", "hello\r"},             // not a command: no answer
        {"ATS7=45S7?\r", "ATS7=45S7?\r\r\n045\r\n\r\nOK\r\n"},
        {"ATE2\r", "ATE2\r\r\nERROR\r\n"},
        {"ATY\r", "ATY\r\r\nERROR\r\n"},
        {"ATA\r", "ATA\r\r\nNO CARRIER\r\n"},
        {"ATE0\r", "ATE0\r\r\nOK\r\n"},
        {"AT\r", "\r\nOK\r\n"},
        {"ATV0\r", "0\r"},
        {"ATX9\r", "4\r"},
        {"ATQ1\r", ""},
        {"ATZ\r", "\r\nOK\r\n"},  // typed without echo, answered as after a reset
        {"AT\r", "AT\r\r\nOK\r\n"},
    };
    for (const Step& s : steps) EXPECT_EQ(say(m, s.in), s.out) << s.in;
}

// ATD runs the command once with the number; its end gives CONNECT or NO
// CARRIER; an empty number dials nothing; ";" stays in command mode.
TEST(HayesModem, DialRunsTheCommandAndItsEndGivesTheResult) {
    const auto dir = fresh_dir();
    struct Case {
        std::vector<std::string> command;
        std::string dial, echo_and_now, later, call;
    } cases[] = {
        {{dialler(dir, "0").string()}, "ATDT 9-123\r\n", "ATDT 9-123\r", "\r\nCONNECT\r\n", "9123"},
        {{dialler(dir, "1").string()}, "atdt+86 10 1234\r", "atdt+86 10 1234\r", "\r\nNO CARRIER\r\n", "+86101234"},
        {{dialler(dir, "0").string(), "tel:"}, "ATDP555\r", "ATDP555\r", "\r\nCONNECT\r\n", "tel:555"},
        {{dialler(dir, "0").string()}, "ATDT123;\r", "ATDT123;\r\r\nOK\r\n", "", "123"},
        {{dialler(dir, "0").string()}, "ATDW,\r", "ATDW,\r\r\nNO CARRIER\r\n", "", ""},
        {{(dir / "no-such-dialler").string()}, "ATD1\r", "ATD1\r\r\nNO CARRIER\r\n", "", ""},
    };
    for (const Case& c : cases) {
        fs::remove(dir / "calls");
        HayesModem m(c.command, "");
        EXPECT_EQ(say(m, c.dial), c.echo_and_now) << c.dial;
        if (!c.later.empty()) {
            EXPECT_EQ(after_the_call(m), c.later) << c.dial;
            EXPECT_EQ(m.carrier(), c.later == "\r\nCONNECT\r\n") << c.dial;
        }
        const std::string want = c.call.empty() ? "" : c.call + "\n";
        for (int i = 0; i < 3000 && contents(dir / "calls") != want; ++i) ::usleep(1000);
        EXPECT_EQ(contents(dir / "calls"), want) << c.dial;
        // The next byte leaves the call to the phone: commands again.
        EXPECT_EQ(say(m, "\r\nAT\r"), "\rAT\r\r\nOK\r\n") << c.dial;
        EXPECT_FALSE(m.carrier());
    }
}

// ATH, ATZ and the program dropping the line (initialising the port again)
// stop a dial command that is still on the line.
TEST(HayesModem, HangingUpStopsTheDialCommand) {
    const auto dir = fresh_dir();
    for (const std::string how : {"ATH\r", "ATZ\r", "init"}) {
        fs::remove(dir / "calls");
        std::string error;
        SerialPort port(make_serial_backend("modem:" + dialler(dir, "wait").string(), error));
        for (char c : std::string("ATD42\r")) port.send(static_cast<uint8_t>(c));
        for (int i = 0; i < 3000 && contents(dir / "calls").empty(); ++i) ::usleep(1000);
        ASSERT_EQ(contents(dir / "calls"), "42\n") << how;
        if (how == "init") port.init(0xE3);
        else for (char c : how) port.send(static_cast<uint8_t>(c));
        for (int i = 0; i < 3000 && contents(dir / "calls") == "42\n"; ++i) ::usleep(1000);
        EXPECT_EQ(contents(dir / "calls"), "42\nhung up\n") << how;
        EXPECT_EQ(port.status() & 0x80, 0) << how;  // no carrier
    }
}

TEST(HayesModem, TheLogTracesTheDialogue) {
    const auto dir = fresh_dir();
    const fs::path log = dir / "modem.log";
    {
        HayesModem m({dialler(dir, "0").string()}, log.string());
        say(m, "ATE0\rATDT 9-123\r");
        after_the_call(m);
        say(m, "\r\n");
    }
    EXPECT_EQ(contents(log), "> ATE0\n< OK\n> ATDT 9-123\nrun " + dialler(dir, "0").string() +
                                 " 9123\n< CONNECT\n(the call is left to the phone)\n");
}

}  // namespace
}  // namespace pc
