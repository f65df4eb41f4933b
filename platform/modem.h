// A Hayes-compatible modem that dials through a host command: the AT commands
// a program sends are answered as a modem answers them, and ATD hands the
// dialled number to the command (a phone's dialler, "xdg-open tel:", a SIP
// client), which stands for the telephone line.
//
// Commands (after the first "AT" or "at" of a line, whatever stands before it;
// several in one line, ended by CR; BS rubs out; "A/" repeats the last line at
// once): E0/E1 echo, V0/V1 numeric or verbose results, Q0/Q1 results off or on,
// Z and &F reset, H/H0 hang up, D dial (the rest of the line, dial modifiers
// only; a final ";" stays in command mode), I information, A answer, O on line,
// S<n>=<v> and S<n>? registers (S2=43, S3=13, S4=10, S5=8, S6=2, S7=50, S8=2,
// S9=6, S10=14, S11=95, S12=50 after a reset), &V the active profile, and L, M,
// X, H1, &C, &D, &K, &W, which are taken and change nothing. Blanks between
// commands are skipped; anything else is ERROR. Results are framed CR LF text
// CR LF (verbose) or digit CR (numeric). A line feed is ignored in command mode.
//
// Dialling: the number is reduced to what a tel: URI carries (digits, *, #, a
// leading +; an outside-line prefix before a "+" or a W is left out); the command is run once,
// without a shell, with the number as its last argument (appended to the last word when that ends
// with ":", as in "xdg-open tel:"). CONNECT follows when the command ends with status 0, NO CARRIER
// when it fails or cannot start. There is no data connection: the next byte from the program
// returns the modem to its commands and leaves the call to the phone (a dial command still running
// then, after half a second's grace for its result, goes on). ATH, ATZ or the program dropping the
// line (initialising the port again, or ending) hangs up: a dial command still running is stopped.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/host_command.h"

namespace pc {

// The number of a dial string as a tel: URI carries it: its digits, * and #;
// an outside-line prefix (what comes before a "+" or a W) is left out.
std::string tel_number(const std::string& dial_string);
// The characters a dial string may hold: digits, A-D, * # + , ; W P T ! @ and
// the hyphen (either case); a modem answers ERROR to any other.
bool is_dial_modifier(char c);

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
    // Why the last call failed (the dial command could not start, or ended
    // with an error), empty when it did not; also said on standard error.
    const std::string& failure() const { return failure_; }

private:
    enum class State { command, dialing, online };
    enum class Result { ok = 0, connect = 1, ring = 2, no_carrier = 3, error = 4 };

    void reset();
    void execute(const std::string& line);
    bool run_commands(const std::string& line, size_t i);
    // Runs the dial command; false when the dial failed at once (its NO
    // CARRIER given).
    bool dial(const std::string& dial_string, bool stay_in_command_mode);
    void end_call();
    void result(Result r);
    void send_text(const std::string& text);
    void send_line(const std::string& text);  // an information line, framed as results are
    void show_profile();
    void call_failed(const std::string& why);
    int& option(int letter);
    static size_t command_start(const std::string& line);
    void put(uint8_t byte) { output_.push_back(byte); }
    void trace(const std::string& line);

    std::vector<std::string> command_;
    std::string log_path_;
    std::FILE* log_ = nullptr;
    bool log_refused_ = false;  // the log could not be opened (said once)
    State state_ = State::command;
    HostCommand dialler_;
    std::string line_;
    bool after_cr_ = false;  // the last byte ended a command line
    bool echo_ = true, verbose_ = true, quiet_ = false;
    std::array<uint8_t, 256> s_{};
    // Settings that are taken and shown by AT&V but change nothing here
    // (L, M, X; &C, &D, &K with bit 7 set).
    std::vector<std::pair<int, int>> options_;
    std::string last_command_;  // for A/
    std::string dialled_;       // the dial command as it was run
    std::string failure_;
    std::deque<uint8_t> output_;
};

}  // namespace pc
