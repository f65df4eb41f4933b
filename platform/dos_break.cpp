// Ctrl-C as DOS takes it: Ctrl+Break and the host's interrupt signal, run by
// the program's handler at the next check point; the host's requests to end.
#include "platform/dos.h"

#include <csignal>

#include "platform/dos_internal.h"
#include "platform/keyboard.h"

namespace pc {

namespace {

// Set by the host's SIGINT handler; taken by the next DOS check point.
volatile std::sig_atomic_t host_interrupt = 0;
// Set by the host's SIGTERM and SIGHUP handler; never cleared.
volatile std::sig_atomic_t host_quit = 0;

}  // namespace

void note_host_interrupt() { host_interrupt = 1; }
void note_host_quit() { host_quit = 1; }
bool host_quit_pending() { return host_quit != 0; }

// --- Ctrl-C -------------------------------------------------------------------------

void Dos::set_ctrl_c_handler(std::function<void()> handler) {
    impl_->ctrl_c_handler = std::move(handler);
}

void Dos::set_unhandled_break(std::function<void()> end_program) {
    impl_->unhandled_break = std::move(end_program);
}

void Dos::raise_break() { impl_->break_raised = true; }

void Dos::check_break() {
    Impl& m = *impl_;
    if (m.in_ctrl_c) return;  // the handler's own file work must not re-enter it
    bool hit = m.keyboard.take_break();
    if (m.break_raised) hit = true;
    if (host_interrupt != 0) {
        host_interrupt = 0;
        hit = true;
    }
    m.break_raised = false;
    if (!hit) return;
    if (!m.ctrl_c_handler) {
        if (m.unhandled_break) m.unhandled_break();
        return;
    }
    m.in_ctrl_c = true;
    m.ctrl_c_handler();
    m.in_ctrl_c = false;
}

}  // namespace pc
