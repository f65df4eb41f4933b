#include "platform/serial.h"

#include "platform/clock.h"
#include "platform/host_command.h"
#include "platform/modem.h"
#include "platform/open_failure.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace pc {
namespace {

// Modem status (AL of INT 14h).
constexpr uint8_t modem_cts = 0x10;
constexpr uint8_t modem_dsr = 0x20;
// Left out of the modem back-end's status while no call is up; the base class's modem_lines()
// reports it together with the two bits above.
constexpr uint8_t modem_dcd = 0x80;

// The initialise byte the ports start with: 9600 baud, no parity, 1 stop bit,
// 8 data bits.
constexpr uint8_t default_init_byte = 0xE3;
// How long a byte may wait for room on a host connection before it times out.
constexpr int send_wait_ms = 200;
// How long a TCP connect may take, and how soon a failed one is tried again.
constexpr int connect_wait_ms = 3000;
constexpr long reconnect_after_ms = 2000;

// Milliseconds on the monotonic clock, so only differences between two readings mean anything.
long now_ms() { return static_cast<long>(monotonic_ns() / 1000000); }

// Matches only when something follows the prefix, so "file:" alone is refused. `rest` is left
// untouched on a mismatch.
bool starts_with(const std::string& s, const char* prefix, std::string& rest) {
    const std::string p(prefix);
    if (s.size() <= p.size() || s.compare(0, p.size(), p) != 0) return false;
    rest = s.substr(p.size());
    return true;
}

// HOST:PORT or [ADDR]:PORT; the port a number 1-65535.
bool split_host_port(const std::string& text, std::string& host, std::string& port) {
    // The last colon separates the port, so an IPv6 address keeps its own: "[::1]:5000" gives host
    // "::1" after the brackets are removed, and port "5000".
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    // Tested again because "[]:80" passes the first check but leaves no host once the brackets are
    // gone. Five digits at most keep the sum below from overflowing.
    if (host.empty() || port.size() > 5) return false;
    long n = 0;
    for (char c : port) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= 65535;
}

// No device behind the port: every transfer times out.
class NoSerial final : public SerialBackend {
public:
    bool send(uint8_t) override { return false; }
    int receive() override { return -1; }
    bool connected() override { return false; }
};

// The failure of the last open of a port's file or device, said on standard
// error when it is not the one said last.
class OpenNote {
public:
    void failed(const char* port, const OpenFailure& f) {
        if (!same_failure(f, failure_))
            std::fprintf(stderr, "%s serial port: %s\n", port, open_failure_words(f).c_str());
        failure_ = f;
    }
    void opened() { failure_ = {}; }
    const OpenFailure& failure() const { return failure_; }

private:
    OpenFailure failure_;
};

// Bytes sent are appended to a file (opened when the port is first looked at,
// and again at every look while it does not open); nothing arrives.
class FileSerial final : public SerialBackend {
public:
    explicit FileSerial(std::string path) : path_(std::move(path)) {}
    ~FileSerial() override {
        if (file_ != nullptr) std::fclose(file_);
    }
    FileSerial(const FileSerial&) = delete;
    FileSerial& operator=(const FileSerial&) = delete;
    bool send(uint8_t byte) override {
        if (!connected()) return false;
        if (std::fputc(byte, file_) == EOF) return false;
        std::fflush(file_);
        return true;
    }
    int receive() override { return -1; }
    bool connected() override {
        if (file_ != nullptr) return true;
        file_ = std::fopen(path_.c_str(), "ab");
        if (file_ == nullptr) {
            note_.failed("file", open_failure(path_, errno, true));
            return false;
        }
        note_.opened();
        return true;
    }
    OpenFailure port_failure() override { return note_.failure(); }

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    OpenNote note_;
};

// A non-blocking host descriptor with one byte of look-ahead, so the status can
// say whether data is waiting.
class FdSerial : public SerialBackend {
public:
    ~FdSerial() override { close_fd(); }
    FdSerial() = default;
    FdSerial(const FdSerial&) = delete;
    FdSerial& operator=(const FdSerial&) = delete;

    bool send(uint8_t byte) override {
        if (!connected()) return false;
        for (;;) {
            const ssize_t n =
                socket_ ? ::send(fd_, &byte, 1, MSG_NOSIGNAL) : ::write(fd_, &byte, 1);
            if (n == 1) return true;
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd p{fd_, POLLOUT, 0};
                if (::poll(&p, 1, send_wait_ms) > 0 && (p.revents & POLLOUT)) continue;
                return false;  // no room: a time-out, as a port whose line is held
            }
            lost();
            return false;
        }
    }
    int receive() override {
        if (!data_waiting()) return -1;
        const int b = pending_;
        pending_ = -1;
        return b;
    }
    bool data_waiting() override {
        if (pending_ >= 0) return true;
        if (!connected()) return false;
        uint8_t b = 0;
        const ssize_t n = ::read(fd_, &b, 1);
        if (n == 1) {
            pending_ = b;
            return true;
        }
        if (n == 0 ||
            (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != EIO))
            lost();
        return false;
    }

protected:
    // Takes ownership of `fd`: an earlier descriptor is closed first and its look-ahead byte
    // dropped, and the destructor closes the last one.
    void adopt(int fd, bool socket) {
        close_fd();
        fd_ = fd;
        socket_ = socket;
    }
    // Called when the host reports the line gone. With fd_ back at -1, a derived connected() can
    // open a new descriptor at its next call.
    virtual void lost() { close_fd(); }
    void close_fd() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        pending_ = -1;
    }
    int fd_ = -1;

private:
    bool socket_ = false;
    // The look-ahead byte, 0 to 255, or -1 when none is held; a plain byte type could not tell
    // 0xFF from empty.
    int pending_ = -1;
};

// A host serial line set from the INT 14h initialise byte.
void apply_line_params(int fd, uint8_t init) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return;  // not a terminal: nothing to set
    ::cfmakeraw(&t);
    const LineParams lp = decode_init_byte(init);
    speed_t speed = B9600;
    switch (lp.baud) {
    case 110: speed = B110; break;
    case 150: speed = B150; break;
    case 300: speed = B300; break;
    case 600: speed = B600; break;
    case 1200: speed = B1200; break;
    case 2400: speed = B2400; break;
    case 4800: speed = B4800; break;
    default: speed = B9600; break;
    }
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag |= lp.data_bits == 5 ? CS5 : lp.data_bits == 6 ? CS6 : lp.data_bits == 7 ? CS7 : CS8;
    if (lp.stop_bits == 2) t.c_cflag |= CSTOPB;
    if (lp.parity == 'O') t.c_cflag |= PARENB | PARODD;
    if (lp.parity == 'E') t.c_cflag |= PARENB;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &t);
}

// A pseudo-terminal; the program keeps the other side open too, so the line
// stays up while peers come and go, and bytes wait for the next peer.
class PtySerial final : public FdSerial {
public:
    // Must succeed before the object is used, since connected() never opens anything itself. On
    // failure the master is closed here, because it has not been adopted yet.
    bool open_pty() {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (master < 0) return false;
        char name[128];
        if (::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
            ::ptsname_r(master, name, sizeof name) != 0) {
            ::close(master);
            return false;
        }
        // This open is allowed to fail: slave_ then stays -1 and later line settings are skipped,
        // while the master still serves the port.
        slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave_ >= 0) apply_line_params(slave_, default_init_byte);
        adopt(master, false);
        std::fprintf(stderr, "serial port on pseudo-terminal %s\n", name);
        return true;
    }
    ~PtySerial() override {
        if (slave_ >= 0) ::close(slave_);
    }
    bool connected() override { return fd_ >= 0; }
    // The line settings of the initialise byte, which the peer sees on its side
    // (speed and framing of the terminal).
    void set_params(uint8_t init_byte) override {
        if (slave_ >= 0) apply_line_params(slave_, init_byte);
    }

private:
    void lost() override {}  // the line stays: a peer that left is not an end
    int slave_ = -1;
};

class TcpSerial final : public FdSerial {
public:
    TcpSerial(std::string host, std::string port)
        : host_(std::move(host)), port_(std::move(port)) {}
    bool connected() override {
        if (fd_ >= 0) return true;
        if (failed_at_ != 0 && now_ms() - failed_at_ < reconnect_after_ms) return false;
        if (connect_now()) return true;
        failed_at_ = now_ms();
        return false;
    }

private:
    // Tries the resolved addresses in turn until one connects. The connect time limit applies to
    // each address, so a host with several dead ones can block for several times that long, plus
    // the name lookup.
    bool connect_now() {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        if (::getaddrinfo(host_.c_str(), port_.c_str(), &hints, &list) != 0) return false;
        bool ok = false;
        for (addrinfo* a = list; a != nullptr && !ok; a = a->ai_next) {
            const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                    a->ai_protocol);
            if (fd < 0) continue;
            int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
            if (r != 0 && errno == EINPROGRESS) {
                pollfd p{fd, POLLOUT, 0};
                // Starts as a failure so that a poll that times out counts as one; only getsockopt
                // can replace it with 0, which means connected.
                int err = ETIMEDOUT;
                socklen_t len = sizeof err;
                if (::poll(&p, 1, connect_wait_ms) > 0)
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                r = err == 0 ? 0 : -1;
            }
            if (r == 0) {
                // Bytes go out one per send() call; without TCP_NODELAY the host could hold small
                // segments back while waiting for acknowledgements.
                const int one = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                adopt(fd, true);
                ok = true;
            } else {
                ::close(fd);
            }
        }
        ::freeaddrinfo(list);
        return ok;
    }

    std::string host_;
    std::string port_;
    long failed_at_ = 0;
};

class DeviceSerial final : public FdSerial {
public:
    explicit DeviceSerial(std::string path) : path_(std::move(path)) {}
    bool connected() override {
        if (fd_ >= 0) return true;
        const int fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            note_.failed("device", open_failure(path_, errno, false));
            return false;
        }
        note_.opened();
        apply_line_params(fd, init_);
        adopt(fd, false);
        return true;
    }
    void set_params(uint8_t init_byte) override {
        init_ = init_byte;
        if (fd_ >= 0) apply_line_params(fd_, init_);
    }

    OpenFailure port_failure() override { return note_.failure(); }

private:
    std::string path_;
    uint8_t init_ = default_init_byte;
    OpenNote note_;
};

// The Hayes modem on the port: what the program sends is its input, what it
// answers waits to be received. The line is always there (the modem is); the
// carrier is on while a call is up.
class ModemSerial final : public SerialBackend {
public:
    ModemSerial(std::vector<std::string> command, std::string log)
        : modem_(std::move(command), std::move(log)) {}
    bool send(uint8_t byte) override {
        modem_.take(byte);
        return true;
    }
    int receive() override { return data_waiting() ? modem_.next_output() : -1; }
    bool connected() override { return true; }
    bool data_waiting() override {
        modem_.poll();
        return modem_.has_output();
    }
    // Initialising the port again drops the line, as turning DTR off does.
    void set_params(uint8_t) override { modem_.hang_up(); }
    uint8_t modem_lines() override {
        return static_cast<uint8_t>(modem_cts | modem_dsr | (modem_.carrier() ? modem_dcd : 0));
    }
    void idle() override { modem_.poll(); }
    void line_dropped() override { modem_.hang_up(); }
    std::string call_failure() override { return modem_.failure(); }

private:
    HayesModem modem_;
};

const char* const allowed_forms = "none, file:PATH, pty, tcp:HOST:PORT, device:PATH, modem:COMMAND";

}  // namespace

LineParams decode_init_byte(uint8_t init) {
    static const int speeds[8] = {110, 150, 300, 600, 1200, 2400, 4800, 9600};
    const int parity = (init >> 3) & 3;
    return {speeds[init >> 5], 5 + (init & 3),
            parity == 1   ? 'O'
            : parity == 3 ? 'E'
                          : 'N',
            (init & 0x04) != 0 ? 2 : 1};
}

// Checks the form only: a path or host may still prove unusable later. A modem setting needs at
// least one word of command. `error` is written only on failure.
bool valid_serial_backend(const std::string& setting, std::string& error) {
    std::string rest, host, port;
    if (setting == "none" || setting == "pty" || starts_with(setting, "file:", rest) ||
        starts_with(setting, "device:", rest))
        return true;
    if (starts_with(setting, "tcp:", rest) && split_host_port(rest, host, port)) return true;
    if (starts_with(setting, "modem:", rest) && !split_words(rest).empty()) return true;
    error = "\"" + setting + "\" is not a serial port back-end; allowed: " + allowed_forms;
    return false;
}

std::unique_ptr<SerialBackend> make_serial_backend(const std::string& setting, std::string& error,
                                                   const std::string& modem_log) {
    if (!valid_serial_backend(setting, error)) return nullptr;
    std::string rest, host, port;
    if (starts_with(setting, "modem:", rest))
        return std::make_unique<ModemSerial>(split_words(rest), modem_log);
    if (starts_with(setting, "file:", rest)) return std::make_unique<FileSerial>(rest);
    if (starts_with(setting, "device:", rest)) return std::make_unique<DeviceSerial>(rest);
    if (starts_with(setting, "tcp:", rest) && split_host_port(rest, host, port))
        return std::make_unique<TcpSerial>(host, port);
    if (setting == "pty") {
        auto pty = std::make_unique<PtySerial>();
        if (!pty->open_pty()) {
            error = "no pseudo-terminal could be made for the serial port";
            return nullptr;
        }
        return pty;
    }
    return std::make_unique<NoSerial>();
}

SerialPort::SerialPort(std::unique_ptr<SerialBackend> backend) : backend_(std::move(backend)) {
    // A null back-end becomes one that times out, so the other methods can use backend_ without
    // checking it.
    if (!backend_) backend_ = std::make_unique<NoSerial>();
}

namespace {
uint16_t ax(uint8_t line, uint8_t modem) { return static_cast<uint16_t>(line << 8 | modem); }
}  // namespace

// connected() comes first because it may establish the line. Without one the result is 0x8000; an
// idle connected line with the default modem bits gives 0x60B0, and 0x61B0 when a byte waits.
uint16_t SerialPort::status() {
    if (!backend_->connected()) return ax(LineStatus::timeout, 0);
    uint8_t line = LineStatus::thr_empty | LineStatus::tsr_empty;
    if (backend_->data_waiting()) line |= LineStatus::data_ready;
    return ax(line, backend_->modem_lines());
}

uint16_t SerialPort::init(uint8_t params) {
    params_ = params;
    // Set before status(), which may open a device: it then opens with the new parameters already
    // in place.
    backend_->set_params(params);
    return status();
}

// AL returns the character in both cases. Sending 0x41 gives 0x8041 on a time-out, or typically
// 0x6041, with 0x01 added to AH if input is waiting.
uint16_t SerialPort::send(uint8_t ch) {
    if (!backend_->send(ch)) return static_cast<uint16_t>(ax(LineStatus::timeout, 0) | ch);
    return static_cast<uint16_t>((status() & 0xFF00) | ch);
}

uint16_t SerialPort::receive() {
    int b = backend_->receive();
    if (b < 0) return ax(LineStatus::timeout, 0);
    // The mask keeps only AH bits 1 to 4, the error bits, which status() never sets here.
    // Data-ready, transmitter-empty and time-out are removed, so a received 0x41 returns 0x0041
    // even if the line drops right after the byte.
    return static_cast<uint16_t>((status() & 0xFF00 & 0x1E00) | static_cast<uint8_t>(b));
}

}  // namespace pc
