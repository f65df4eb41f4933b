#!/bin/bash
# hxcard in the SDL window on a virtual X server, driven by xdotool: the
# window's picture matches the headless snapshot of the same screen (scaled),
# real X keys reach the name field, a real click presses "增加纪录" and
# another "存盘退出", and the cards are in HXCARD.DBS. Prints the
# keystroke-to-window latency and the idle CPU it saw (figures, never
# conditions).
# Usage: hxcard_xvfb_test.sh HXCARD WINDOW_PICTURE_DIFF
set -u
hxcard=$(realpath "${1:?usage: hxcard_xvfb_test.sh HXCARD WINDOW_PICTURE_DIFF}")
diff_tool=$(realpath "${2:?usage: hxcard_xvfb_test.sh HXCARD WINDOW_PICTURE_DIFF}")
PROGRAM_NAME=hxcard
. "$(dirname "$0")/../../support/xvfb_lib.sh"
xdotool mousemove 1279 1023  # the pointer away from where the window will be

cards='"Carol","Cogs","","","","","","","","",""\r\n'
mkdir -p "$work/win" "$work/headless"
printf "$cards" >"$work/win/HXCARD.DBS"
printf "$cards" >"$work/headless/HXCARD.DBS"

# The headless pictures of the first screen and of the new card the click on
# "增加纪录" gives after the name was typed, to compare the window with.
printf 'snapshot first\nkey Alt+F6\ntype ine\nclick left 7 70\nsnapshot added\nclose\n' \
    >"$work/headless/script"
(cd "$work/headless" && HXNET="$work/headless" HXPC_FRONTEND=headless HXPC_SCRIPT=script \
    HXPC_OUT="$work/headless" "$hxcard" >/dev/null 2>&1)
[ -s "$work/headless/first.png" ] && [ -s "$work/headless/added.png" ] ||
    fail "the headless run wrote no snapshot"

cd "$work/win" || fail "no work directory"
HXNET="$work/win" HXPC_FRONTEND=sdl HXPC_SCALE=2 SDL_AUDIODRIVER=dummy \
    "$hxcard" >"$work/out.txt" 2>"$work/err.txt" &
program_pid=$!
win=$(timeout 20 xdotool search --sync --name '^hxcard$' | head -1)
[ -n "$win" ] || fail "no hxcard window"
# The window in the corner once it has its size and has been centred (at 0,32
# on this desktop), so that the pointer positions below are its own pixels.
for _ in $(seq 250); do
    [ "$(xdotool getwindowgeometry "$win" | awk '/Position|Geometry/ {printf "%s ", $2}')" = \
        "0,32 1280x960 " ] && break
    sleep 0.02
done
xdotool windowmove --sync "$win" 0 0 2>/dev/null
# The pointer through the window's last pixel and out again: the driver's
# pointer stays at the picture's corner, where only its tip shows.
xdotool mousemove 1279 959 sleep 0.1 mousemove 1279 1023
xdotool windowfocus --sync "$win" 2>/dev/null
read -r width height < <(xdotool getwindowgeometry "$win" | awk '/Geometry/ {split($2, a, "x"); print a[1], a[2]}')
[ "$width" = 1280 ] && [ "$height" = 960 ] || fail "window is ${width}x${height}, not 640x480 at scale 2"

shot() { xwd -id "$win" -silent 2>/dev/null | md5sum; }
# Waits until the window's picture differs from the one given; false after 10 s.
wait_change() {
    local end=$(($(now_ms) + 10000))
    while [ "$(shot)" = "$1" ]; do
        [ "$(now_ms)" -ge "$end" ] && return 1
        sleep 0.002
    done
}
# Waits until the window shows the headless picture $1: only the text cursor
# (blinking, so it may stand in the other phase: 8x2 pixels, 64 at scale 2)
# and the tip of the mouse pointer, which the driver keeps at the picture's
# corner nearest the X pointer, may differ. False after 30 s; $out tells the
# last comparison.
shows() {
    local end=$(($(now_ms) + 30000)) differing
    for (( ; ; )); do
        xwd -id "$win" -silent >"$work/window.xwd" 2>/dev/null
        if out=$("$diff_tool" "$work/window.xwd" "$1" 2>&1); then
            differing=$(echo "$out" | awk '{print $3}')
            [ "$differing" -le 100 ] && return 0
        fi
        [ "$(now_ms)" -ge "$end" ] && return 1
        sleep 0.05
    done
}
shows "$work/headless/first.png" || fail "the window does not show the headless picture (${out:-no picture})"
echo "ok: the window shows the headless snapshot at scale 2 ($out)"

# The Latin name goes in through the ASCII method (ALT+F6).
before=$(shot)
xdotool key alt+F6
wait_change "$before" || fail "ALT+F6 changed nothing in the window"

# Real X keys into the name field; each must change the picture.
latencies=()
for key in i n e; do
    before=$(shot)
    t0=$(now_ms)
    xdotool key "$key"
    wait_change "$before" || fail "$key changed nothing in the window"
    latencies+=($(($(now_ms) - t0)))
done

# Real clicks: "增加纪录" (row 7, column 70) gives a new card, a name is
# typed, "存盘退出" (row 15) saves and ends. A cell's centre at scale 2; the
# VGA screen has 25 rows of 19 pixels.
cell() { echo $((($2 * 8 + 4) * 2)) $((($1 * 19 + 9) * 2)); }
# Clicks of one button less than 7 ticks apart would be a double click.
# The second click waits until the first was taken (the new card is shown,
# the pointer out of the window again), then as long as a double click lasts.
xdotool mousemove --window "$win" $(cell 7 70) click 1
xdotool mousemove 1279 1023
shows "$work/headless/added.png" || fail "the click on 增加纪录 gave no new card (${out:-no picture})"
sleep 0.5
xdotool mousemove --window "$win" $(cell 3 20) click 1
sleep 0.5
xdotool type --delay 20 Dave
sleep 0.3
idle_a=$(awk '{print $14 + $15}' "/proc/$program_pid/stat")
sleep 3
idle_b=$(awk '{print $14 + $15}' "/proc/$program_pid/stat")
xdotool mousemove --window "$win" $(cell 15 70) click 1
program_ended "after the click on 存盘退出"
[ "$code" = 0 ] || fail "exit code $code after 存盘退出"
want=$(printf '"Caroline","Cogs","","","","","","","","",""\r\n"Dave","","","","","","","","","",""\r\n')
[ "$(cat "$work/win/HXCARD.DBS")" = "$want" ] ||
    fail "HXCARD.DBS holds: $(cat "$work/win/HXCARD.DBS")"
echo "ok: X keys and clicks: the cards saved to HXCARD.DBS"

# What one look at the window costs the measurement itself.
t0=$(now_ms)
for _ in 1 2 3 4 5; do xwd -root -silent >/dev/null 2>&1; done
poll_cost=$((($(now_ms) - t0) / 5))
sorted=($(printf '%s\n' "${latencies[@]}" | sort -n))
n=${#sorted[@]}
echo "latency (xdotool key to a changed window picture, ${n} keys, polling xwd):" \
     "median ${sorted[$((n / 2))]} ms, max ${sorted[$((n - 1))]} ms (one xwd of the screen takes ${poll_cost} ms)"
echo "idle CPU: $((idle_b - idle_a)) ticks of 10 ms in 3 s"
echo "PASS"
