// "自动拨号": dials the current card's telephone number through a Hayes modem on
// COM1-COM4 (INT 14h), waits, asks the user to lift the handset and then sends
// a line end, which leaves the call to the handset.
#pragma once

#include <cstddef>
#include <cstdint>

namespace book {

struct MainScreen;

inline constexpr int dial_row = 12;
inline constexpr int prefix_size = 16;   // at most 15 characters
inline constexpr int com_port_size = 5;  // at most 4 characters
inline constexpr int dial_text_size = 80;

inline constexpr const char* serial_timeout_text = "Time out error detected in serial port";
// Before the reason a port's file or device did not open.
inline constexpr const char* port_failed_text = "串口：";
inline constexpr const char* dialing_format = "Dialing: %s-%s";
inline constexpr const char* dialing_alone_format = "Dialing: %s";  // no prefix
inline constexpr const char* call_failed_text = "拨号失败：";
inline constexpr const char* pick_up_text = "请拿起电话，并按任意键...";
inline constexpr const char* com_port_refused_text = "COM 口只能是 1 到 4";

// What the command keeps between dials.
struct DialState {
    char prefix[prefix_size] = {};
    char com_port[com_port_size] = "1";
    uint16_t port = 0;  // COM1 is port 0
};

// How long one character waits for the transmitter before the command gives
// up: this many ticks (about two seconds) or this many status reads, whichever
// comes first, so a missing port or modem never hangs the program.
inline constexpr uint32_t transmitter_wait_ticks = 36;
inline constexpr int transmitter_wait_reads = 1000;

// The characters a telephone number or prefix may carry to the modem: digits,
// the separators and pauses - , ; * # + ! @ and the dial modifiers W, P and T
// in either case. Anything else (blanks, letters, a carriage return, a
// Chinese character) is left out: a modem answers ERROR to a blank in a dial
// string, and a card can never send a modem command.
bool is_dial_character(char c);
// `text` with only its dialling characters, into `out` (always terminated);
// walked by character, so no byte of a Chinese character gets through.
void dial_characters(const char* text, char* out, std::size_t size);
// The COM port text as a port number 1 to 4 (blanks around it allowed), or 0.
int com_port_number(const char* text);

// Runs the command. 0 when both line ends went out, -1 when the user left a
// prompt with Escape, the port timed out, or the modem said the call failed
// (NO CARRIER, ERROR, BUSY, NO DIALTONE, NO ANSWER: shown on the message
// line with the reason the port knows, and on standard error).
int dial_number(MainScreen& s);

}  // namespace book
