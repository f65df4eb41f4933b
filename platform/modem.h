// A Hayes-compatible modem that dials through a host command: the AT commands
// a program sends are answered as a modem answers them, and ATD hands the
// dialled number to the command (a phone's dialler, "xdg-open tel:", a SIP
// client), which stands for the telephone line.
//
// Commands (after "AT" or "at", several in one line, ended by CR; BS rubs
// out): E0/E1 echo, V0/V1 numeric or verbose results, Q0/Q1 results off or on,
// Z and &F reset, H/H0 hang up, D dial (the rest of the line; a final ";"
// stays in command mode), I information, A answer, O on line, S<n>=<v> and
// S<n>? registers, and L, M, X, H1, &C, &D, &K, &W, which are taken and change
// nothing. Anything else is ERROR. Results are framed CR LF text CR LF (verbose)
// or digit CR (numeric). A line feed is ignored in command mode.
//
// Dialling: the number is reduced to what a tel: URI carries (digits, *, # and
// a leading +); the command is run once, without a shell, with the number as
// its last argument (appended to the last word when that ends with ":", as in
// "xdg-open tel:"). CONNECT follows when the command ends with status 0, NO
// CARRIER when it fails or cannot start. There is no data connection: the next
// byte from the program returns the modem to its commands and leaves the call
// to the phone (a dial command still running then, after half a second's
// grace for its result, goes on). ATH, ATZ or the program
// dropping the line (initialising the port again, or ending) hangs up: a dial
// command still running is stopped.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "platform/host_command.h"

namespace pc {

// The number of a dial string as a tel: URI carries it.
std::string tel_number(const std::string& dial_string);

class HayesModem {
public:
    // `command`: the dial command's words; `log_path`: where the dialogue is
    // traced (empty: nowhere).
    HayesModem(std::vector<std::string> command, std::string log_path);
    ~HayesModem();
    HayesModem(const HayesModem&) = delete;
    HayesModem& operator=(const HayesModem&) = delete;

    // A byte from the program.
    void take(uint8_t byte);
    // Bytes for the program (echo and results), oldest first.
    bool has_output() const { return !output_.empty(); }
    uint8_t next_output();
    // Looks at a running dial command (its end gives the result).
    void poll();
    // The program dropped the line.
    void hang_up();
    // Carrier detect: a call is up (the dial command reached the phone).
    bool carrier() const { return state_ == State::online; }

private:
    enum class State { command, dialing, online };
    enum class Result { ok = 0, connect = 1, ring = 2, no_carrier = 3, error = 4 };

    void reset();
    void execute(const std::string& line);
    bool run_commands(const std::string& line, size_t i);
    void dial(const std::string& dial_string, bool stay_in_command_mode);
    void end_call();
    void result(Result r);
    void send_text(const std::string& text);
    void put(uint8_t byte) { output_.push_back(byte); }
    void trace(const std::string& line);

    std::vector<std::string> command_;
    std::string log_path_;
    std::FILE* log_ = nullptr;
    State state_ = State::command;
    HostCommand dialler_;
    std::string line_;
    bool after_cr_ = false;  // the last byte ended a command line
    bool echo_ = true, verbose_ = true, quiet_ = false;
    std::array<uint8_t, 256> s_{};
    std::deque<uint8_t> output_;
};

}  // namespace pc
