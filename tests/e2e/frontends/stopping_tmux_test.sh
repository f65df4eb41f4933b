#!/bin/bash
# hxsdkcfg can always be stopped, and stopping it writes nothing (as Q): SIGTERM
# and SIGHUP at a line prompt, Ctrl-C at the menu and at a number prompt, and
# the terminal closed under it, also when no SIGHUP reaches it (a program in a
# session of its own). Each time the program must be gone soon after, not
# waiting or spinning, and HXSDK.CFG as it was.
# Usage: stopping_tmux_test.sh HXSDKCFG
set -u
hxsdkcfg=$(realpath "${1:?usage: stopping_tmux_test.sh HXSDKCFG}")
SOCK_PREFIX=hxsdkcfg-stop
. "$(dirname "$0")/../../support/tmux_lib.sh"

# A settings file: a header line, then the record as hxcard carries it.
hxcard=$(dirname "$hxsdkcfg")/hxcard
python3 - "$hxcard" "$work/HXSDK.CFG" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
at = data.find(b'OPT\x00')
open(sys.argv[2], 'wb').write(b'HX'.ljust(62) + b'\r\n' + data[at:at + 944])
PY
before=$(md5sum <"$work/HXSDK.CFG")

# Starts hxsdkcfg (through the words in $1, if any: settings for env, a
# wrapper) in a fresh terminal; its process id goes to $work/pid.
start() {
    new_server
    rm -f "$work/pid"
    tmux -L "$sock" -f /dev/null new-session -d -x 100 -y 35 \
        "cd $work && env HXPC_FRONTEND=term TERM=xterm-256color HXNET=$work $1 sh -c 'echo \$\$ >pid; exec $hxsdkcfg'; \
         echo EXIT=\$?; sleep 60"
    local end=$(($(now_ms) + 30000))
    until [ -s "$work/pid" ] || [ "$(now_ms)" -ge "$end" ]; do sleep 0.01; done
    [ -s "$work/pid" ] || fail "hxsdkcfg did not start"
    wait_for "Enter your option:" || fail "no main menu"
}
check_nothing_written() {
    [ "$(md5sum <"$work/HXSDK.CFG")" = "$before" ] || fail "$1 changed HXSDK.CFG"
}

# The input-method line of the general options is read as a whole line.
line_prompt() {
    tmux -L "$sock" send-keys G
    wait_for "Enter Default Input Method" || fail "no input-method question"
}

start ""
line_prompt
kill -TERM "$(cat "$work/pid")"
wait_for "EXIT=1" || fail "SIGTERM at a line prompt did not end hxsdkcfg with 1"
check_nothing_written SIGTERM
echo "ok: SIGTERM at a line prompt"

start ""
line_prompt
kill -HUP "$(cat "$work/pid")"
wait_for "EXIT=1" || fail "SIGHUP at a line prompt did not end hxsdkcfg with 1"
check_nothing_written SIGHUP
echo "ok: SIGHUP at a line prompt"

start ""
tmux -L "$sock" send-keys C-c
wait_for "EXIT=1" || fail "Ctrl-C at the menu did not end hxsdkcfg with 1"
check_nothing_written Ctrl-C
echo "ok: Ctrl-C at the menu"

start ""
tmux -L "$sock" send-keys P
wait_for "Printer port" || fail "no printer question"
tmux -L "$sock" send-keys C-c
wait_for "EXIT=1" || fail "Ctrl-C at a number prompt did not end hxsdkcfg with 1"
check_nothing_written Ctrl-C
echo "ok: Ctrl-C at a number prompt"

# The hang-up brings a SIGCONT after the SIGHUP. In a sanitizer build the leak
# check at exit stops the program with SIGSTOP to look at it; the SIGCONT can
# take that stop away, and the check then waits for ever, spinning. With no
# terminal left, the leak check's report and exit code cannot be seen here
# anyway: it is off for these two (the other cases keep it).
no_leak_check="ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
for wrapper in "" "setsid"; do
    start "$no_leak_check $wrapper"
    line_prompt
    pid=$(cat "$work/pid")
    tmux -L "$sock" kill-server
    gone "$pid" || { ps -o pid,stat,pcpu,cmd -p "$pid"; kill -KILL "$pid"; fail "hxsdkcfg ${wrapper:+($wrapper) }went on after its terminal closed"; }
    check_nothing_written "closing the terminal"
    echo "ok: the terminal closed ${wrapper:+($wrapper)}"
done
echo "PASS"
