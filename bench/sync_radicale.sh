#!/usr/bin/env bash
# How long a sync through a real Radicale (the one installed) takes at scale:
# the first round of a book of CARDS cards (10,000 by default) from card
# directory A to the server, the first round of an empty card directory B from
# it, rounds with nothing changed, a round with one card edited and the round
# that takes it, each the README's one command; then the parts of a quiet
# round: hxcardctl sync alone, vdirsyncer sync alone, and the server's listing
# of the book (the PROPFIND every vdirsyncer sync makes). Radicale runs on
# 127.0.0.1 as in the end-to-end test. Not run by the tests.
#
# A's first sync is the README's one for a big book: hxcardctl sync into the
# vdir, the vdir uploaded as a new address book in one request, then the
# round, whose vdirsyncer sync finds the cards on both sides. FIRST=vdirsyncer
# makes it the plain round instead, in which vdirsyncer uploads every card one
# by one (42 minutes at 10,000 cards).
#
#   bench/sync_radicale.sh                 (BUILD=./build, CARDS=10000, RUNS=3)
#   CARDS=2000 RUNS=1 bench/sync_radicale.sh
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
hxcardctl="${BUILD:-$root/build}/bin/hxcardctl"
cards=${CARDS:-10000}
runs=${RUNS:-3}
first=${FIRST:-upload}
python=/usr/bin/python3
source "$root/tests/cli/radicale_server.sh"

work=$(mktemp -d)
clean_up_at_exit

now() { date +%s.%N; }
seconds() { "$python" -c "import sys; print('%.2f' % (float(sys.argv[2]) - float(sys.argv[1])))" "$1" "$2"; }

# One round of SIDE, the README's one command (hxcardctl sync, vdirsyncer sync,
# hxcardctl sync when vdirsyncer changed the vdir); prints its time.
round() {
  local dir=$1 t0 t1
  t0=$(now)
  "$hxcardctl" -C "$dir/cards" sync --vdirsyncer-config "$dir/vdirsyncer.conf" "$dir/vdir" \
    > "$dir/sync.out" 2> "$dir/vdirsyncer.log" || { echo "failed: $(tail -1 "$dir/vdirsyncer.log")"; return; }
  t1=$(now)
  seconds "$t0" "$t1"
}

# The parts of a quiet round of SIDE, one by one: hxcardctl sync alone,
# vdirsyncer sync alone, and the server's listing of the book (PROPFIND).
parts() {
  local dir=$1 t0 t1 t2
  t0=$(now)
  "$hxcardctl" -C "$dir/cards" sync "$dir/vdir" > "$dir/alone.out"
  t1=$(now)
  vdirsyncer --config "$dir/vdirsyncer.conf" sync > "$dir/alone.log" 2>&1
  t2=$(now)
  echo "$(seconds "$t0" "$t1") | $(seconds "$t1" "$t2") | $("$python" "$radicale_cards_py" list "$book" | cut -d' ' -f2)"
}

radicale_version=$("$python" -c 'import radicale; print(radicale.VERSION)')
vdirsyncer_version=$(vdirsyncer --version 2>/dev/null | awk '{print $NF}')
echo "Radicale $radicale_version, vdirsyncer $vdirsyncer_version, $cards cards"
echo "what | seconds"
for run in $(seq "$runs"); do
  rm -rf "$work"/*
  start_radicale "$work" "$python"
  for side in A B; do
    mkdir -p "$work/$side/cards" "$work/$side/vdir"
  done
  "$python" - "$work/A/cards/HXCARD.DBS" "$cards" <<'GEN'
import random, sys
random.seed(7)
family = "张王李赵刘陈杨黄周吴徐孙胡朱高林何郭马罗"
given = "伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚"
lines = []
for i in range(int(sys.argv[2])):
    name = random.choice(family) + random.choice(given) + random.choice(given)
    v = [name, "天鹤公司第%d部" % (i % 50), "中关村大街%d号" % i, "北京市 海淀区 100080", "中国",
         "user%d@example.com" % i, "010-6275%04d" % (i % 10000), "010-6276%04d" % (i % 10000),
         "备注 %d" % i, "", ""]
    lines.append(",".join('"%s"' % x for x in v))
open(sys.argv[1], "wb").write(("\r\n".join(lines) + "\r\n").encode("gb2312"))
GEN
  if [ "$first" = upload ]; then
    t0=$(now)
    "$hxcardctl" -C "$work/A/cards" sync "$work/A/vdir" > "$work/A/sync.out"
    t1=$(now)
    upload_book "$work/A/vdir" uploaded
    t2=$(now)
    echo "first sync of A, $cards cards: hxcardctl sync into the vdir | upload in one request | $(seconds "$t0" "$t1") | $(seconds "$t1" "$t2")"
  fi
  for side in A B; do
    vdirsyncer_for "$work/$side"
  done
  echo "first round of A, $cards cards to the server | $(round "$work/A")"
  echo "first round of B, $cards cards from the server | $(round "$work/B")"
  echo "round of A with nothing changed | $(round "$work/A")"
  echo "round of B with nothing changed | $(round "$work/B")"
  "$python" "$radicale_cards_py" dbs-edit "$work/A/cards/HXCARD.DBS" '"备注 1"' '"备注 一"' > /dev/null
  echo "round of A with one card edited | $(round "$work/A")"
  echo "round of B taking it | $(round "$work/B")"
  echo "B with nothing changed, hxcardctl sync alone | vdirsyncer sync alone | the server's PROPFIND: $(parts "$work/B")"
  stop_radicale
done
