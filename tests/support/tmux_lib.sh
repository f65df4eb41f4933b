# Shared by the tests that drive a program in tmux: the check for tmux, a work
# directory and tmux server of the test's own (both removed at the end), and
# helpers to read the screen and wait for text. Source it after setting
# SOCK_PREFIX; it sets $work and $sock.
if ! command -v tmux >/dev/null; then
    echo "SKIP: tmux is not installed (apt-get install tmux)"
    exit 77
fi
work=$(mktemp -d)
sock=${SOCK_PREFIX:-hx-tmux}-$$
cleanup() {
    tmux -L "$sock" kill-server 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

screen() { tmux -L "$sock" capture-pane -p 2>/dev/null; }
fail() {
    echo "FAIL: $*"
    echo "--- the terminal shows:"
    screen
    exit 1
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Waits until the screen shows the text (fixed string); false after 10 s.
wait_for() {
    local end=$(($(now_ms) + ${2:-10000}))
    until screen | grep -qF -- "$1"; do
        [ "$(now_ms)" -ge "$end" ] && return 1
        sleep 0.003
    done
}
# Ends the test's tmux server and waits until it is gone, so that a new
# session does not ask the dying one.
new_server() {
    tmux -L "$sock" kill-server 2>/dev/null
    for _ in $(seq 200); do tmux -L "$sock" has-session 2>/dev/null || break; sleep 0.01; done
}
