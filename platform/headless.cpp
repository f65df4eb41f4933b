/*
 * Plays a script into the machine in place of a user, paced by the program's own polls. Each pump
 * first settles what is still open (a wait, two held buttons, keys the program has not taken),
 * then hands over one queued key or starts the next event. Key and text events only fill the
 * queue, which later pumps empty; other events act at once. Nothing here sleeps: the clock is
 * moved on by idle and between events. A finished script or a failed check prints the screen and a
 * reason to standard error and asks the machine to exit.
 */
#include "platform/headless.h"

#include <cstdio>

#include "platform/host_text.h"
#include "platform/machine.h"
#include "platform/snapshot.h"

namespace pc {

std::unique_ptr<Frontend> make_headless_frontend(const PlatformConfig& config, std::string& error) {
    Script script;
    // Without a script the event list stays empty, and the run ends once a pump finds no key left
    // to take.
    if (!config.script.empty() && !load_script(config.script, script, error)) {
        error = "HXPC_SCRIPT: " + error;
        return nullptr;
    }
    return std::make_unique<HeadlessFrontend>(config, std::move(script));
}

HeadlessFrontend::HeadlessFrontend(const PlatformConfig& config, Script script)
    : out_dir_(config.out_dir), script_(std::move(script)) {}

void HeadlessFrontend::idle(Machine& machine) { machine.clock.advance(1); }

void HeadlessFrontend::end(Machine& machine, int code, const std::string& reason) {
    for (const std::string& line : current_screen_text(machine))
        std::fprintf(stderr, "%s\n", line.c_str());
    std::fprintf(stderr, "%s\n", reason.c_str());
    machine.exit(code);
}

void HeadlessFrontend::pump(Machine& machine) {
    Keyboard& kb = machine.keyboard;

    if (waiting_) {
        // The signed difference stays right when the tick counter wraps: at FFFFFFFEh with a wait
        // until 5 it is -7, so the wait goes on.
        if (static_cast<int32_t>(machine.clock.ticks() - wait_until_) < 0) return;
        waiting_ = false;
    }
    if (both_held_) {
        // Held until the program has asked the driver (so it sees both buttons down).
        if (machine.mouse.query_count() == both_queries_ && ++both_polls_ < 50) return;
        machine.mouse.button(0, false);
        machine.mouse.button(1, false);
        both_held_ = false;
        return;
    }
    if (!kb.buffer_empty()) {
        // A program that polls on and never takes its keys would never see the end.
        if (++untaken_polls_ >= stall_polls)
            end(machine, exit_script_ended, "script ended (the program does not take its keys)");
        return;
    }
    untaken_polls_ = 0;
    auto same_mods = [](const KeyMods& a, const KeyMods& b) {
        return a.shift == b.shift && a.ctrl == b.ctrl && a.alt == b.alt;
    };
    // Modifiers stay down across strokes that share them, so two Shift strokes in a row press
    // Shift once. A raw byte, a different set or an empty queue lets them all go, so below
    // held_mods_ is either empty or equal to the new set.
    if (keys_.empty() || keys_.front().raw || !same_mods(keys_.front().stroke.mods, held_mods_))
        release_held_mods(kb);
    if (!keys_.empty()) {
        // Keys go in one at a time as the program takes them, as typed by hand.
        KeyItem k = keys_.front();
        keys_.pop_front();
        if (k.raw) {
            if (k.text) kb.put_text_byte(k.byte);
            else kb.put_raw(k.byte);
        } else {
            if (k.stroke.num_lock) kb.set_num_lock(*k.stroke.num_lock);
            const KeyMods& m = k.stroke.mods;
            if (m.shift && !held_mods_.shift) kb.key_down(PcKey::lshift);
            if (m.ctrl && !held_mods_.ctrl) kb.key_down(PcKey::lctrl);
            if (m.alt && !held_mods_.alt) kb.key_down(PcKey::lalt);
            held_mods_ = m;
            kb.key_down(k.stroke.key);
            kb.key_up(k.stroke.key);
        }
        return;
    }
    // Events after a close still run. Only when none are left does the program get
    // close_grace_polls polls to finish.
    if (next_ >= script_.events.size()) {
        if (closed_) {
            if (++polls_after_close_ < close_grace_polls) return;
            end(machine, exit_script_ended, "script ended (the program went on after close)");
        }
        end(machine, exit_script_ended, "script ended");
    }
    if (started_) machine.clock.advance(1);  // one tick between events
    started_ = true;
    start(machine, script_.events[next_++]);
}

void HeadlessFrontend::release_held_mods(Keyboard& kb) {
    // Released in the reverse of the order in which pump presses them.
    if (held_mods_.alt) kb.key_up(PcKey::lalt);
    if (held_mods_.ctrl) kb.key_up(PcKey::lctrl);
    if (held_mods_.shift) kb.key_up(PcKey::lshift);
    held_mods_ = KeyMods{};
}

void HeadlessFrontend::start(Machine& machine, const ScriptEvent& e) {
    Keyboard& kb = machine.keyboard;
    Mouse& mouse = machine.mouse;
    auto cell_centre = [&](int row, int col) {
        VideoMode m = machine.vga.mode();
        if (m == VideoMode::text80x25 || m == VideoMode::mono80x25) {
            // Row 2, column 10 gives 84, 20, whatever the height of the font; other modes take the
            // row's real place from cells.
            mouse.move_to(col * 8 + 4, row * 8 + 4);  // the driver's 640x200 text grid
        } else {
            mouse.move_to(col * 8 + 4,
                          machine.cells.row_top(row) + machine.cells.cell_height() / 2);
        }
    };
    switch (e.kind) {
    case ScriptEvent::Kind::type:
    case ScriptEvent::Kind::key:
        for (const KeyStroke& k : e.keys) keys_.push_back({false, 0, false, k});
        break;
    case ScriptEvent::Kind::raw:
        for (uint8_t b : e.bytes) keys_.push_back({true, b, false, {}});
        break;
    case ScriptEvent::Kind::text: {
        int dropped = 0;
        for (const TextPiece& p : host_text_input(e.text, &dropped, machine.config().text))
            keys_.push_back({p.raw, p.byte, true, p.stroke});
        kb.count_dropped(dropped);
        break;
    }
    case ScriptEvent::Kind::wait:
        // A wait of 0 holds nothing up, and the next pump goes on with the script.
        waiting_ = e.n > 0;
        wait_until_ = machine.clock.ticks() + static_cast<uint32_t>(e.n);
        return;
    case ScriptEvent::Kind::mouse: mouse.move_to(e.x, e.y); return;
    case ScriptEvent::Kind::click:
        // For a cell, y holds the row and x the column, hence the swapped arguments.
        if (e.at_cell) cell_centre(e.y, e.x);
        mouse.button(e.button, true);
        mouse.button(e.button, false);
        return;
    case ScriptEvent::Kind::both:
        if (e.at_cell) cell_centre(e.y, e.x);
        mouse.button(0, true);
        mouse.button(1, true);
        both_held_ = true;
        // Noted after both presses, so that a changed count in pump means the program has asked
        // since they went down.
        both_queries_ = mouse.query_count();
        both_polls_ = 0;
        return;
    case ScriptEvent::Kind::snapshot:
        if (!write_snapshot(machine, out_dir_, e.text))
            end(machine, exit_expect_failed,
                "line " + std::to_string(e.line) + ": snapshot " + e.text +
                    " could not be written to " + out_dir_);
        return;
    case ScriptEvent::Kind::expect: {
        std::vector<std::string> lines = current_screen_text(machine);
        // A row past the end of the screen reads as empty text, so the check fails with a message
        // instead of reading out of range.
        std::string row =
            e.n < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(e.n)] : std::string();
        if (row.find(e.text) == std::string::npos)
            end(machine, exit_expect_failed,
                "line " + std::to_string(e.line) + ": expect failed: row " + std::to_string(e.n) +
                    " is \"" + row + "\", which does not contain \"" + e.text + "\"");
        return;
    }
    case ScriptEvent::Kind::brk:
        kb.key_down(PcKey::brk);
        kb.key_up(PcKey::brk);
        return;
    case ScriptEvent::Kind::close:
        // Tells pump to allow the grace polls once the script has run out.
        closed_ = true;
        machine.request_quit();
        return;
    }
    // The first key of the event goes in at once.
    if (!keys_.empty()) pump(machine);
}

}  // namespace pc
