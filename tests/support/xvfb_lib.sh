# Shared by the tests that drive a program's SDL window on a virtual X server:
# the check for Xvfb, xdotool and xwd, a work directory, a display of the
# test's own (Xvfb picks a free number and tells it on a descriptor), and the
# clean-up of the program and the server. Source it after setting PROGRAM_NAME
# (for messages), and XVFB_SCREEN for a desktop other than 1280x1024x24; the
# test sets $program_pid once it has started the program. Sets $work and
# DISPLAY. The server keeps what clients set on it (-noreset), such as the
# desktop's work area, after they disconnect.
for tool in Xvfb xdotool xwd; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (apt-get install xvfb xdotool x11-apps)"
        exit 77
    fi
done
work=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
    [ -n "$program_pid" ] && kill -KILL "$program_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    [ -f "$work/err.txt" ] && { echo "--- ${PROGRAM_NAME:-the program} said:"; cat "$work/err.txt"; }
    exit 1
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Waits up to 10 s for the program to end (else fails: it "did not end"
# WHEN); its exit code in $code.
program_ended() {
    for _ in $(seq 500); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.02; done
    kill -0 "$program_pid" 2>/dev/null && fail "${PROGRAM_NAME:-the program} did not end $1"
    wait "$program_pid"
    code=$?
    program_pid=
}

Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset \
    3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.02; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"
# Leaks reported at exit belong to the X and sound libraries SDL loads.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
