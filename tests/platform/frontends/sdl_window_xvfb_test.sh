#!/bin/bash
# Where the SDL window goes on a desktop of a given size, on a virtual X server:
# at the default scale it fits the desktop's usable area (less its panels, set
# here as the root window's _NET_WORKAREA) with its decorations, and it is
# centred there; when the window manager reports the decorations
# (_NET_FRAME_EXTENTS, set here as a window manager would), the window is
# placed again with them. Without a window manager the window stands where its
# frame would. Then two tones on a machine without a sound device: the tone
# log has both, and standard error has one line about the sound and nothing
# from the sound libraries.
# Usage: sdl_window_xvfb_test.sh PCDEMO WxH WORKAREA|- WxH+X+Y FRAME_EXTENTS WxH+X+Y
set -u
pcdemo=$(realpath "${1:?usage: sdl_window_xvfb_test.sh PCDEMO SCREEN WORKAREA WANT FRAME WANT}")
XVFB_SCREEN="${2:?desktop size}x24"
workarea=${3:?work area or -}
want=${4:?geometry wanted}
frame=${5:?frame extents}
want_framed=${6:?geometry wanted with the frame}
PROGRAM_NAME=pcdemo
. "$(dirname "$0")/../../support/xvfb_lib.sh"
command -v xprop >/dev/null || { echo "SKIP: xprop is not installed (apt-get install x11-utils)"; exit 77; }

[ "$workarea" = - ] || xprop -root -f _NET_WORKAREA 32cccc -set _NET_WORKAREA "$workarea"
cd "$work" || fail "no work directory"
# An ALSA device that is nowhere: the sound cannot open on any machine.
HXPC_FRONTEND=sdl HXPC_SOUND="$work/tones.log" SDL_AUDIODRIVER=alsa AUDIODEV=hx-no-such-device \
    "$pcdemo" >"$work/out.txt" 2>"$work/err.txt" &
program_pid=$!
win=$(timeout 20 xdotool search --sync --name pcdemo | head -1)
[ -n "$win" ] || fail "no pcdemo window"

geometry() {
    xdotool getwindowgeometry "$win" |
        awk '/Position/ {split($2, p, ",")} /Geometry/ {g = $2} END {print g "+" p[1] "+" p[2]}'
}
# Waits until the window stands as wanted; false after 10 s.
wait_geometry() {
    local end=$(($(now_ms) + 10000))
    while [ "$(geometry)" != "$1" ]; do
        [ "$(now_ms)" -ge "$end" ] && return 1
        sleep 0.02
    done
}
wait_geometry "$want" || fail "window at $(geometry), not $want on $XVFB_SCREEN (work area $workarea)"
echo "ok: $want on $XVFB_SCREEN (work area $workarea)"
xprop -id "$win" -f _NET_FRAME_EXTENTS 32cccc -set _NET_FRAME_EXTENTS "$frame"
wait_geometry "$want_framed" || fail "window at $(geometry), not $want_framed with frame $frame"
echo "ok: $want_framed with the frame $frame"

[ -s "$work/err.txt" ] && fail "standard error before any tone"
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key b
sleep 0.5
xdotool key b
for _ in $(seq 250); do [ "$(grep -c '^1000 [0-9]*$' "$work/tones.log" 2>/dev/null)" = 2 ] && break; sleep 0.02; done
xdotool key q
wait "$program_pid"
code=$?
program_pid=
[ "$code" = 0 ] || fail "exit code $code"
[ "$(grep -c '^1000 [0-9]*$' "$work/tones.log")" = 2 ] || fail "the tone log lacks the two tones: $(cat "$work/tones.log")"
[ "$(wc -l <"$work/err.txt")" = 1 ] && grep -q '^sound: no audio output' "$work/err.txt" ||
    fail "standard error is not the one line about the sound"
echo "ok: $(cat "$work/err.txt")"
echo "PASS"
