// Serial ports COM1-COM4 through the BIOS (INT 14h): initialise, send, receive,
// status. Back-ends, chosen by HXPC_COMn:
//   none            nothing behind the port: every call reports a time-out
//   file:PATH       bytes sent are appended to a file; nothing arrives
//   (file: and device: open again at every look while they do not open, and
//   port_failure() says why)
//   pty             a pseudo-terminal; its name is printed on standard error, and
//                   a program (a modem emulator, a terminal) opens it as the peer
//   tcp:HOST:PORT   a TCP connection to a program that plays the modem
//                   ([ADDR]:PORT for IPv6); connected with a time-out
//   device:PATH     a host serial port, set raw through termios with the speed
//                   and framing of the INT 14h initialise byte (9600 8N1 at first)
//   modem:COMMAND   a Hayes modem that dials through COMMAND (modem.h)
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/open_failure.h"

namespace pc {

// Line status (AH of INT 14h).
struct LineStatus {
    static constexpr uint8_t data_ready = 0x01;
    static constexpr uint8_t thr_empty = 0x20;  // transmitter holding register empty
    static constexpr uint8_t tsr_empty = 0x40;  // transmitter shift register empty
    static constexpr uint8_t timeout = 0x80;
};

class SerialBackend {
public:
    virtual ~SerialBackend() = default;
    virtual bool send(uint8_t byte) = 0;           // false: time-out
    virtual int receive() = 0;                     // a byte, or -1 when none waits
    virtual bool connected() = 0;                  // may try to (re)connect
    virtual bool data_waiting() { return false; }  // a byte is there for receive
    virtual void set_params(uint8_t init_byte) { (void)init_byte; }  // AL of AH=00h
    // The modem status lines (AL of INT 14h): clear to send, data set ready and
    // carrier detect, as a connected line gives them.
    virtual uint8_t modem_lines() { return 0x10 | 0x20 | 0x80; }
    // Called at every input poll.
    virtual void idle() {}
    // The program no longer drives the line (it ends).
    virtual void line_dropped() {}
    // Why the last call failed, when the back-end knows more than a modem's
    // result code says (the dial command of a modem: port); empty otherwise.
    virtual std::string call_failure() { return {}; }
    // Why the port's file or device (file:, device:) did not open at the last
    // try; nothing failed otherwise.
    virtual OpenFailure port_failure() { return {}; }
};

// What the INT 14h initialise byte asks for: bits 7-5 the speed (110 to 9600),
// bits 4-3 the parity (x0 none, 01 odd, 11 even), bit 2 two stop bits, bits 1-0
// the word length (5 to 8).
struct LineParams {
    int baud;
    int data_bits;
    char parity;  // 'N', 'O', 'E'
    int stop_bits;
};
LineParams decode_init_byte(uint8_t init);

// Whether a setting text names a back-end (without opening anything); an error
// text listing the allowed forms when not.
bool valid_serial_backend(const std::string& setting, std::string& error);
// Makes a back-end from its setting text; null and an error text when invalid.
// `modem_log`: where a modem: back-end traces its dialogue (empty: nowhere).
std::unique_ptr<SerialBackend> make_serial_backend(const std::string& setting, std::string& error,
                                                   const std::string& modem_log = "");

class SerialPort {
public:
    explicit SerialPort(std::unique_ptr<SerialBackend> backend);
    // INT 14h: each returns AX (AH line status, AL modem status).
    uint16_t init(uint8_t params);  // AH=00h
    uint16_t send(uint8_t ch);      // AH=01h; AH bit 7 set on time-out
    uint16_t receive();             // AH=02h; AL the byte
    uint16_t status();              // AH=03h
    uint8_t params() const { return params_; }
    // Not BIOS services: the machine's input polls, and the program's end.
    void idle() { backend_->idle(); }
    void line_dropped() { backend_->line_dropped(); }
    std::string call_failure() { return backend_->call_failure(); }
    OpenFailure port_failure() { return backend_->port_failure(); }

private:
    std::unique_ptr<SerialBackend> backend_;
    uint8_t params_ = 0;
};

}  // namespace pc
