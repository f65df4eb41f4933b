#!/bin/bash
# The X display goes away under hxcard's window (the X server ends, as at a
# logout or when an ssh -X connection drops) while a name is half typed: the
# program ends as on a hang-up: the form is stored, the cards saved, exit 0.
# Usage: display_lost_xvfb_test.sh HXCARD
set -u
hxcard=$(realpath "${1:?usage: display_lost_xvfb_test.sh HXCARD}")
PROGRAM_NAME=hxcard
. "$(dirname "$0")/../../support/xvfb_lib.sh"

printf '"Carol","Cogs","","","","","","","","",""\r\n' >"$work/HXCARD.DBS"
cd "$work" || fail "no work directory"
HXNET="$work" HXPC_FRONTEND=sdl SDL_AUDIODRIVER=dummy "$hxcard" >"$work/out.txt" 2>"$work/err.txt" &
program_pid=$!
win=$(timeout 20 xdotool search --sync --name '^hxcard$' | head -1)
[ -n "$win" ] || fail "no hxcard window"
xdotool windowfocus --sync "$win" 2>/dev/null
shot() { xwd -id "$win" -silent 2>/dev/null | md5sum; }
# Each key must have reached the program (its picture changed) before the next.
for key in alt+F6 i n e; do
    before=$(shot)
    xdotool key "$key"
    for _ in $(seq 500); do [ "$(shot)" != "$before" ] && break; sleep 0.01; done
    [ "$(shot)" != "$before" ] || fail "$key changed nothing in the window"
done

kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null
xvfb_pid=
program_ended "when its display went away"
[ "$code" = 0 ] || fail "exit code $code when the display went away"
grep -q "connection to the X display is lost" "$work/err.txt" || fail "no word of the lost display"
want=$(printf '"Caroline","Cogs","","","","","","","","",""\r\n')
[ "$(cat "$work/HXCARD.DBS")" = "$want" ] || fail "HXCARD.DBS holds: $(cat "$work/HXCARD.DBS")"
echo "PASS"
