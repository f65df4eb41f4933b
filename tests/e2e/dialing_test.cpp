// "自动拨号" end to end: what the modem receives on a file and a pseudo-terminal
// back-end, the prompts on row 12, the port choice, Escape, a port with nothing
// behind it, and the filter that lets only dialling characters through.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>

#include "tests/e2e/hxcard_run.h"

namespace e2e {
namespace {

constexpr const char8_t* dial_button = u8"click left 11 70\n";
constexpr int prompt_row = 12;

Options dial_options(const std::string& telephone) {
    Options o;
    o.cards = dbs_line({"Bob", "Bits", "", "", "", "", "", telephone});
    o.env["HXPC_COM1"] = "file:com1.out";
    o.env["HXPC_COM2"] = "file:com2.out";
    return o;
}

// After the dial text the command waits 100 ticks, then asks for a key.
const std::string after_dial =
    u8s(u8R"(wait 110
expect 17 请拿起电话，并按任意键...
key Space
)");

std::string row(const Result& r, const std::string& snapshot, int n) {
    const auto rows = r.snapshot_rows(snapshot);
    return n < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(n)] : "";
}

// Two dials: the prefix and port typed the first time are offered the second.
TEST(Dialing, SendsDialTextAndLineEndAndKeepsPrefixAndPort) {
    const Result r =
        run_hxcard(u8s(dial_button) + u8s(u8R"(expect 12 Prefix:
type 9
key Enter
expect 12 COM Port: 1
key Enter
expect 17 Dialing: 9-123
)") + after_dial + "snapshot after\nwait 10\n" +
                       u8s(dial_button) +
                       "expect 12 Prefix: 9\nkey Enter\nexpect 12 COM Port: 1\nkey Enter\n" +
                       after_dial + "key Esc Esc\n",
                   dial_options("123"));
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_EQ(r.file("com1.out"), "atdt9-123\r\n\r\natdt9-123\r\n\r\n");
    EXPECT_FALSE(r.has("com2.out"));
    // The prompts are erased and the message line cleared.
    EXPECT_EQ(row(r, "after", prompt_row), "");
    EXPECT_EQ(row(r, "after", 17).find("Dialing"), std::string::npos);
}

// Texts that are no port 1 to 4 are refused and asked again; 2 is COM2.
TEST(Dialing, PortTextChoosesThePortAndBadTextsAreRefused) {
    std::string script = u8s(dial_button) + "key Enter\n";
    for (const char* bad : {"5", "0", "x", "12", "-1"})
        script += std::string("key Backspace Backspace Backspace Backspace Backspace\ntype ") +
                  bad + "\nkey Enter\n" + u8s(u8"expect 17 COM 口只能是 1 到 4\n");
    script += "key Backspace Backspace\ntype 2\nkey Enter\n" + after_dial + "key Esc Esc\n";
    const Result r = run_hxcard(script, dial_options("123"));
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_EQ(r.file("com2.out"), "atdt-123\r\n\r\n");
    EXPECT_FALSE(r.has("com1.out"));
}

// Escape at either prompt sends nothing and erases row 12.
TEST(Dialing, EscapeAtEitherPromptSendsNothing) {
    for (const char* keys : {"type 9\nkey Esc\n", "key Enter\ntype 3\nkey Esc\n"}) {
        const Result r = run_hxcard(u8s(dial_button) + keys + "snapshot after\nkey Esc Esc\n",
                                    dial_options("123"));
        ASSERT_EQ(r.code, 0) << keys << r.stderr_text;
        EXPECT_FALSE(r.has("com1.out")) << keys;
        EXPECT_EQ(row(r, "after", prompt_row), "") << keys;
    }
}

// Nothing behind the port: the time-out shows and the command ends on its own.
TEST(Dialing, PortWithNothingBehindItTimesOutAndEnds) {
    Options o = dial_options("123");
    o.env["HXPC_COM1"] = "none";
    const Result r = run_hxcard(u8s(dial_button) + u8s(u8R"(key Enter Enter
snapshot after
key Esc Esc
)"),
                                o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_NE(row(r, "after", 17).find("Time out error detected in serial port"), std::string::npos)
        << r.snapshot("after");
    EXPECT_EQ(row(r, "after", prompt_row), "");
}

// A file or device behind the port that does not open: the message line says
// why instead of the time-out, and standard error says it whole.
TEST(Dialing, APortThatDoesNotOpenSaysWhy) {
    struct Case {
        std::string setting, shown, said;
    } cases[] = {
        {"file:no-such-folder/com1.out", u8s(u8"串口：文件夹不存在：/"),
         "file serial port: the folder does not exist: /"},
        {"device:ttyS9", u8s(u8"串口：打不开（不存在）：/"), "/ttyS9: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        Options o = dial_options("123");
        o.env["HXPC_COM1"] = c.setting;
        const Result r =
            run_hxcard(u8s(dial_button) + "key Enter Enter\nsnapshot after\nkey Esc Esc\n", o);
        ASSERT_EQ(r.code, 0) << c.setting << r.stderr_text;
        EXPECT_NE(row(r, "after", 17).find(c.shown), std::string::npos) << r.snapshot("after");
        EXPECT_NE(r.stderr_text.find(c.said), std::string::npos) << r.stderr_text;
    }
}

// Only dialling characters reach the modem, from the number and the prefix: a
// card cannot hang up, reset or reprogram the modem.
TEST(Dialing, OnlyDiallingCharactersAreSent) {
    struct Case {
        std::string telephone, prefix, sent;
    } cases[] = {
        // Blanks are no dialling characters: a modem answers ERROR to them.
        {"(010) 6256-1234", "9 ", "atdt9-0106256-1234\r\n"},
        {"555 ATZ&F ATH0", "", "atdt-555TT0\r\n"},
        {"+86 10,,123;*#W!@P", "0w", "atdt0w-+8610,,123;*#W!@P\r\n"},
        {"\xB5\xE7\xBB\xB0 12 ext 3", "x1", "atdt1-12t3\r\n"},  // 电话
        // GBK characters whose trail bytes are W, @, P and t send nothing.
        {"\x81\x57\x95\x40 123\x88\x50\x86\x74", "", "atdt-123\r\n"},
    };
    for (const Case& c : cases) {
        const std::string typed = c.prefix.empty() ? "" : "type " + c.prefix + "\n";
        const Result r = run_hxcard(
            u8s(dial_button) + typed + "key Enter Enter\n" + after_dial + "key Esc Esc\n",
            dial_options(c.telephone));
        ASSERT_EQ(r.code, 0) << c.telephone << r.stderr_text;
        EXPECT_EQ(r.file("com1.out"), c.sent + "\r\n") << c.telephone;
    }
}

// With the hints off no message shows, and the command still waits for the key
// before it sends the line end.
TEST(Dialing, HintsOffStillReadsTheKey) {
    const Result r = run_hxcard(u8s(u8R"(click left 17 3
wait 10
)") + u8s(dial_button) + u8s(u8R"(key Enter Enter
wait 110
snapshot waiting
key Space
key Esc Esc
)"),
                                dial_options("123"));
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_EQ(r.file("com1.out"), "atdt-123\r\n\r\n");
    EXPECT_EQ(row(r, "waiting", 17).find(u8s(u8"请拿起电话")), std::string::npos);
}

// modem:COMMAND: the emulated Hayes modem (as strict as a real one: a blank
// in the dial string is an error) answers the dial text, runs the dial
// command once with the number and traces the dialogue; the second line end
// leaves the call to the phone. An outside-line prefix before a number in its
// international form is no part of the tel: URI. A dial command that fails or
// does not start is a failed call, said on the message line and on standard
// error, and nobody is asked to pick up.
TEST(Dialing, ModemPortRunsTheDialCommandWithTheNumber) {
    struct Case {
        std::string telephone, prefix, dialler, shown, dialled, log, message, error;
    } cases[] = {
        {"(010) 6256-1234", "9", "./dialler tel:", "Dialing: 9-0106256-1234", "tel:901062561234\n",
         "> atdt9-0106256-1234\nrun ./dialler tel:901062561234\n< CONNECT\n(the call is left to "
         "the phone)\n",
         u8s(u8"请拿起电话"), ""},
        {"+86 (10) 6254-1234", "9", "./dialler tel:", "Dialing: 9-+86106254-1234",
         "tel:+861062541234\n",
         "> atdt9-+86106254-1234\nrun ./dialler tel:+861062541234\n< CONNECT\n(the call is left to "
         "the phone)\n",
         u8s(u8"请拿起电话"), ""},
        // No prefix: no hyphen before the number on the screen.
        {"+86 (10) 6254-1234", "", "./dialler", "Dialing: +86106254-1234", "+861062541234\n", "",
         u8s(u8"请拿起电话"), ""},
        {"123", "", "./failing", "", "123\n", "", u8s(u8"拨号失败：failing: exit status 3"),
         "the call failed: NO CARRIER, failing: exit status 3"},
        {"123", "", "./missing", "", "", "", u8s(u8"拨号失败：missing: cannot start (No such"),
         "the call failed: NO CARRIER, missing: cannot start (No such file or directory)"},
    };
    for (const Case& c : cases) {
        Options o = dial_options(c.telephone);
        o.env["HXPC_COM1"] = "modem:" + c.dialler;
        o.env["HXPC_MODEM_LOG"] = "modem.log";
        o.dir_files["dialler"] = "#!/bin/sh\necho \"$@\" >> dialled\n";
        o.dir_files["failing"] = "#!/bin/sh\necho \"$@\" >> dialled\nexit 3\n";
        const std::string typed = c.prefix.empty() ? "" : "type " + c.prefix + "\n";
        const bool fails = !c.error.empty();
        // A failed call's message takes the place of "Dialing: ..." at once.
        const Result r = run_hxcard(u8s(dial_button) + typed + "key Enter Enter\n" +
                                        (fails ? "wait 10\nsnapshot failed\n"
                                               : "expect 17 " + c.shown + "\n" + after_dial) +
                                        "key Esc Esc\n",
                                    o);
        ASSERT_EQ(r.code, 0) << c.telephone << r.stderr_text;
        EXPECT_EQ(r.has("dialled") ? r.file("dialled") : "", c.dialled) << c.telephone;
        if (!c.log.empty()) {
            EXPECT_EQ(r.file("modem.log"), c.log) << c.telephone;
        }
        if (fails) {
            EXPECT_NE(row(r, "failed", 17).find(c.message), std::string::npos)
                << row(r, "failed", 17);
            EXPECT_NE(r.stderr_text.find(c.error), std::string::npos) << r.stderr_text;
        }
    }
}

// tcp:HOST:PORT against hxmodem, the same Hayes modem listening on a TCP port
// (the README's example): the dial reaches its command with the number.
TEST(Dialing, TcpPortReachesAHayesModemListeningOnTcp) {
    const fs::path dir = fs::path(::testing::TempDir()) / "hxcard_e2e_hxmodem";
    fs::remove_all(dir);
    fs::create_directories(dir);
    write_file(dir / "dialler", "#!/bin/sh\necho \"$@\" >> " + (dir / "dialled").string() + "\n");
    fs::permissions(dir / "dialler", fs::perms::owner_all);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const std::string program = std::string(HX_PROGRAM_DIR) + "/hxmodem";
    const std::string log = (dir / "modem.log").string(), dialler = (dir / "dialler").string();
    const pid_t modem = fork();
    if (modem == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        execl(program.c_str(), program.c_str(), "--log", log.c_str(), "127.0.0.1:0",
              dialler.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(out[1]);
    char line[128] = {};
    ASSERT_GT(::read(out[0], line, sizeof line - 1), 0);
    ::close(out[0]);
    unsigned port = 0;
    ASSERT_EQ(std::sscanf(line, "listening on 127.0.0.1:%u", &port), 1) << line;

    Options o = dial_options("123");
    o.env["HXPC_COM1"] = "tcp:127.0.0.1:" + std::to_string(port);
    const Result r = run_hxcard(
        u8s(dial_button) + "type 9\nkey Enter Enter\n" + after_dial + "key Esc Esc\n", o);
    for (int i = 0; i < 3000 && read_file(dir / "dialled").empty(); ++i) ::usleep(1000);
    ::kill(modem, SIGTERM);
    int status = 0;
    ::waitpid(modem, &status, 0);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_EQ(read_file(dir / "dialled"), "9123\n");
    EXPECT_EQ(read_file(dir / "modem.log").rfind("> atdt9-123\nrun " + dialler + " 9123\n", 0), 0u)
        << read_file(dir / "modem.log");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// hxmodem refuses, with exit code 2 and a reason, a port that is no port (out
// of range or no number: never another port in its place) and a log it cannot
// write (else the dialogue asked for is silently not kept). `timeout` ends one
// that listens instead (exit code 124).
TEST(Dialing, HxmodemRefusesAPortThatIsNoPortAndALogItCannotWrite) {
    const fs::path dir = fs::path(::testing::TempDir()) / "hxcard_e2e_hxmodem_refusals";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string program = std::string(HX_PROGRAM_DIR) + "/hxmodem";
    const std::string err = (dir / "err").string();
    const struct {
        const char* args;
        const char* says;
    } cases[] = {
        {"127.0.0.1:65536 true", "127.0.0.1:65536"},
        {"127.0.0.1:99999 true", "127.0.0.1:99999"},
        {"127.0.0.1: true", "127.0.0.1:"},
        {"'127.0.0.1: 80' true", "127.0.0.1: 80"},
        {"--log /nonexistent-folder/modem.log 127.0.0.1:0 true", "/nonexistent-folder/modem.log"},
    };
    for (const auto& c : cases) {
        const int status =
            std::system(("timeout 3 " + program + " " + c.args + " >/dev/null 2>" + err).c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.args << ": " << status;
        EXPECT_NE(read_file(err).find(c.says), std::string::npos)
            << c.args << ": " << read_file(err);
    }
}

// A modem on a serial line: the test holds the master side of a pseudo-terminal
// and the program opens its other side as the host serial device. The peer
// finds the line at 9600 baud, 8 data bits, no parity, 1 stop bit, and reads
// the dial text and the line end. (Holding the master before the program
// starts means no byte can be sent before the peer listens.)
TEST(Dialing, PeerOnTheSerialLineSeesTheLineAndTheDial) {
    Options o = dial_options("123");
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master, 0);
    char name[128];
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    ASSERT_EQ(::ptsname_r(master, name, sizeof name), 0);
    o.env["HXPC_COM1"] = std::string("device:") + name;
    std::string received;
    termios line{};
    bool got_line = false;
    o.peer = [&](const fs::path&, const std::atomic<bool>& ended) {
        // After the program ended the bytes it sent are still in the line.
        for (int quiet = 0; received.size() < 13 && quiet < 200;) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0 || (p.revents & POLLIN) == 0) {
                if (ended) ++quiet;
                continue;
            }
            char buffer[64];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) {
                // The line settings the program gave its side, as the peer sees them.
                if (!got_line) got_line = ::tcgetattr(master, &line) == 0;
                received.append(buffer, static_cast<size_t>(n));
            } else if (ended) {
                ++quiet;
            }
        }
    };
    const Result r = run_hxcard(
        u8s(dial_button) + "type 9\nkey Enter Enter\n" + after_dial + "key Esc Esc\n", o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_EQ(received, "atdt9-123\r\n\r\n");
    ::close(master);
    ASSERT_TRUE(got_line);
    EXPECT_EQ(cfgetospeed(&line), B9600);
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB), 0u);
}

}  // namespace
}  // namespace e2e
