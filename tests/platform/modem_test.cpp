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
// with status "wait" it stays on the line until it is told to end, and says
// so; with "handler" it leaves a program of its own on the line and ends, as
// xdg-open does. (What is to say the end is set up before the arguments are
// written: a test that sees them may end the call at once.)
fs::path dialler(const fs::path& dir, const std::string& status) {
    const fs::path p = dir / ("dial-" + status);
    const std::string calls = (dir / "calls").string();
    const std::string on_end = "trap 'echo hung up >> " + calls + "; kill $!; exit 0' TERM\n";
    std::ofstream out(p);
    out << "#!/bin/sh\n";
    if (status == "handler")
        out << "(" << on_end << "echo \"$@\" >> " << calls << "\nsleep 30 & wait) &\n";
    else if (status == "wait") out << on_end << "echo \"$@\" >> " << calls << "\nsleep 30 & wait\n";
    else out << "echo \"$@\" >> " << calls << "\nexit " << status << "\n";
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

TEST(TelNumber, KeepsWhatATelUriCarries) {
    struct Case {
        const char *dial, *number;
    } cases[] = {{"9-123", "9123"},
                 {"T +86 (10) 6256-1234", "+861062561234"},
                 // An outside-line prefix before the international form or a
                 // wait for the second dial tone is no part of the number.
                 {"T9-+86106254-1234", "+861062541234"},
                 {"1+2+3", "+23"},
                 {"9W010-6254", "0106254"},
                 {"*70,,W123#;", "123#"},
                 {"+86W10", "+8610"},
                 {"P W!@", ""},
                 {"+", ""}};
    for (const Case& c : cases) EXPECT_EQ(tel_number(c.dial), c.number) << c.dial;
}

TEST(HayesModem, AnswersCommandsAsAModemDoes) {
    HayesModem m({"true"}, "");
    struct Step {
        const char *in, *out;
    } steps[] = {
        {"AT\r", "AT\r\r\nOK\r\n"},
        {"\n", ""},  // the line feed after a command
        {"at e1 v1 l2 m1 x4 &c1 &d2\r", "at e1 v1 l2 m1 x4 &c1 &d2\r\r\nOK\r\n"},
        {"AX\bT\r", "AX\bT\r\r\nOK\r\n"},  // a rub-out
        {"hello\r", "hello\r"},            // not a command: no answer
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
        // Whatever comes before the AT of a line is not taken.
        {"+++ATS7=33S7?\r", "+++ATS7=33S7?\r\r\n033\r\n\r\nOK\r\n"},
        {"\x01noise at E1\r", "\x01noise at E1\r\r\nOK\r\n"},
        {"xATI\r", "xATI\r\r\nhxcard Hayes modem (dials through a host command)\r\n\r\nOK\r\n"},
        // A/ repeats the last command line at once.
        {"A/", "A/\r\nhxcard Hayes modem (dials through a host command)\r\n\r\nOK\r\n"},
        // The factory settings of the S-registers come back with a reset.
        {"ATS2=1S7=99Z\r", "ATS2=1S7=99Z\r\r\nOK\r\n"},
        {"ATS2?S3?S4?S5?S6?S7?S8?S9?S10?S11?S12?\r",
         "ATS2?S3?S4?S5?S6?S7?S8?S9?S10?S11?S12?\r\r\n043\r\n\r\n013\r\n\r\n010\r\n\r\n008\r\n"
         "\r\n002\r\n\r\n050\r\n\r\n002\r\n\r\n006\r\n\r\n014\r\n\r\n095\r\n\r\n050\r\n\r\nOK\r\n"},
        {"ATE0X3&D0S7=60&V\r",
         "ATE0X3&D0S7=60&V\r\r\nACTIVE PROFILE:\r\nE0 L2 M1 Q0 V1 X3 &C1 &D0 &K3\r\n"
         "S00:000 S01:000 S02:043 S03:013 S04:010 S05:008 S06:002 S07:060\r\n"
         "S08:002 S09:006 S10:014 S11:095 S12:050\r\n\r\nOK\r\n"},
        {"ATE1\r", "\r\nOK\r\n"},
        // A dial string holds dial modifiers only: a blank or anything else
        // is an error, and nothing is dialled.
        {"ATDT9-010-6254 1234\r", "ATDT9-010-6254 1234\r\r\nERROR\r\n"},
        {"ATD(010)62541234\r", "ATD(010)62541234\r\r\nERROR\r\n"},
        {"ATDT 123\r", "ATDT 123\r\r\nERROR\r\n"},
    };
    for (const Step& s : steps) EXPECT_EQ(say(m, s.in), s.out) << s.in;
}

// ATD runs the command once with the number; its end gives CONNECT or NO
// CARRIER (a quick one's right after the dial command); a failed call says
// why; an empty number dials nothing; ";" stays in command mode.
TEST(HayesModem, DialRunsTheCommandAndItsEndGivesTheResult) {
    const auto dir = fresh_dir();
    struct Case {
        std::vector<std::string> command;
        std::string dial, answer, call, failure;
    } cases[] = {
        {{dialler(dir, "0").string()}, "ATDT9-123\r\n", "ATDT9-123\r\r\nCONNECT\r\n", "9123", ""},
        {{dialler(dir, "1").string()},
         "atdt9-+86-10-1234\r",
         "atdt9-+86-10-1234\r\r\nNO CARRIER\r\n",
         "+86101234",
         "dial-1: exit status 1"},
        {{dialler(dir, "0").string(), "tel:"},
         "ATDP555\r",
         "ATDP555\r\r\nCONNECT\r\n",
         "tel:555",
         ""},
        {{dialler(dir, "0").string()}, "ATDT123;\r", "ATDT123;\r\r\nOK\r\n", "123", ""},
        {{dialler(dir, "0").string()},
         "ATDW,\r",
         "ATDW,\r\r\nNO CARRIER\r\n",
         "",
         "no number to dial"},
        {{(dir / "no-such-dialler").string()},
         "ATD1\r",
         "ATD1\r\r\nNO CARRIER\r\n",
         "",
         "no-such-dialler: cannot start (No such file or directory)"},
        // A dial that stays in command mode and fails has one result, as
        // every command line has: no OK after its NO CARRIER.
        {{dialler(dir, "0").string()},
         "ATDW;\r",
         "ATDW;\r\r\nNO CARRIER\r\n",
         "",
         "no number to dial"},
        {{(dir / "no-such-dialler").string()},
         "ATD1;\r",
         "ATD1;\r\r\nNO CARRIER\r\n",
         "",
         "no-such-dialler: cannot start (No such file or directory)"},
    };
    for (const Case& c : cases) {
        fs::remove(dir / "calls");
        HayesModem m(c.command, "");
        EXPECT_EQ(say(m, c.dial), c.answer) << c.dial;
        EXPECT_EQ(m.carrier(), c.answer.find("CONNECT") != std::string::npos) << c.dial;
        EXPECT_EQ(m.failure(), c.failure) << c.dial;
        const std::string want = c.call.empty() ? "" : c.call + "\n";
        for (int i = 0; i < 3000 && contents(dir / "calls") != want; ++i) ::usleep(1000);
        EXPECT_EQ(contents(dir / "calls"), want) << c.dial;
        // The next byte leaves the call to the phone: commands again.
        EXPECT_EQ(say(m, "\r\nAT\r"), "\rAT\r\r\nOK\r\n") << c.dial;
        EXPECT_FALSE(m.carrier());
    }
}

// ATH, ATZ and the program dropping the line (initialising the port again)
// stop a dial command that is still on the line, and what it started.
TEST(HayesModem, HangingUpStopsTheDialCommand) {
    const auto dir = fresh_dir();
    for (const std::string how : {"ATH\r", "ATZ\r", "init", "handler"}) {
        fs::remove(dir / "calls");
        std::string error;
        SerialPort port(make_serial_backend(
            "modem:" + dialler(dir, how == "handler" ? "handler" : "wait").string(), error));
        for (char c : std::string("ATD42\r")) port.send(static_cast<uint8_t>(c));
        for (int i = 0; i < 3000 && contents(dir / "calls").empty(); ++i) ::usleep(1000);
        ASSERT_EQ(contents(dir / "calls"), "42\n") << how;
        if (how == "init") port.init(0xE3);
        else
            for (char c : how == "handler" ? std::string("ATH\r") : how)
                port.send(static_cast<uint8_t>(c));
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
        say(m, "ATE0\rATDT9-123\r");
        say(m, "\r\n");
    }
    EXPECT_EQ(contents(log), "> ATE0\n< OK\n> ATDT9-123\nrun " + dialler(dir, "0").string() +
                                 " 9123\n< CONNECT\n(the call is left to the phone)\n");

    // A log that cannot be written is said once on standard error, not
    // dropped without a word; the modem answers as before.
    const std::string nowhere = (dir / "no-such-folder" / "modem.log").string();
    ::testing::internal::CaptureStderr();
    {
        HayesModem m({dialler(dir, "0").string()}, nowhere);
        EXPECT_EQ(say(m, "ATE0\rAT\r"), "ATE0\r\r\nOK\r\n\r\nOK\r\n");
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(nowhere), std::string::npos) << said;
    EXPECT_EQ(said.find(nowhere), said.rfind(nowhere)) << said;
}

}  // namespace
}  // namespace pc
