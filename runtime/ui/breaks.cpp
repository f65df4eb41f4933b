// Ctrl-C and DOS critical errors.
//
// The critical-error handler runs inside the failed DOS call. Saving files from
// there would write while that call is half done, so an "A" answers fail: the
// call returns its error to its caller at once, and the handler raises the
// break, which DOS takes at its next check point (the next DOS call or input
// poll). There the Ctrl-C handler finds the abort pending and does the save, the
// shutdown and the exit. While it does, a critical error of the save itself is
// answered fail without asking, so a medium that stays bad cannot loop.
#include <string>

#include "platform/machine.h"
#include "runtime/input/keyboard.h"
#include "runtime/input/sound.h"
#include "runtime/ui/message.h"
#include "runtime/ui/runtime.h"

namespace hx {
namespace {

constexpr const char* critical_texts[13] = {
    "Disk is write protected, please unprotect it",
    "Unknow Unit",
    "Drive is not ready, make sure door is closed",
    "Unknown command",
    "Data error (bad CRC)",
    "Bad request structure length",
    "Seek error",
    "Unknown media type",
    "Sector not found",
    "Printer out of paper",
    "Write fault",
    "Read fault",
    "General failure",
};
// Codes 13-15 fit in the four bits but have no text of their own.
constexpr const char* unknown_critical_text = "Unknown error";

constexpr uint32_t critical_beep_hz = 1000;
constexpr int32_t critical_beep_ticks = 5;
constexpr int question_mode = 1;  // wait for a key

[[noreturn]] void abort_program(Runtime& rt) {
    if (rt.input.break_callback) rt.input.break_callback(BreakCall::ending);
    runtime_shutdown(rt);
    const std::string& program = rt.dirs.program;
    if (program.size() >= 2 && program[1] == ':') {
        const char letter = program[0];
        const int drive = (letter >= 'a' && letter <= 'z') ? letter - 'a' : letter - 'A';
        if (drive >= 0 && drive < 26) rt.pc.dos.set_current_drive(drive);
    }
    rt.pc.exit(0);
}

// The question on the DOS console, the key upper-cased (quit_request when the
// program is asked to end meanwhile).
int console_question(Runtime& rt, const std::string& question) {
    pc::Console& console = rt.pc.console;
    console.write("\a\r\n");
    console.write(question.c_str());
    for (;;) {
        const uint8_t c = console.getch();
        if (c == 0 && rt.pc.quit_requested()) return quit_request;
        if (c == 0) {
            console.getch();  // the scan code of an extended key
            continue;
        }
        console.putc(c);
        console.write("\r\n");
        return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
    }
}

}  // namespace

std::string critical_error_question(uint8_t code) {
    const unsigned index = code & 0x0Fu;
    std::string q = "DOS Critical Error: ";
    q += index < 13 ? critical_texts[index] : unknown_critical_text;
    q += " (Retry/Abort)?";
    return q;
}

void install_break_handlers(Runtime& rt) {
    // The emulated DOS keeps the handler installed after each delivery (the
    // C run-time's reset of SIGINT does not happen here), so installing it once
    // is the same as installing it again on every call.
    rt.pc.dos.set_ctrl_c_handler([&rt] { ctrl_c_handler(rt); });
    rt.pc.dos.set_critical_error_handler(
        [&rt](const pc::CriticalError& e) { return critical_error_handler(rt, e); });
}

void ctrl_c_handler(Runtime& rt) {
    if (rt.abort_pending) abort_program(rt);
    if (rt.input.break_callback) rt.input.break_callback(BreakCall::ctrl_c);
    rt.print_abort = 1;
}

pc::CriticalAction critical_error_handler(Runtime& rt, const pc::CriticalError& error) {
    if (rt.abort_pending) return pc::CriticalAction::fail;
    const std::string question = critical_error_question(error.code);
    int key = 0;
    if (rt.video_started) {
        speaker_tone(rt.io, critical_beep_hz, critical_beep_ticks);
        key = bar_message(rt.io, question.c_str(), question_mode);
    } else {
        key = console_question(rt, question);
    }
    // Closing the window while the question stands is taken as an abort: the
    // program can then still save and end.
    if (key == 'A' || key == quit_request) {
        rt.abort_pending = true;
        rt.pc.dos.raise_break();
        return pc::CriticalAction::fail;
    }
    return pc::CriticalAction::retry;
}

}  // namespace hx
