#include "platform/modem.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace pc {
namespace {

// S-registers with a meaning here: the line end, the result framing and the
// rub-out character.
constexpr size_t s_cr = 3, s_lf = 4, s_bs = 5;
// The factory settings of a Hayes modem's S-registers, from S0 on: rings to
// answer, ring count, escape character (+), CR, LF, BS, seconds to wait for a
// dial tone, seconds to wait for a carrier, pause time of a comma, carrier
// detect time (1/10 s), carrier loss time (1/10 s), touch-tone duration (ms),
// escape guard time (1/50 s).
constexpr uint8_t s_defaults[] = {0, 0, 43, 13, 10, 8, 2, 50, 2, 6, 14, 95, 50};
constexpr int dialler_grace_ms = 500;

const char* result_text(int r) {
    static const char* const texts[] = {"OK", "CONNECT", "RING", "NO CARRIER", "ERROR"};
    return texts[r];
}

// The line as it is shown in the log: printable bytes as they are, others as \xHH.
std::string shown(const std::string& s) {
    std::string out;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// The decimal number at line[i] (advancing i); `none` when there is none.
int number_at(const std::string& line, size_t& i, int none) {
    if (i >= line.size() || !std::isdigit(static_cast<unsigned char>(line[i]))) return none;
    int v = 0;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) && v < 1000)
        v = v * 10 + (line[i++] - '0');
    return v;
}

}  // namespace

bool is_dial_modifier(char c) {
    if (c >= '0' && c <= '9') return true;
    switch (std::toupper(static_cast<unsigned char>(c))) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case '*':
    case '#':
    case '+':
    case ',':
    case ';':
    case 'W':
    case 'P':
    case 'T':
    case '!':
    case '@':
    case '-': return true;
    default: return false;
    }
}

std::string tel_number(const std::string& dial_string) {
    std::string number;
    for (char c : dial_string) {
        if ((c >= '0' && c <= '9') || c == '*' || c == '#') {
            number += c;
        } else if (c == '+' && (number.empty() || number[0] != '+')) {
            // A number in its international form is whole: what was dialled
            // before it can only be an outside-line prefix, which a phone that
            // is no extension of an exchange has no use for.
            number = "+";
        } else if ((c == 'W' || c == 'w') && (number.empty() || number[0] != '+')) {
            // Waiting for a second dial tone: the digits so far took an outside line.
            number.clear();
        }
    }
    return number == "+" ? "" : number;
}

HayesModem::HayesModem(std::vector<std::string> command, std::string log_path)
    : command_(std::move(command)), log_path_(std::move(log_path)) {
    reset();
}

HayesModem::~HayesModem() {
    if (log_ != nullptr) std::fclose(log_);
}

void HayesModem::reset() {
    echo_ = verbose_ = true;
    quiet_ = false;
    s_.fill(0);
    for (size_t i = 0; i < sizeof s_defaults; ++i) s_[i] = s_defaults[i];
    options_ = {{'L', 2}, {'M', 1}, {'X', 4}, {'C' | 0x80, 1}, {'D' | 0x80, 2}, {'K' | 0x80, 3}};
}

int& HayesModem::option(int letter) {
    for (auto& o : options_)
        if (o.first == letter) return o.second;
    options_.push_back({letter, 0});
    return options_.back().second;
}

void HayesModem::send_line(const std::string& text) {
    put(s_[s_cr]);
    put(s_[s_lf]);
    send_text(text);
    put(s_[s_cr]);
    put(s_[s_lf]);
}

// AT&V: the active settings and the S-registers, as a modem lists them.
void HayesModem::show_profile() {
    char text[160];
    std::snprintf(text, sizeof text, "E%d L%d M%d Q%d V%d X%d &C%d &D%d &K%d", echo_ ? 1 : 0,
                  option('L'), option('M'), quiet_ ? 1 : 0, verbose_ ? 1 : 0, option('X'),
                  option('C' | 0x80), option('D' | 0x80), option('K' | 0x80));
    std::vector<std::string> lines{"ACTIVE PROFILE:", text};
    for (size_t row = 0; row * 8 < sizeof s_defaults; ++row) {
        std::string line;
        for (size_t i = row * 8; i < std::min(sizeof s_defaults, row * 8 + 8); ++i) {
            std::snprintf(text, sizeof text, "%sS%02zu:%03u", line.empty() ? "" : " ", i, s_[i]);
            line += text;
        }
        lines.push_back(line);
    }
    put(s_[s_cr]);
    put(s_[s_lf]);
    for (const std::string& line : lines) {
        send_text(line);
        put(s_[s_cr]);
        put(s_[s_lf]);
    }
}

void HayesModem::trace(const std::string& line) {
    if (log_path_.empty()) return;
    if (log_ == nullptr && !log_refused_) {
        log_ = std::fopen(log_path_.c_str(), "a");
        // Said once: the dialogue asked for goes nowhere.
        if (log_ == nullptr) {
            log_refused_ = true;
            std::fprintf(stderr, "modem: the log %s cannot be written: %s\n", log_path_.c_str(),
                         std::strerror(errno));
        }
    }
    if (log_ == nullptr) return;
    std::fprintf(log_, "%s\n", line.c_str());
    std::fflush(log_);
}

void HayesModem::send_text(const std::string& text) {
    for (char c : text) put(static_cast<uint8_t>(c));
}

void HayesModem::result(Result r) {
    trace(std::string("< ") + result_text(static_cast<int>(r)));
    if (quiet_) return;
    if (verbose_) {
        put(s_[s_cr]);
        put(s_[s_lf]);
        send_text(result_text(static_cast<int>(r)));
        put(s_[s_cr]);
        put(s_[s_lf]);
    } else {
        put(static_cast<uint8_t>('0' + static_cast<int>(r)));
        put(s_[s_cr]);
    }
}

uint8_t HayesModem::next_output() {
    const uint8_t b = output_.front();
    output_.pop_front();
    return b;
}

void HayesModem::take(uint8_t byte) {
    // The line feed that follows a command's carriage return belongs to it.
    if (byte == s_[s_lf] && after_cr_) {
        after_cr_ = false;
        return;
    }
    // A dialler that only hands the number on ends at once: its result comes
    // before the call is left to the phone (one that holds the line costs the
    // program half a second here, once).
    if (state_ == State::dialing) dialler_.wait(dialler_grace_ms);
    poll();
    if (state_ != State::command) {
        // The program is back: the call stays with the phone, and the byte is
        // the start of what the program says next.
        trace("(the call is left to the phone)");
        state_ = State::command;
        line_.clear();
    }
    after_cr_ = false;
    if (byte == s_[s_lf] && line_.empty()) return;
    if (echo_) put(byte);
    if (byte == s_[s_cr]) {
        after_cr_ = true;
        std::string line;
        line.swap(line_);
        if (!line.empty()) execute(line);
        return;
    }
    if (byte == s_[s_bs]) {
        if (!line_.empty()) line_.pop_back();
        return;
    }
    // A line longer than any modem's command buffer is not a command.
    if (line_.size() < 255) line_ += static_cast<char>(byte);
    // "A/" repeats the last command line at once, without a carriage return.
    if (byte == '/' && line_.size() >= 2 &&
        std::toupper(static_cast<unsigned char>(line_[line_.size() - 2])) == 'A' &&
        command_start(line_) == std::string::npos) {
        line_.clear();
        trace("> A/");
        if (!last_command_.empty()) execute(last_command_);
        else result(Result::ok);
    }
}

// Where the commands of a line start: after the first "AT" (or "at"); a
// modem waits for those two letters and takes nothing before them.
size_t HayesModem::command_start(const std::string& line) {
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const char a = line[i], t = line[i + 1];
        if ((a == 'A' && t == 'T') || (a == 'a' && t == 't')) return i + 2;
    }
    return std::string::npos;
}

void HayesModem::execute(const std::string& line) {
    const size_t start = command_start(line);
    if (start == std::string::npos) {
        trace("> " + shown(line));
        return;  // not a command: a modem ignores it
    }
    const std::string command = line.substr(start - 2);
    trace("> " + shown(command));
    last_command_ = command;
    if (run_commands(command, 2)) result(Result::ok);
}

// Runs the commands of a line from i on; true when OK is to follow (a dial
// or an error gives its own result).
bool HayesModem::run_commands(const std::string& line, size_t i) {
    while (i < line.size()) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i++])));
        if (c == ' ') continue;
        if (c == 'D') {
            // The rest of the line is the dial string. Only dial modifiers
            // may stand in it: a blank or any other character is an error,
            // as on a real modem, and nothing is dialled.
            const std::string rest = line.substr(i);
            for (char d : rest)
                if (!is_dial_modifier(d)) {
                    result(Result::error);
                    return false;
                }
            const bool stay = !rest.empty() && rest.back() == ';';
            // A dial that failed at once has given its result.
            return dial(rest, stay) && stay;
        }
        if (c == 'S') {
            const int reg = number_at(line, i, -1);
            if (reg < 0 || reg > 255 || i >= line.size()) {
                result(Result::error);
                return false;
            }
            if (line[i] == '?') {
                ++i;
                char text[16];
                std::snprintf(text, sizeof text, "%03u", s_[static_cast<size_t>(reg)]);
                send_line(text);
                continue;
            }
            if (line[i] != '=') {
                result(Result::error);
                return false;
            }
            ++i;
            const int value = number_at(line, i, 0);
            if (value > 255) {
                result(Result::error);
                return false;
            }
            s_[static_cast<size_t>(reg)] = static_cast<uint8_t>(value);
            continue;
        }
        if (c == '&') {
            const char what =
                i < line.size()
                    ? static_cast<char>(std::toupper(static_cast<unsigned char>(line[i++])))
                    : 0;
            const int n = number_at(line, i, 0);
            if (what == 'F') {
                reset();
            } else if (what == 'V') {
                show_profile();
            } else if (what == 'C' || what == 'D' || what == 'K') {
                option(what | 0x80) = n;
            } else if (what != 'W') {
                result(Result::error);
                return false;
            }
            continue;
        }
        const int n = number_at(line, i, 0);
        bool ok = true;
        switch (c) {
        case 'E':
            ok = n <= 1;
            if (ok) echo_ = n == 1;
            break;
        case 'V':
            ok = n <= 1;
            if (ok) verbose_ = n == 1;
            break;
        case 'Q':
            ok = n <= 1;
            if (ok) quiet_ = n == 1;
            break;
        case 'H':
            ok = n <= 1;
            if (ok && n == 0) end_call();
            break;
        case 'Z':
            ok = n <= 1;
            if (ok) {
                end_call();
                reset();
            }
            break;
        case 'L':
        case 'M':
            ok = n <= 3;
            if (ok) option(c) = n;
            break;
        case 'X':
            ok = n <= 4;
            if (ok) option(c) = n;
            break;
        case 'I': send_line("hxcard Hayes modem (dials through a host command)"); break;
        case 'A':
        case 'O':
            // No call comes in and none is up to go back to.
            result(Result::no_carrier);
            return false;
        default: ok = false; break;
        }
        if (!ok) {
            result(Result::error);
            return false;
        }
    }
    return true;
}

bool HayesModem::dial(const std::string& dial_string, bool stay_in_command_mode) {
    end_call();
    const std::string number = tel_number(dial_string);
    if (number.empty() || command_.empty()) {
        failure_ = "no number to dial";
        result(Result::no_carrier);
        return false;
    }
    std::vector<std::string> argv = command_;
    if (argv.size() > 1 && argv.back().back() == ':') argv.back() += number;
    else argv.push_back(number);
    std::string shown_argv;
    for (const std::string& a : argv) shown_argv += (shown_argv.empty() ? "" : " ") + a;
    trace("run " + shown_argv);
    dialled_ = shown_argv;
    failure_.clear();
    if (!dialler_.start(argv)) {
        trace("(the dial command could not be started)");
        call_failed(dialler_.outcome());
        result(Result::no_carrier);
        return false;
    }
    // With ";" the modem stays in command mode; the call is the command's.
    state_ = stay_in_command_mode ? State::command : State::dialing;
    // A dialler that only hands the number on ends at once: its result
    // follows the dial command as a modem's would (one that holds the line
    // costs half a second here, once).
    if (state_ == State::dialing) {
        dialler_.wait(dialler_grace_ms);
        poll();
    }
    return true;
}

void HayesModem::poll() {
    if (state_ != State::dialing || dialler_.running()) return;
    if (dialler_.succeeded()) {
        state_ = State::online;
        result(Result::connect);
    } else {
        state_ = State::command;
        call_failed(dialler_.outcome());
        result(Result::no_carrier);
    }
}

void HayesModem::call_failed(const std::string& why) {
    // The command's own name is enough for the screen; standard error gets
    // the whole command.
    const std::string& program = command_.front();
    const size_t slash = program.rfind('/');
    failure_ = (slash == std::string::npos ? program : program.substr(slash + 1)) + ": " + why;
    std::fprintf(stderr, "modem: the dial command \"%s\": %s\n", dialled_.c_str(), why.c_str());
}

void HayesModem::end_call() {
    if (dialler_.running()) trace("(hung up: the dial command is stopped)");
    dialler_.stop();
    state_ = State::command;
}

void HayesModem::hang_up() {
    end_call();
    line_.clear();
}

}  // namespace pc
