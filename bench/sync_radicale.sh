#!/usr/bin/env bash
# How long a sync through a real Radicale takes at scale: the first sync of a
# book of CARDS cards (10,000 by default) from card directory A to the server,
# the first sync of an empty card directory B from it, and a sync of A with
# nothing changed; each split into its parts: vdirsyncer sync, hxcardctl sync,
# vdirsyncer sync. Radicale runs on 127.0.0.1 as in the end-to-end test. Not
# run by the tests.
#
#   bench/sync_radicale.sh                 (BUILD=./build, CARDS=10000, RUNS=3)
#   CARDS=2000 RUNS=1 bench/sync_radicale.sh
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
hxcardctl="${BUILD:-$root/build}/bin/hxcardctl"
cards=${CARDS:-10000}
runs=${RUNS:-3}
python=/usr/bin/python3
source "$root/tests/cli/radicale_server.sh"

work=$(mktemp -d)
clean_up_at_exit

now() { date +%s.%N; }
seconds() { "$python" -c "import sys; print('%.2f' % (float(sys.argv[2]) - float(sys.argv[1])))" "$1" "$2"; }

# One round of SIDE: vdirsyncer, hxcardctl, vdirsyncer; prints the three times.
round() {
  local dir=$1 t0 t1 t2 t3
  t0=$(now)
  vdirsyncer --config "$dir/vdirsyncer.conf" sync > "$dir/vdirsyncer.log" 2>&1
  t1=$(now)
  "$hxcardctl" -C "$dir/cards" sync "$dir/vdir" > "$dir/sync.out"
  t2=$(now)
  vdirsyncer --config "$dir/vdirsyncer.conf" sync >> "$dir/vdirsyncer.log" 2>&1
  t3=$(now)
  echo "$(seconds "$t0" "$t1") $(seconds "$t1" "$t2") $(seconds "$t2" "$t3") $(seconds "$t0" "$t3")"
}

echo "what | vdirsyncer before | hxcardctl sync | vdirsyncer after | whole round (s)"
for run in $(seq "$runs"); do
  rm -rf "$work"/*
  start_radicale "$work" "$python"
  for side in A B; do
    mkdir -p "$work/$side/cards"
    vdirsyncer_for "$work/$side"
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
  echo "first sync of A, $cards cards to the server | $(round "$work/A" | sed 's/ / | /g')"
  echo "first sync of B, $cards cards from the server | $(round "$work/B" | sed 's/ / | /g')"
  echo "A with nothing changed | $(round "$work/A" | sed 's/ / | /g')"
  echo "B with nothing changed | $(round "$work/B" | sed 's/ / | /g')"
  stop_radicale
done
