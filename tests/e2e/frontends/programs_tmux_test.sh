#!/bin/bash
# hxcard and hxsdkcfg in a real terminal: tmux runs them with the terminal
# front-end, send-keys types as a user does, capture-pane reads the screen.
# hxcard: the main screen, typing into the name, Ctrl+Ins onto the terminal's
# clipboard (OSC 52), text pasted by the terminal with a character GB2312
# lacks (left out and noted on the input bar), PinYin when the method is
# there, a click on "存盘退出" and the card in HXCARD.DBS. hxsdkcfg: the main
# menu, and Q quits with exit code 1.
# Prints the keystroke-to-screen latency it saw (a figure, never a condition).
# Usage: programs_tmux_test.sh HXCARD HXSDKCFG
set -u
hxcard=$(realpath "${1:?usage: programs_tmux_test.sh HXCARD HXSDKCFG}")
hxsdkcfg=$(realpath "${2:?usage: programs_tmux_test.sh HXCARD HXSDKCFG}")
SOCK_PREFIX=hxcard-term
. "$(dirname "$0")/../../support/tmux_lib.sh"

# Runs a program in $work in a fresh 100 x 35 terminal; the shell around it
# shows the exit code.
start() {
    new_server
    tmux -L "$sock" -f /dev/null new-session -d -x 100 -y 35 \
        "cd $work && env HXPC_FRONTEND=term TERM=xterm-256color HXNET=$work $1; \
         echo EXIT=\$?; sleep 60"
    # Programs may put text on the terminal's clipboard (OSC 52).
    tmux -L "$sock" set-option -g set-clipboard on
}
# A left click at a text cell (row, column from 0), as the terminal reports it.
click() {
    local r=$(($1 + 1)) c=$(($2 + 1))
    tmux -L "$sock" send-keys -l $'\e'"[<0;$c;${r}M"
    tmux -L "$sock" send-keys -l $'\e'"[<0;$c;${r}m"
}

# --- hxcard --------------------------------------------------------------------
printf '"Carol","Cogs","","","","","","","","",""\r\n' >"$work/HXCARD.DBS"
start "$hxcard"
wait_for "『天 鹤』 通 讯 录" || fail "hxcard did not show its title"
# The terminal is painted as the program draws: the rest of the screen may
# come after the title.
for label in "姓名：Carol" "公司：Cogs" "地址：" "EMAIL:" "电话：" "存盘退出" "增加纪录" "1/1"; do
    wait_for "$label" || fail "the main screen lacks \"$label\""
done
echo "ok: the main screen"

# The Latin name goes in through the ASCII method (ALT+F6).
tmux -L "$sock" send-keys M-F6
wait_for "ASCII" || fail "ALT+F6 did not switch the input bar to ASCII"

# Keys typed one at a time: each must show in the name field.
latencies=()
typed=Carol
for ch in i n e " " S m i t h; do
    typed=$typed$ch
    t0=$(now_ms)
    tmux -L "$sock" send-keys -l -- "$ch"
    wait_for "姓名：$typed" || fail "typed \"$ch\" did not reach the name field"
    latencies+=($(($(now_ms) - t0)))
done
echo "ok: typed text reaches the name field"

# Ctrl+Ins: the field onto the terminal's clipboard, as UTF-8.
tmux -L "$sock" send-keys C-IC
end=$(($(now_ms) + 30000))
until [ "$(tmux -L "$sock" show-buffer 2>/dev/null)" = "Caroline Smith" ] || [ "$(now_ms)" -ge "$end" ]; do
    sleep 0.01
done
[ "$(tmux -L "$sock" show-buffer 2>/dev/null)" = "Caroline Smith" ] ||
    fail "Ctrl+Ins put \"$(tmux -L "$sock" show-buffer 2>/dev/null)\" on the clipboard"
echo "ok: Ctrl+Ins copies the field"

# Text the terminal pastes into the company field: 中 and 镕 (a GBK
# character whose second byte is "F") go in, the emoji (not in GBK) is left
# out and the input bar says so.
tmux -L "$sock" send-keys Tab
tmux -L "$sock" set-buffer -b paste "中镕$(printf '\U0001F600')"
tmux -L "$sock" paste-buffer -b paste
wait_for "公司：Cogs中镕" || fail "pasted 中镕 did not reach the company field"
wait_for "有 1 个字符不在 GBK 中" || fail "no note about the character GBK lacks"
echo "ok: pasted text, with the note on the input bar"

# PinYin in the address field: zhong and Space give 中.
tmux -L "$sock" send-keys Tab
tmux -L "$sock" send-keys M-F5
wait_for "拼音" || fail "ALT+F5 did not switch the input bar to PinYin"
tmux -L "$sock" send-keys -l zhong
tmux -L "$sock" send-keys Space
wait_for "地址：中" || fail "zhong + Space showed nothing in the address field"
address=中
echo "ok: PinYin zhong + Space gives 中"

# A click on "存盘退出" (row 15, column 70) saves and ends.
click 15 70
wait_for "EXIT=0" || fail "存盘退出 did not end hxcard with code 0"
want=$(printf '"Caroline Smith","Cogs中镕","%s","","","","","","","",""\r\n' "$address" | iconv -f UTF-8 -t GBK)
[ "$(cat "$work/HXCARD.DBS")" = "$want" ] ||
    fail "HXCARD.DBS holds $(iconv -f GBK -t UTF-8 <"$work/HXCARD.DBS")"
echo "ok: the card saved to HXCARD.DBS"

# --- hxsdkcfg ------------------------------------------------------------------
# No HXSDK.CFG yet: it asks for the main program (found beside it) and reads
# the built-in record from it.
start "$hxsdkcfg"
wait_for "Enter main program Name:" || fail "hxsdkcfg did not ask for the main program"
tmux -L "$sock" send-keys -l "$(basename "$hxcard")"
tmux -L "$sock" send-keys Enter
wait_for "Enter your option:" || fail "no main menu"
for line in "C - Color settings" "V - Video and keyboard" "S - Save and quit" "Q - Quit without save"; do
    wait_for "$line" || fail "the menu lacks \"$line\""
done
tmux -L "$sock" send-keys q
wait_for "EXIT=1" || fail "Q did not end hxsdkcfg with code 1"
[ -e "$work/HXSDK.CFG" ] && fail "Q wrote HXSDK.CFG"
echo "ok: hxsdkcfg menu, Q quits with 1"

# What one look at the screen costs the measurement itself.
t0=$(now_ms)
for _ in 1 2 3 4 5 6 7 8 9 10; do screen >/dev/null; done
poll_cost=$((($(now_ms) - t0) / 10))
sorted=($(printf '%s\n' "${latencies[@]}" | sort -n))
n=${#sorted[@]}
echo "latency (key sent by tmux to the character on the tmux screen, ${n} keys, polling capture-pane):" \
     "median ${sorted[$((n / 2))]} ms, max ${sorted[$((n - 1))]} ms" \
     "(one capture-pane takes ${poll_cost} ms)"
echo "PASS"
