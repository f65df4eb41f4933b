#!/bin/bash
# The terminal front-end in a real terminal: tmux runs pcdemo (which echoes
# every keyboard word as "KEY wwww"), types keys as a terminal sends them, and
# reads the screen back. Also: mouse reports, a terminal too small, and the
# terminal put back after a normal end, a polite quit and a fatal signal.
# Prints the keystroke-to-screen latency it saw (a figure, never a condition).
# Usage: term_tmux_test.sh PCDEMO
set -u
pcdemo=${1:?usage: term_tmux_test.sh PCDEMO}
SOCK_PREFIX=hxpc-term
. "$(dirname "$0")/../../support/tmux_lib.sh"

# Starts pcdemo in a fresh terminal of COLS x ROWS; the shell around it records
# the terminal settings before and after, and the exit code.
start() {
    new_server
    rm -f "$work"/before "$work"/after
    tmux -L "$sock" -f /dev/null new-session -d -x "$1" -y "$2" \
        "stty -g > $work/before; env HXPC_FRONTEND=term TERM=xterm-256color $pcdemo; \
         echo EXIT=\$?; stty -g > $work/after; sleep 60"
}
demo_pid() { pgrep -P "$(tmux -L "$sock" display -p '#{pane_pid}')" | head -1; }
# After the program ended: its exit code shown by the shell, the alternate
# screen left, mouse reporting off, the terminal settings restored.
expect_restored() {
    wait_for "EXIT=$1" || fail "no exit with code $1"
    [ "$(tmux -L "$sock" display -p '#{alternate_on}#{mouse_any_flag}#{keypad_flag}')" = 000 ] ||
        fail "the alternate screen, mouse reporting or the keypad mode was left on ($2)"
    for _ in $(seq 100); do [ -s "$work/after" ] && break; sleep 0.02; done
    cmp -s "$work/before" "$work/after" || fail "terminal settings not restored ($2)"
    echo "ok: terminal restored after $2"
}

# --- keys --------------------------------------------------------------------
start 100 35
wait_for "pcdemo: keys" || fail "pcdemo did not show its screen"
# tmux key name (or -l TEXT for literal text), the word the BIOS must give.
keys=(
    "a 1E61" "A 1E41" "Space 3920" "Enter 1C0D" "Tab 0F09" "BTab 0F00" "BSpace 0E08"
    "C-x 2D18" "C-a 1E01" "M-x 2D00" "M-1 7800" "M-Escape 0100"
    "F1 3B00" "F10 4400" "F11 8500" "F12 8600" "S-F5 5800" "C-F2 5F00" "M-F1 6800"
    "M-F12 8C00" "Up 48E0" "C-Up 8DE0" "Home 47E0" "End 4FE0" "PPage 49E0" "NPage 51E0"
    "IC 52E0" "DC 53E0" "C-Left 73E0" "KP8 4838" "KPEnter E00D" "KP* 372A" "KP/ E02F"
)
latencies=()
for entry in "${keys[@]}"; do
    key=${entry% *}
    word=${entry#* }
    t0=$(now_ms)
    tmux -L "$sock" send-keys "$key"
    wait_for "KEY $word" || fail "$key did not give KEY $word"
    latencies+=($(($(now_ms) - t0)))
done
echo "ok: ${#keys[@]} keys gave their BIOS words"

# Non-ASCII text as GB2312 raw characters; a character GB2312 lacks is left out.
tmux -L "$sock" send-keys -l "€文"
wait_for "KEY 00CE" || fail "文 did not arrive as its first GB2312 byte"
wait_for "KEY 00C4" || fail "文 did not arrive as its second GB2312 byte"
screen | grep -q "KEY 00E2" && fail "€ (not in GB2312) produced bytes"
echo "ok: UTF-8 text entered as GB2312 raw characters"

# --- mouse: SGR reports at a cell give the cell's centre pixel ------------------
tmux -L "$sock" send-keys -l $'\e[<0;11;6M'
tmux -L "$sock" send-keys -l $'\e[<0;11;6m'
wait_for "CLICK L 84 88" || fail "left click at column 10, row 5"
tmux -L "$sock" send-keys -l $'\e[<2;21;8M'
tmux -L "$sock" send-keys -l $'\e[<2;21;8m'
wait_for "CLICK R 164 120" || fail "right click at column 20, row 7"
echo "ok: mouse clicks"

# A lone Esc (after the timeout that tells it from a sequence) ends the demo.
tmux -L "$sock" send-keys Escape
expect_restored 0 "a normal end"

# --- a terminal too small, then resized --------------------------------------------
start 70 20
wait_for "Please make the window larger" || fail "no message for a small terminal"
tmux -L "$sock" resize-window -x 100 -y 35
wait_for "pcdemo: keys" || fail "no picture after the resize"
echo "ok: small terminal message and resize"

# --- a polite quit (SIGTERM) and a fatal signal ----------------------------------
kill -TERM "$(demo_pid)"
expect_restored 0 "SIGTERM"
start 100 35
wait_for "pcdemo: keys" || fail "pcdemo did not show its screen"
kill -SEGV "$(demo_pid)"
expect_restored 139 "a fatal signal"

sorted=($(printf '%s\n' "${latencies[@]}" | sort -n))
n=${#sorted[@]}
echo "latency (key sent by tmux to its echo on the tmux screen, ${n} keys):" \
     "median ${sorted[$((n / 2))]} ms, max ${sorted[$((n - 1))]} ms"
echo "PASS"
