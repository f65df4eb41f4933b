// hxmodem: a Hayes modem on a TCP port that dials through a host command.
//
//   hxmodem [--log FILE] HOST:PORT COMMAND [ARG...]
//   hxmodem --help | --version
//
// Listens on HOST:PORT (PORT 0: any free port) and takes one connection at a
// time: what the peer sends is the modem's input, its echo and results go
// back, and ATD runs COMMAND with the number as modem:COMMAND ports do (see
// platform/modem.h). Prints "listening on HOST:PORT" once it listens; a peer
// that goes away hangs up. Runs until SIGINT or SIGTERM. Anyone who can reach
// the port can make it dial, so listen on the loopback address (127.0.0.1)
// unless the network is yours. Exit code 2 on bad use or when it cannot listen.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/modem.h"

namespace {

volatile std::sig_atomic_t stop_requested = 0;
extern "C" void on_stop(int) { stop_requested = 1; }

constexpr const char* usage_lines =
    "usage: hxmodem [--log FILE] HOST:PORT COMMAND [ARG...]\n"
    "       hxmodem --help | --version\n";

int usage() {
    std::fputs(usage_lines, stderr);
    return 2;
}

int help() {
    std::fputs(usage_lines, stdout);
    std::fputs(R"(
A Hayes modem on a TCP port, for a program that reaches its modem through
tcp:HOST:PORT (hxcard with HXPC_COM1=tcp:HOST:PORT). It answers AT commands
as a Hayes modem does (AT found after anything else on a line, A/, AT&V, the
usual S-register defaults, ERROR on a blank or a stray character in a dial
string), and ATD runs COMMAND once, without a shell, with the dialled number
(digits, a leading +, * and #; an outside-line prefix before a + or a W left
out) as its last argument, or joined to a last argument that ends in ":" (as
in xdg-open tel:). CONNECT follows when COMMAND exits 0, else NO CARRIER and
the reason on standard error; ATH, or the peer going away, hangs up and stops
COMMAND with everything it started.

  HOST:PORT    where to listen; [ADDR]:PORT for IPv6; PORT 0 takes any free
               port. Prints "listening on HOST:PORT" once it listens.
  --log FILE   append the AT dialogue to FILE

One connection at a time; runs until SIGINT or SIGTERM. Anyone who can reach
the port can make it dial: listen on 127.0.0.1 unless the network is yours.
Exit codes: 0 ended by a signal; 2 bad use (a PORT that is no number from 0 to
65535 among it), a log it cannot write, or it cannot listen.
)",
               stdout);
    return 0;
}

// Whether `port` is a port number, 0 to 65535, in decimal digits only: the
// resolver would take "" or " 80" for any port and 65536 for 0.
bool is_port_number(const std::string& port) {
    if (port.empty() || port.size() > 5) return false;
    long value = 0;
    for (const char c : port) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value <= 65535;
}

// A listening socket on HOST:PORT ([ADDR]:PORT for IPv6); -1 on failure.
int listen_on(const std::string& where, std::string& shown) {
    const size_t colon = where.rfind(':');
    if (colon == std::string::npos || colon == 0) return -1;
    std::string host = where.substr(0, colon);
    const std::string port = where.substr(colon + 1);
    if (!is_port_number(port)) return -1;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &list) != 0) return -1;
    int fd = -1;
    for (addrinfo* a = list; a != nullptr && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 1) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(list);
    if (fd < 0) return -1;
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    char name[NI_MAXHOST], serv[NI_MAXSERV];
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len) == 0 &&
        ::getnameinfo(reinterpret_cast<sockaddr*>(&bound), len, name, sizeof name, serv,
                      sizeof serv, NI_NUMERICHOST | NI_NUMERICSERV) == 0)
        shown = (bound.ss_family == AF_INET6 ? "[" + std::string(name) + "]" : std::string(name)) +
                ":" + serv;
    return fd;
}

// Sends what the modem has for the peer; false when the peer is gone.
bool flush(pc::HayesModem& modem, int peer) {
    std::vector<uint8_t> out;
    while (modem.has_output()) out.push_back(modem.next_output());
    size_t sent = 0;
    while (sent < out.size()) {
        const ssize_t n = ::send(peer, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--help") return help();
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::printf("hxmodem %s\n", HX_VERSION);
        return 0;
    }
    std::string log;
    int i = 1;
    if (i + 1 < argc && std::string(argv[i]) == "--log") {
        log = argv[i + 1];
        i += 2;
    }
    if (argc - i < 2) return usage();
    const std::string where = argv[i++];
    std::vector<std::string> command(argv + i, argv + argc);

    struct sigaction sa {};
    sa.sa_handler = on_stop;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);

    // The log asked for is one that can be written, or the dialogue it is
    // for would go nowhere without a word.
    if (!log.empty()) {
        std::FILE* f = std::fopen(log.c_str(), "a");
        if (f == nullptr) {
            std::fprintf(stderr, "hxmodem: cannot write the log %s: %s\n", log.c_str(),
                         std::strerror(errno));
            return 2;
        }
        std::fclose(f);
    }
    std::string shown = where;
    const int listener = listen_on(where, shown);
    if (listener < 0) {
        std::fprintf(stderr, "hxmodem: cannot listen on %s\n", where.c_str());
        return 2;
    }
    std::printf("listening on %s\n", shown.c_str());
    std::fflush(stdout);

    pc::HayesModem modem(command, log);
    int peer = -1;
    while (stop_requested == 0) {
        pollfd p{peer >= 0 ? peer : listener, POLLIN, 0};
        const int ready = ::poll(&p, 1, 50);
        modem.poll();
        if (peer >= 0 && !flush(modem, peer)) {
            ::close(peer);
            peer = -1;
            modem.hang_up();
            continue;
        }
        if (ready <= 0) continue;
        if (peer < 0) {
            peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            continue;
        }
        uint8_t buffer[512];
        const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
        if (n <= 0) {
            // The peer dropped the line.
            ::close(peer);
            peer = -1;
            modem.hang_up();
            continue;
        }
        for (ssize_t k = 0; k < n; ++k) modem.take(buffer[k]);
        if (!flush(modem, peer)) {
            ::close(peer);
            peer = -1;
            modem.hang_up();
        }
    }
    modem.hang_up();
    if (peer >= 0) ::close(peer);
    ::close(listener);
    return 0;
}
