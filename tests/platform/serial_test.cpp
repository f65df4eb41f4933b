/*
 * Drives a serial port through each kind of backend: none, file, device, pseudo-terminal and TCP.
 * The tests play the other end themselves, in one thread, so waits are bounded by polling. Bytes
 * go out with send and come back with receive, while the status word tells whether data waits or
 * the line timed out. A backend that cannot open shows up as time-outs on the port, not as a
 * failed construction.
 */
#include "platform/serial.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "tests/support/test_files.h"

namespace pc {
namespace {

// The check is EXPECT, not ASSERT, because a fatal gtest assertion cannot be used in a function
// that returns a value.
SerialPort port(const std::string& setting) {
    std::string error;
    auto backend = make_serial_backend(setting, error);
    EXPECT_TRUE(backend) << error;
    return SerialPort(std::move(backend));
}

// The line status is the high byte of the status word; the LineStatus masks apply to it after the
// shift.
uint8_t line_status(SerialPort& p) { return static_cast<uint8_t>(p.status() >> 8); }

// Bit 15 of the result marks a character that did not go out, so each one is checked as it is
// sent.
void send(SerialPort& p, const std::string& s) {
    for (char c : s) EXPECT_EQ(p.send(static_cast<uint8_t>(c)) & 0x8000, 0) << c;
}

// Reads what arrives on fd within a second, up to `want` bytes.
std::string read_some(int fd, size_t want) {
    std::string got;
    // The one-second limit starts again for each chunk. A timeout, error or end of file returns
    // what came so far, so the caller's comparison fails instead of hanging.
    while (got.size() < want) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0) break;
        char buf[64];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

// Polls the port's status until data is waiting (at most a second).
bool wait_data(SerialPort& p) {
    for (int i = 0; i < 100; ++i) {
        if (line_status(p) & LineStatus::data_ready) return true;
        ::usleep(10000);
    }
    return false;
}

TEST(SerialPort, NoneTimesOutAndFileAppends) {
    SerialPort none = port("none");
    EXPECT_NE(line_status(none) & LineStatus::timeout, 0);
    EXPECT_NE(none.send('a') & 0x8000, 0);
    // The file starts with "x", so a port that truncated it would be caught.
    const auto path = std::filesystem::path(::testing::TempDir()) / "hxcom_file.log";
    { std::ofstream(path) << "x"; }
    {
        SerialPort f = port("file:" + path.string());
        send(f, "atdt1\r\n");
    }
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "xatdt1\r\n");
}

// A file or device that does not open times out and says why; the port
// tries again at every look, so a folder made meanwhile is used.
TEST(SerialPort, AFileOrDeviceThatDoesNotOpenSaysWhyAndOpensLater) {
    const auto dir = hxtest::fresh_test_dir("hxcom_");
    SerialPort device = port("device:" + (dir / "ttyS9").string());
    EXPECT_NE(line_status(device) & LineStatus::timeout, 0);
    // The fresh directory holds no ttyS9, hence ENOENT.
    EXPECT_EQ(device.port_failure().error, ENOENT);
    EXPECT_EQ(device.port_failure().path, (dir / "ttyS9").string());

    const auto out = dir / "later/com.log";
    SerialPort f = port("file:" + out.string());
    EXPECT_NE(f.send('a') & 0x8000, 0);
    EXPECT_EQ(f.port_failure().folder, (dir / "later").string());
    std::filesystem::create_directories(dir / "later");
    send(f, "atdt1\r\n");
    // A successful open clears the recorded failure. The 'a' refused earlier is not kept for
    // later: the file holds only the second text.
    EXPECT_FALSE(f.port_failure().failed());
    EXPECT_EQ(hxtest::file_contents(out), "atdt1\r\n");
}

TEST(SerialPort, PtyPeerReadsAndAnswers) {
    ::testing::internal::CaptureStderr();
    // The peer's path is printed to stderr while the port is being made, so the capture has to
    // start before this line.
    SerialPort p = port("pty");
    const std::string said = ::testing::internal::GetCapturedStderr();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(said, m, std::regex("(/dev/pts/[0-9]+)"))) << said;
    const int peer = ::open(m[1].str().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(peer, 0);
    termios t{};
    ASSERT_EQ(::tcgetattr(peer, &t), 0);
    EXPECT_EQ(t.c_lflag & ECHO, 0u);  // raw: the modem's answers are not echoed back
    p.init(0xE3);
    EXPECT_EQ(line_status(p) & LineStatus::timeout, 0);
    send(p, "atdt9-123\r\n");
    EXPECT_EQ(read_some(peer, 11), "atdt9-123\r\n");
    ASSERT_EQ(::write(peer, "OK\r", 3), 3);
    ASSERT_TRUE(wait_data(p));
    std::string got;
    for (int i = 0; i < 3; ++i) got.push_back(static_cast<char>(p.receive() & 0xFF));
    EXPECT_EQ(got, "OK\r");
    ::close(peer);
    send(p, "x");  // a peer that left does not end the line
}

TEST(SerialPort, TcpConnectsToAListenerOnThisMachine) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    // The port number stays zero, so the system picks a free one; getsockname reads it back for
    // the setting string.
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    const std::string where = "tcp:127.0.0.1:" + std::to_string(ntohs(a.sin_port));

    // The connection completes against the listen backlog, which is why the port can be made and
    // checked before accept runs in this same thread.
    SerialPort p = port(where);
    EXPECT_EQ(line_status(p) & LineStatus::timeout, 0);
    const int peer = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    send(p, "ATZ\r");
    EXPECT_EQ(read_some(peer, 4), "ATZ\r");
    ASSERT_EQ(::write(peer, "OK", 2), 2);
    ASSERT_TRUE(wait_data(p));
    EXPECT_EQ(p.receive() & 0xFF, 'O');
    EXPECT_EQ(p.receive() & 0xFF, 'K');
    ::close(peer);
    ::close(listener);

    // Nobody listening any more: time-outs, not a hang.
    SerialPort gone = port(where);
    EXPECT_NE(line_status(gone) & LineStatus::timeout, 0);
    EXPECT_NE(gone.send('a') & 0x8000, 0);
}

TEST(SerialPort, HostDeviceFollowsTheInitialiseByte) {
    // The test keeps the master end and the port opens the slave by name, which works only after
    // grantpt and unlockpt.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);
    SerialPort p = port("device:" + slave);
    // A pseudo-terminal keeps 8 bits without parity whatever it is told, so
    // the line shows the speed and stop bits; the rest is the decoding below.
    struct Case {
        uint8_t init;
        speed_t speed;
        bool two_stop;
    } cases[] = {{0xE3, B9600, false}, {0x83, B1200, false}, {0xBE, B2400, true}};
    for (const Case& c : cases) {
        p.init(c.init);
        // Terminal settings belong to the device, not to a descriptor, so a second open of the
        // slave sees what init has just set.
        const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
        termios t{};
        ASSERT_EQ(::tcgetattr(fd, &t), 0);
        EXPECT_EQ(::cfgetospeed(&t), c.speed) << int(c.init);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stop) << int(c.init);
        EXPECT_EQ(t.c_lflag & ICANON, 0u) << int(c.init);
        ::close(fd);
    }
    // From the top, the byte holds three bits of speed, two of parity, one of stop bits and two of
    // data length. 0xEE is 111 01 1 10: 9600, odd, two stop bits, 7 data bits.
    struct Decoded {
        uint8_t init;
        int baud, bits;
        char parity;
        int stop;
    } decoded[] = {{0xE3, 9600, 8, 'N', 1},
                   {0x1A, 110, 7, 'E', 1},
                   {0xEE, 9600, 7, 'O', 2},
                   {0x60, 600, 5, 'N', 1},
                   {0xBB, 2400, 8, 'E', 1}};
    for (const Decoded& d : decoded) {
        const LineParams lp = decode_init_byte(d.init);
        EXPECT_EQ(lp.baud, d.baud) << int(d.init);
        EXPECT_EQ(lp.data_bits, d.bits) << int(d.init);
        EXPECT_EQ(lp.parity, d.parity) << int(d.init);
        EXPECT_EQ(lp.stop_bits, d.stop) << int(d.init);
    }
    // The loop left the port at 0xBE, which is 7 bits with even parity; this returns it to 9600
    // 8N1 before data is sent.
    p.init(0xE3);
    send(p, "at\r");
    EXPECT_EQ(read_some(master, 3), "at\r");
    ::close(master);
    std::string error;
    // A TCP setting needs a port, and zero is refused. Brackets keep the colons of an IPv6 address
    // apart from the one before the port.
    EXPECT_FALSE(valid_serial_backend("tcp:nohost", error));
    EXPECT_FALSE(valid_serial_backend("tcp:[::1]:0", error));
    EXPECT_TRUE(valid_serial_backend("tcp:[::1]:2323", error));
}

}  // namespace
}  // namespace pc
