#!/bin/bash
# Labels of 10,000 cards to a pdf: port in the terminal, on the real clock:
# the PDF is drawn while the program goes on (the message line shows how far
# it is, PgUp still turns the cards), Escape stops it and no PDF is left; a
# second job left alone ends with "打印结束。" and its PDF.
# Usage: print_tmux_test.sh HXCARD
set -u
hxcard=$(realpath "${1:?usage: print_tmux_test.sh HXCARD}")
SOCK_PREFIX=hxcard-print
. "$(dirname "$0")/../../support/tmux_lib.sh"

mkdir -p "$work/out"
seq 10000 | awk '{ printf "\"Name%05d\",\"Firm\",\"%d Main St\",\"Town\",\"Land\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n", $1, $1 }' \
    >"$work/HXCARD.DBS"

start() {
    new_server
    tmux -L "$sock" -f /dev/null new-session -d -x 100 -y 35 \
        "cd $work && env HXPC_FRONTEND=term HXPC_LPT1=pdf:$work/out HXPC_PAPER=a4 TERM=xterm-256color \
         HXNET=$work XDG_DATA_HOME=$work/xdg $hxcard; echo EXIT=\$?; sleep 60"
    wait_for "『天 鹤』 通 讯 录" || fail "hxcard did not show its title"
    wait_for "10000/10000" || fail "the cards did not load"
}
pdfs() { find "$work/out" -name '*.pdf' | wc -l; }

# --- stopped --------------------------------------------------------------------
start
tmux -L "$sock" send-keys C-p
wait_for "打印范围" || fail "Ctrl+P did not ask the range"
tmux -L "$sock" send-keys 1
wait_for "正在生成标签 PDF" 60000 || fail "no progress of the PDF on the message line"
tmux -L "$sock" send-keys PageUp
wait_for "9999/10000" || fail "PgUp was not taken while the PDF was drawn"
tmux -L "$sock" send-keys Escape
wait_for "打印已中断" || fail "Escape did not stop the PDF"
sleep 0.5
[ "$(pdfs)" -eq 0 ] || fail "a stopped job left a PDF: $(ls "$work/out")"
leave() {
    tmux -L "$sock" send-keys Escape
    wait_for "再按一下 ESC" || fail "Escape did not ask to leave"
    tmux -L "$sock" send-keys Escape
    wait_for "EXIT=0" || fail "hxcard did not leave"
}
leave

# --- to its end -----------------------------------------------------------------
start
tmux -L "$sock" send-keys C-p
wait_for "打印范围" || fail "Ctrl+P did not ask the range"
tmux -L "$sock" send-keys 1
wait_for "打印结束。" 100000 || fail "the PDF job did not end"
[ "$(pdfs)" -eq 1 ] || fail "no PDF: $(ls "$work/out")"
leave
echo "ok"
