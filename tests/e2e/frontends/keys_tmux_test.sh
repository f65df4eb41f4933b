#!/bin/bash
# A new user in the terminal, keys counted: a card with a name and an e-mail
# is added with F4, the name typed whole in PinYin, Tabs to EMAIL and F10;
# the card is found again with F6, its initials and Enter. Each task must
# take at most 12 keys besides the text typed (the figures are printed).
# Usage: keys_tmux_test.sh HXCARD
set -u
hxcard=$(realpath "${1:?usage: keys_tmux_test.sh HXCARD}")
SOCK_PREFIX=hxcard-keys
. "$(dirname "$0")/../../support/tmux_lib.sh"

start() {
    new_server
    tmux -L "$sock" -f /dev/null new-session -d -x 100 -y 35 \
        "cd $work && env HXPC_FRONTEND=term TERM=xterm-256color HXNET=$work XDG_DATA_HOME=$work/xdg $hxcard; \
         echo EXIT=\$?; sleep 60"
    wait_for "『天 鹤』 通 讯 录" || fail "hxcard did not show its title"
}
keys=0
key() { tmux -L "$sock" send-keys "$@"; keys=$((keys + $#)); }
text() { tmux -L "$sock" send-keys -l -- "$1"; }

printf '"Carol","Cogs","","","","","","","","",""\r\n' >"$work/HXCARD.DBS"

# --- adding -------------------------------------------------------------------
start
key F4
wait_for "2/2" || fail "F4 did not add a card"
text zhangsan
wait_for "张三" || fail "zhangsan did not offer 张三"
key Space
wait_for "姓名：张三" || fail "Space did not put 张三 into the name field"
key Tab Tab Tab Tab Tab M-F6
wait_for "ASCII" || fail "ALT+F6 did not switch to ASCII"
text zs@example.com
wait_for "EMAIL:zs@example.com" || fail "the e-mail did not reach its field"
key F10
wait_for "EXIT=0" || fail "F10 did not save and leave"
iconv -f GB2312 -t UTF-8 "$work/HXCARD.DBS" | grep -qF '"张三","","","","","zs@example.com"' ||
    fail "HXCARD.DBS lacks the new card: $(iconv -f GB2312 -t UTF-8 "$work/HXCARD.DBS")"
echo "adding a card with a name and an e-mail: $keys keys besides the text"
[ "$keys" -le 12 ] || fail "adding took $keys keys"
add_keys=$keys

# --- finding ------------------------------------------------------------------
start
# The load shows the last card (张三); the search starts from the first.
tmux -L "$sock" send-keys C-Home
wait_for "姓名：Carol" || fail "Ctrl+Home did not show Carol"
keys=0
key F6
wait_for "快速查找" || fail "F6 did not open the quick find"
text zs
key Enter
wait_for "姓名：张三" || fail "the quick find did not show 张三"
echo "finding it again: $keys keys besides the text"
[ "$keys" -le 12 ] || fail "finding took $keys keys"
echo "ok: adding $add_keys keys, finding $keys keys"
