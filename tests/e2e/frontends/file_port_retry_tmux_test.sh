#!/bin/bash
# A file: printer port whose folder is missing, in the terminal: printing asks
# Retry/Abort naming the folder; once the folder is made, Retry prints the job
# into the file, whole.
# Usage: file_port_retry_tmux_test.sh HXCARD
set -u
hxcard=$(realpath "${1:?usage: file_port_retry_tmux_test.sh HXCARD}")
SOCK_PREFIX=hxcard-lptfile
. "$(dirname "$0")/../../support/tmux_lib.sh"

printf '"Alice","ACME","","","","","","","","",""\r\n"Bob","Bits","","","","","","","","",""\r\n' \
    >"$work/HXCARD.DBS"
# Prints all cards to PRINTER_FILE; `retry` when the folder is made at the
# question and Retry pressed.
print_to() {
    new_server
    tmux -L "$sock" -f /dev/null new-session -d -x 100 -y 35 \
        "cd $work && env HXPC_FRONTEND=term HXPC_LPT1=file:$1 TERM=xterm-256color \
         HXNET=$work XDG_DATA_HOME=$work/xdg $hxcard 2>$work/stderr.txt; echo EXIT=\$?; sleep 60"
    wait_for "2/2" || fail "the cards did not load"
    tmux -L "$sock" send-keys C-p
    wait_for "打印范围" || fail "Ctrl+P did not ask the range"
    tmux -L "$sock" send-keys 2
    if [ "${2:-}" = retry ]; then
        wait_for "打印机没有准备好：文件夹不存在：$work/later" ||
            fail "the question does not name the missing folder"
        grep -qF "file printer: the folder does not exist: $work/later" "$work/stderr.txt" ||
            fail "standard error does not name the folder: $(cat "$work/stderr.txt")"
        mkdir "$work/later"
        tmux -L "$sock" send-keys r
    fi
    # The job's end: the printer's file is flushed at the program's end.
    tmux -L "$sock" send-keys Escape
    wait_for "再按一下 ESC" 60000 || fail "the job did not end"
    tmux -L "$sock" send-keys Escape
    wait_for "EXIT=0" || fail "hxcard did not leave"
}
print_to "$work/later/labels.prn" retry
print_to "$work/straight.prn"
[ -s "$work/straight.prn" ] || fail "nothing was printed with the folder there"
cmp -s "$work/straight.prn" "$work/later/labels.prn" ||
    fail "the job printed after Retry is not the job printed straight away"
echo "ok"
