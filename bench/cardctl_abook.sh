#!/usr/bin/env bash
# hxcardctl export and import of a large book beside abook's --convert on the
# same cards: the time (median of RUNS) and peak memory (/usr/bin/time -v) of
#   hxcardctl export          HXCARD.DBS -> vCard
#   abook --convert           abook's file -> vCard
#   hxcardctl import          vCard -> HXCARD.DBS (into an empty directory)
#   abook --convert           vCard -> abook's file
# Not run by the tests.
#
#   bench/cardctl_abook.sh            1,000,000 cards, 3 runs each
#   CARDS=100000 RUNS=5 bench/cardctl_abook.sh
#
# Settings: CARDS, RUNS, BUILD (./build), WORK (a temporary directory, removed
# at the end, when unset).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cards=${CARDS:-1000000}
runs=${RUNS:-3}
build=${BUILD:-$here/build}
ctl=$build/bin/hxcardctl
for p in "$ctl" /usr/bin/time abook python3; do
  command -v "$p" >/dev/null || { echo "cardctl_abook.sh: $p is missing" >&2; exit 1; }
done
work=${WORK:-$(mktemp -d /tmp/cardctl-abook-XXXXXX)}
[ -n "${WORK:-}" ] || trap 'rm -rf "$work"' EXIT
mkdir -p "$work/book"

# The book as hxcard saves it (name order), with the fields bench_cardctl fills.
python3 - "$work/book/HXCARD.DBS" "$cards" <<'PY'
import random, sys
random.seed(1)
def ch(n): return bytes(b for _ in range(n) for b in (0xB0 + random.randrange(39), 0xA1 + random.randrange(94)))
def dg(n): return ''.join(random.choice('0123456789') for _ in range(n)).encode()
def lt(n): return ''.join(random.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(n)).encode()
rows = []
for i in range(int(sys.argv[2])):
    v = [ch(2 + random.randrange(2)), ch(4 + random.randrange(4)), ch(6) + dg(2), ch(3) + b' ' + dg(6), ch(2),
         lt(8) + b'@example.com', dg(11), dg(11), ch(8), ch(4), b'']
    rows.append(v)
rows.sort(key=lambda v: v[0])
with open(sys.argv[1], 'wb') as f:
    for v in rows: f.write(b','.join(b'"' + x + b'"' for x in v) + b'\r\n')
PY
dbs_bytes=$(stat -c %s "$work/book/HXCARD.DBS")
"$ctl" -C "$work/book" export -o "$work/book.vcf"
abook --convert --informat vcard --infile "$work/book.vcf" --outformat abook --outfile "$work/book.abook"

# One timed run: "seconds peak-KiB".
measure() {
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  cat "$work/time"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

declare -A seconds memory
run() {
  local name=$1; shift
  local times=() mems=()
  for ((r = 0; r < runs; r++)); do
    rm -rf "$work/into" "$work/out.vcf" "$work/abook.vcf" "$work/into.abook" && mkdir "$work/into"
    read -r s m < <(measure "$@")
    times+=("$s"); mems+=("$m")
  done
  seconds[$name]=$(printf '%s\n' "${times[@]}" | median)
  memory[$name]=$(printf '%s\n' "${mems[@]}" | sort -n | tail -1)
}
run ctl_export "$ctl" -C "$work/book" export -o "$work/out.vcf"
run abook_export abook --convert --informat abook --infile "$work/book.abook" --outformat vcard --outfile "$work/abook.vcf"
run ctl_import "$ctl" -C "$work/into" import "$work/book.vcf"
run abook_import abook --convert --informat vcard --infile "$work/book.vcf" --outformat abook --outfile "$work/into.abook"

printf 'HXCARD.DBS: %d cards, %.1f MB; the vCard file %.1f MB\n' "$cards" "$(echo "$dbs_bytes/1000000" | bc -l)" \
  "$(echo "$(stat -c %s "$work/book.vcf")/1000000" | bc -l)"
for what in export import; do
  c=${seconds[ctl_$what]} a=${seconds[abook_$what]}
  printf '%-7s hxcardctl %6.2f s, %5.0f MiB (%.2fx HXCARD.DBS) | abook --convert %6.2f s, %5.0f MiB | time ratio %.2f\n' \
    "$what" "$c" "$(echo "${memory[ctl_$what]}/1024" | bc -l)" \
    "$(echo "${memory[ctl_$what]}*1024/$dbs_bytes" | bc -l)" "$a" "$(echo "${memory[abook_$what]}/1024" | bc -l)" \
    "$(echo "$c/$a" | bc -l)"
done
