#include "platform/modem.h"

#include <cctype>

namespace pc {
namespace {

// S-registers with a meaning here: the line end, the result framing and the
// rub-out character.
constexpr size_t s_cr = 3, s_lf = 4, s_bs = 5;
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

std::string tel_number(const std::string& dial_string) {
    std::string number;
    for (char c : dial_string) {
        if ((c >= '0' && c <= '9') || c == '*' || c == '#') number += c;
        else if (c == '+' && number.empty()) number += c;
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
    s_[s_cr] = '\r';
    s_[s_lf] = '\n';
    s_[s_bs] = 8;
}

void HayesModem::trace(const std::string& line) {
    if (log_path_.empty()) return;
    if (log_ == nullptr) log_ = std::fopen(log_path_.c_str(), "a");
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
}

void HayesModem::execute(const std::string& line) {
    trace("> " + shown(line));
    if (line.size() < 2 || std::toupper(static_cast<unsigned char>(line[0])) != 'A' ||
        std::toupper(static_cast<unsigned char>(line[1])) != 'T')
        return;  // not a command: a modem ignores it
    if (run_commands(line, 2)) result(Result::ok);
}

// Runs the commands of a line from i on; true when OK is to follow (a dial
// or an error gives its own result).
bool HayesModem::run_commands(const std::string& line, size_t i) {
    while (i < line.size()) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i++])));
        if (c == ' ') continue;
        if (c == 'D') {
            std::string rest = line.substr(i);
            while (!rest.empty() && rest.back() == ' ') rest.pop_back();
            const bool stay = !rest.empty() && rest.back() == ';';
            dial(rest, stay);
            return stay;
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
                put(s_[s_cr]);
                put(s_[s_lf]);
                send_text(text);
                put(s_[s_cr]);
                put(s_[s_lf]);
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
            const char what = i < line.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(line[i++]))) : 0;
            number_at(line, i, 0);
            if (what == 'F') {
                reset();
            } else if (what != 'C' && what != 'D' && what != 'K' && what != 'W') {
                result(Result::error);
                return false;
            }
            continue;
        }
        const int n = number_at(line, i, 0);
        bool ok = true;
        switch (c) {
        case 'E': ok = n <= 1; if (ok) echo_ = n == 1; break;
        case 'V': ok = n <= 1; if (ok) verbose_ = n == 1; break;
        case 'Q': ok = n <= 1; if (ok) quiet_ = n == 1; break;
        case 'H': ok = n <= 1; if (ok && n == 0) end_call(); break;
        case 'Z': ok = n <= 1; if (ok) { end_call(); reset(); } break;
        case 'L': case 'M': ok = n <= 3; break;
        case 'X': ok = n <= 4; break;
        case 'I':
            put(s_[s_cr]);
            put(s_[s_lf]);
            send_text("hxcard Hayes modem (dials through a host command)");
            put(s_[s_cr]);
            put(s_[s_lf]);
            break;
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

void HayesModem::dial(const std::string& dial_string, bool stay_in_command_mode) {
    end_call();
    const std::string number = tel_number(dial_string);
    if (number.empty() || command_.empty()) {
        result(Result::no_carrier);
        return;
    }
    std::vector<std::string> argv = command_;
    if (argv.size() > 1 && argv.back().back() == ':') argv.back() += number;
    else argv.push_back(number);
    std::string shown_argv;
    for (const std::string& a : argv) shown_argv += (shown_argv.empty() ? "" : " ") + a;
    trace("run " + shown_argv);
    if (!dialler_.start(argv)) {
        trace("(the dial command could not be started)");
        result(Result::no_carrier);
        return;
    }
    // With ";" the modem stays in command mode; the call is the command's.
    state_ = stay_in_command_mode ? State::command : State::dialing;
}

void HayesModem::poll() {
    if (state_ != State::dialing || dialler_.running()) return;
    if (dialler_.succeeded()) {
        state_ = State::online;
        result(Result::connect);
    } else {
        state_ = State::command;
        result(Result::no_carrier);
    }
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
