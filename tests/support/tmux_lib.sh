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
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# True once process PID is gone (or only a zombie is left of it); false after
# MS milliseconds (default 30 s).
gone() {
    local end=$(($(now_ms) + ${2:-30000})) state
    for (( ; ; )); do
        state=$(ps -o stat= -p "$1" 2>/dev/null)
        case "$state" in "" | Z*) return 0 ;; esac
        [ "$(now_ms)" -ge "$end" ] && return 1
        sleep 0.01
    done
}
# At the end, the programs still running in the test's terminals (the
# children of the panes' shells) are asked to end (SIGTERM, killed if they do
# not) and waited for before the server goes: a program ending on a hang-up
# may still save into $work while it is removed, and the hang-up's SIGCONT can
# hold a sanitizer build's leak check at exit for ever, spinning.
cleanup() {
    local pane pid pids=()
    for pane in $(tmux -L "$sock" list-panes -a -F '#{pane_pid}' 2>/dev/null); do
        pids+=($(pgrep -P "$pane"))
    done
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do gone "$pid" || kill -KILL "$pid" 2>/dev/null; done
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
# Waits until the screen shows the text (fixed string); false after MS
# milliseconds (default 30 s: the deadline is for a program that never shows
# it, and a loaded machine can take seconds).
wait_for() {
    local end=$(($(now_ms) + ${2:-30000}))
    until screen | grep -qF -- "$1"; do
        [ "$(now_ms)" -ge "$end" ] && return 1
        sleep 0.003
    done
}
# Ends the test's tmux server and waits until it is gone, so that a new
# session does not ask the dying one.
new_server() {
    tmux -L "$sock" kill-server 2>/dev/null
    local end=$(($(now_ms) + 30000))
    while tmux -L "$sock" has-session 2>/dev/null && [ "$(now_ms)" -lt "$end" ]; do sleep 0.01; done
}
