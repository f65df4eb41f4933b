#!/bin/bash
# The SDL window front-end on a virtual X server: pcdemo (which echoes every
# keyboard word as "KEY wwww") gets real X key and mouse events from xdotool.
# Checks the words, the mouse at scale 2, Ctrl+Break, that the Ctrl+F5
# screenshot equals the headless snapshot of the same screen, and the polite
# quit on SIGTERM. Prints the keystroke-to-window latency it saw (a figure,
# never a condition) and the idle CPU.
# Usage: sdl_xvfb_test.sh PCDEMO
set -u
pcdemo=$(realpath "${1:?usage: sdl_xvfb_test.sh PCDEMO}")
PROGRAM_NAME=pcdemo
. "$(dirname "$0")/../../support/xvfb_lib.sh"
xdotool mousemove 0 0  # the pointer away from where the window will be

cd "$work" || fail "no work directory"
HXPC_FRONTEND=sdl HXPC_SCALE=2 SDL_AUDIODRIVER=dummy HXPC_SCREEN="$work/screen.txt" \
    "$pcdemo" >"$work/out.txt" 2>"$work/err.txt" &
program_pid=$!
win=$(timeout 20 xdotool search --sync --name pcdemo | head -1)
[ -n "$win" ] || fail "no pcdemo window"
xdotool windowfocus --sync "$win" 2>/dev/null
read -r width height < <(xdotool getwindowgeometry "$win" | awk '/Geometry/ {split($2, a, "x"); print a[1], a[2]}')
[ "$width" = 1280 ] && [ "$height" = 960 ] || fail "window is ${width}x${height}, not 640x480 at scale 2"

shot() { xwd -id "$win" -silent 2>/dev/null | md5sum; }
# Waits until the window's picture differs from the one given; false after 30 s.
wait_change() {
    local end=$(($(now_ms) + 30000))
    while [ "$(shot)" = "$1" ]; do
        [ "$(now_ms)" -ge "$end" ] && return 1
        sleep 0.002
    done
}
# Wait for the first picture.
for _ in $(seq 500); do
    [ "$(xwd -id "$win" -silent 2>/dev/null | md5sum)" != "$(head -c 0 /dev/null | md5sum)" ] && break
    sleep 0.02
done
sleep 0.5

# X key names, and the word the BIOS must give for each (checked at the end).
keys=("a 1E61" "A 1E41" "F1 3B00" "F12 8600" "Up 48E0" "ctrl+x 2D18" "alt+x 2D00"
      "shift+F5 5800" "alt+F12 8C00" "ctrl+Left 73E0" "Home 47E0" "KP_Enter E00D"
      "KP_Divide E02F" "alt+1 7800" "BackSpace 0E08" "Return 1C0D" "Escape_alt 0")
latencies=()
expected=()
for entry in "${keys[@]}"; do
    key=${entry% *}
    [ "$key" = Escape_alt ] && continue
    expected+=("KEY ${entry#* }")
    before=$(shot)
    t0=$(now_ms)
    xdotool key "$key"
    wait_change "$before" || fail "$key changed nothing on the screen"
    latencies+=($(($(now_ms) - t0)))
done

# Ctrl+F5: the picture as PNG in the current directory, nothing typed.
xdotool key ctrl+F5
end=$(($(now_ms) + 30000))
until ls "$work"/screen-*.png >/dev/null 2>&1 || [ "$(now_ms)" -ge "$end" ]; do sleep 0.02; done
png=$(ls "$work"/screen-*.png 2>/dev/null | head -1)
[ -n "$png" ] || fail "Ctrl+F5 wrote no screenshot"

# The keypad with NumLock on and off, Ctrl+Break, the mouse; a key or click
# shows a line once the program took it, which is waited for.
# EVENT...: xdotool EVENT..., then the wait for the picture to change.
taken() {
    local before
    before=$(shot)
    xdotool "$@"
    wait_change "$before" || fail "xdotool $* changed nothing on the screen"
}
taken key KP_8 && expected+=("KEY 4838")
taken key ctrl+Pause && expected+=("BREAK")
taken mousemove --window "$win" 168 176 click 1 && expected+=("CLICK L 84 88")
taken mousemove --window "$win" 328 240 click 3 && expected+=("CLICK R 164 120")
xdotool mousemove --window "$win" 400 400 mousedown 1 mousedown 3
sleep 0.3
xdotool mouseup 1 mouseup 3  # "BOTH", checked below
sleep 0.5

# Idle CPU over 5 s (ticks of 10 ms).
t_a=$(awk '{print $14 + $15}' "/proc/$program_pid/stat")
sleep 5
t_b=$(awk '{print $14 + $15}' "/proc/$program_pid/stat")

# SIGTERM: a polite quit ("CLOSE"), exit code 0, the screen text written.
kill -TERM "$program_pid"
wait "$program_pid"
code=$?
program_pid=
[ "$code" = 0 ] || fail "exit code $code after SIGTERM"
expected+=("CLOSE")
for line in "${expected[@]}"; do
    grep -qxF -- "$line" "$work/screen.txt" || { cat "$work/screen.txt"; fail "screen lacks \"$line\""; }
done
grep -q "^BOTH " "$work/screen.txt" || fail "both buttons together gave no BOTH"
grep -q "KEY 3F00\|KEY 6200" "$work/screen.txt" && fail "Ctrl+F5 reached the program"
echo "ok: ${#expected[@]} keys and mouse events reached the program"

# The same keys in the headless front-end: its snapshot must be the screenshot.
cat >"$work/script" <<'EOF'
type aA
key F1 F12 Up Ctrl+x Alt+x Shift+F5 Alt+F12 Ctrl+Left Home KpEnter KpSlash Alt+1 Backspace Enter
snapshot headless
key q
EOF
HXPC_FRONTEND=headless HXPC_SCRIPT="$work/script" HXPC_OUT="$work" "$pcdemo" >/dev/null 2>&1
cmp -s "$png" "$work/headless.png" || fail "the window's screenshot differs from the headless snapshot"
echo "ok: Ctrl+F5 screenshot equals the headless snapshot"

sorted=($(printf '%s\n' "${latencies[@]}" | sort -n))
n=${#sorted[@]}
echo "latency (xdotool key to a changed window picture, ${n} keys, polling xwd):" \
     "median ${sorted[$((n / 2))]} ms, max ${sorted[$((n - 1))]} ms"
echo "idle CPU: $((t_b - t_a)) ticks of 10 ms in 5 s ($(((t_b - t_a) * 2)) per mille of a core)"
echo "PASS"
