#!/usr/bin/env bash
# Side-by-side benchmark of hxcard and its peers: PinYin typing against librime
# (luna_pinyin, through its public C API), loading address books against abook
# and against a lean C++ floor (mmap, parse, one sort, link), and the figures
# of hxcard alone: peak memory, a deletion and a name search at 1,000,000 cards,
# keys typed while the autosave of 1,000,000 cards runs, start-up to the first
# frame, idle wake-ups. Project and peer run in turn
# (A B A B ...), RUNS times each, and the medians and ratios are printed, with
# a table for the README at the end. Not run by the tests.
#
#   bench/compare.sh            everything (about 10 minutes on 15 cores)
#   RUNS=5 KEYS=200000 bench/compare.sh
#   bench/compare.sh --no-idle  without the 20-second idle measurements
#   bench/compare.sh --no-keys  without the 70 seconds of keys during an autosave
#
# Settings (environment): RUNS (3), KEYS (100000: keys of each PinYin run),
# BUILD (the build directory, ./build), WORK (where the books go; a fresh
# temporary directory, removed at the end, when unset), DELETES (200) and
# SEARCHES (20): commands in the timed hxcard runs at 1,000,000 cards.
# As root it installs the peers from Debian; otherwise it names what is missing.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${RUNS:-3}
keys=${KEYS:-100000}
build=${BUILD:-$here/build}
deletes=${DELETES:-200}
searches=${SEARCHES:-20}
idle=1
keys_run=1
for a in "$@"; do
  case $a in
    --no-idle) idle=0 ;;
    --no-keys) keys_run=0 ;;
    *) echo "usage: bench/compare.sh [--no-idle] [--no-keys]" >&2; exit 2 ;;
  esac
done

# --- peers and programs ---------------------------------------------------------
peers=(librime-dev rime-data-luna-pinyin abook time tmux xvfb)
missing=()
for p in "${peers[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    echo "Installing the peers: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "Install the peers first: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi
"$here/scripts/setup.sh" test "$build" -DCMAKE_BUILD_TYPE=Release -DHX_BENCH=ON >/dev/null
bin=$build/bin
# Benchmarks and other developer programs build into dev/ beside bin/.
dev=$build/dev
for p in "$bin/hxcard" "$dev/bench_pinyin" "$dev/bench_rime" "$dev/bench_books" "$dev/bench_keys"; do
  [ -x "$p" ] || { echo "compare.sh: $p was not built" >&2; exit 1; }
done

if [ -n "${WORK:-}" ]; then
  work=$WORK
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/hxcard-compare-XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi

# --- helpers --------------------------------------------------------------------------
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 == 0) print "nan"; else printf "%.2f", a / b }'; }
# Runs a command, discarding its output; prints "SECONDS PEAK_RSS_KB".
timed() {
  local t0 t1
  t0=$EPOCHREALTIME
  /usr/bin/time -f "%M" -o "$work/rss" "$@" >/dev/null 2>&1 || true
  t1=$EPOCHREALTIME
  awk -v a="$t0" -v b="$t1" -v r="$(tail -1 "$work/rss")" 'BEGIN { printf "%.4f %s\n", b - a, r }'
}
# hxcard in a book directory, headless, with a script (empty: it ends at its
# first look for input, the first frame).
hxcard_run() {  # DIR SCRIPT
  (cd "$1" && export HXNET="$1" HXPC_FRONTEND=headless HXPC_SCRIPT="$2" && timed "$bin/hxcard")
}
declare -A results
add() { results[$1]+="$2"$'\n'; }
get() { printf '%s' "${results[$1]:-}" | median; }

echo "# hxcard side-by-side benchmark"
echo "date: $(date -u '+%Y-%m-%d %H:%M UTC'), cores: $(nproc), load average: $(cut -d' ' -f1-3 /proc/loadavg), runs: $runs"
echo

# --- the books -----------------------------------------------------------------------------
for n in 10000 100000 1000000 2000000; do
  mkdir -p "$work/$n"
  [ -s "$work/$n/HXCARD.DBS" ] || "$dev/bench_books" make "$n" "$work/$n"
done
: > "$work/first-frame.txt"
printf 'key Esc Esc\n' > "$work/leave.txt"
{ for ((i = 0; i < deletes; i++)); do printf 'click left 9 70\ntype y\n'; done; printf 'key Esc Esc\n'; } > "$work/delete.txt"
{ printf 'key Alt+F6\n'; for ((i = 0; i < searches; i++)); do printf 'click left 5 70\ntype ~~~\nkey Enter\n'; done; printf 'key Esc Esc\n'; } > "$work/search.txt"

# --- PinYin ------------------------------------------------------------------------------
echo "## PinYin typing, $keys keys of the word stream (shared/bench), per run"
for ((r = 1; r <= runs; r++)); do
  out=$("$dev/bench_pinyin" "" "$keys" words)
  add py_rate "$(awk '/keys\/s/ { print $NF }' <<<"$out")"
  add py_p99 "$(awk '/p99 / { print $7 }' <<<"$out")"
  out=$("$dev/bench_rime" "" "$keys" words)
  add rime_rate "$(awk '/keys\/s/ { print $NF }' <<<"$out")"
  add rime_p99 "$(awk '/p99 / { print $7 }' <<<"$out")"
  echo "  run $r: hxcard $(get py_rate) keys/s, librime $(get rime_rate) keys/s (medians so far)"
done
flat=$("$dev/bench_pinyin" "" 200000 words | awk '/by tenth/ { sub(/.*: /, ""); print }')
mixed_py=$("$dev/bench_pinyin" "" "$keys" mixed | awk '/keys\/s/ { print $NF }')
mixed_rime=$("$dev/bench_rime" "" "$keys" mixed | awk '/keys\/s/ { print $NF }')

# --- loads -----------------------------------------------------------------------------------
echo "## Loads (whole processes: hxcard to its first frame, abook's query, the floor)"
for n in 1000000 2000000; do
  for ((r = 1; r <= runs; r++)); do
    read -r t m < <(hxcard_run "$work/$n" "$work/first-frame.txt"); add "hx_load_$n" "$t"; add "hx_rss_$n" "$m"
    read -r t m < <(cd "$work/$n" && timed abook --datafile addressbook --mutt-query '~~~'); add "abook_load_$n" "$t"; add "abook_rss_$n" "$m"
    read -r t m < <(timed "$dev/bench_books" floor "$work/$n/HXCARD.DBS"); add "floor_load_$n" "$t"; add "floor_rss_$n" "$m"
  done
  echo "  $n cards: hxcard $(get hx_load_$n) s, abook $(get abook_load_$n) s, floor $(get floor_load_$n) s"
done

# --- hxcard at 1,000,000 cards: deletion and search ---------------------------------------------
echo "## Deletion and name search at 1,000,000 cards (timed runs less a run that only leaves)"
d=$work/1000000
for ((r = 1; r <= runs; r++)); do
  read -r base _ < <(hxcard_run "$d" "$work/leave.txt")
  read -r del _ < <(hxcard_run "$d" "$work/delete.txt")
  read -r find _ < <(hxcard_run "$d" "$work/search.txt")
  add delete_ms "$(awk -v a="$del" -v b="$base" -v n="$deletes" 'BEGIN { printf "%.3f", (a - b) * 1000 / n }')"
  add search_ms "$(awk -v a="$find" -v b="$base" -v n="$searches" 'BEGIN { printf "%.3f", (a - b) * 1000 / n }')"
done
echo "  deletion $(get delete_ms) ms, search $(get search_ms) ms"

# --- keys while the autosave runs ------------------------------------------------------------------
keys_line="-"
if [ "$keys_run" = 1 ]; then
  echo "## Keys while the autosave of 1,000,000 cards runs (a terminal, a key every 20 ms for 70 s, the autosave every minute)"
  out=$("$dev/bench_keys" "$bin/hxcard" "$work/1000000" 70 || true)
  echo "$out" | sed 's/^/  /'
  k_count=$(awk '/^keys:/ { sub(",", "", $2); print $2 }' <<<"$out")
  k_p99=$(awk '/^keys:/ { for (i = 1; i <= NF; ++i) if ($i == "p99") print $(i + 1) }' <<<"$out")
  k_worst=$(awk '/^keys:/ { for (i = 1; i <= NF; ++i) if ($i == "worst") print $(i + 1) }' <<<"$out")
  k_near=$(awk '/worst key from/ { print $(NF - 1) }' <<<"$out")
  keys_line="$k_near ms (all $k_count keys: p99 $k_p99 ms, worst $k_worst ms)"
fi

# --- start-up ------------------------------------------------------------------------------------
echo "## Start-up to the first frame, 10,000 cards and every dictionary"
for ((r = 1; r <= runs * 5; r++)); do
  read -r t _ < <(hxcard_run "$work/10000" "$work/first-frame.txt"); add start_10k "$t"
  read -r t _ < <(cd "$work/10000" && timed abook --datafile addressbook --mutt-query '~~~'); add abook_10k "$t"
done
echo "  hxcard $(get start_10k) s, abook $(get abook_10k) s"

# --- idle ------------------------------------------------------------------------------------------
idle_line() {  # PID: wake-ups a second and CPU share over 20 s
  local pid=$1 v0 v1 c0 c1
  v0=$(awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$pid/status")
  c0=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  sleep 20
  v1=$(awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$pid/status")
  c1=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  awk -v a="$v0" -v b="$v1" -v c="$c0" -v e="$c1" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%.1f %.2f\n", (b - a) / 20, (e - c) * 100 / hz / 20 }'
}
idle_term="- -" idle_sdl="- -"
if [ "$idle" = 1 ]; then
  echo "## Idle with the cursor blinking, 20 s each (voluntary context switches a second, % of a core)"
  sock=hxcard-compare-$$
  tmux -L "$sock" new-session -d -x 100 -y 35 "cd '$work/10000' && HXNET='$work/10000' HXPC_FRONTEND=term exec '$bin/hxcard'"
  sleep 2
  pid=$(tmux -L "$sock" list-panes -F '#{pane_pid}')
  idle_term=$(idle_line "$pid")
  tmux -L "$sock" kill-server
  display=:$((200 + $$ % 300))
  Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  sleep 1
  (cd "$work/10000" && DISPLAY=$display HXNET="$work/10000" HXPC_FRONTEND=sdl HXPC_SCALE=2 exec "$bin/hxcard") >/dev/null 2>&1 &
  hx=$!
  sleep 3
  idle_sdl=$(idle_line "$hx")
  kill "$hx"; wait "$hx" 2>/dev/null || true
  kill "$xvfb"; wait "$xvfb" 2>/dev/null || true
  echo "  terminal: $idle_term, window: $idle_sdl"
fi

# --- summary ---------------------------------------------------------------------------------------
mib() { awk -v k="$1" 'BEGIN { printf "%.0f", k / 1024 }'; }
ms() { awk -v s="$1" 'BEGIN { printf "%.1f", s * 1000 }'; }
echo
echo "## Figures ($(date -u '+%Y-%m-%d'), $(nproc) cores; medians of $runs runs)"
echo
echo "| what | hxcard | peer | ratio |"
echo "|---|---|---|---|"
echo "| PinYin keys/s, word stream ($keys keys) | $(get py_rate) | librime $(get rime_rate) | $(ratio "$(get py_rate)" "$(get rime_rate)")× |"
echo "| PinYin p99 per key, word stream | $(get py_p99) µs | librime $(get rime_p99) µs | |"
echo "| PinYin keys/s, words and phrases in turn | $mixed_py | librime $mixed_rime | $(ratio "$mixed_py" "$mixed_rime")× |"
echo "| PinYin p99 by tenth of 200,000 keys (µs) | $flat | | |"
for n in 1000000 2000000; do
  echo "| load of $n cards (start to first frame) | $(get hx_load_$n) s | floor $(get floor_load_$n) s / abook $(get abook_load_$n) s | $(ratio "$(get hx_load_$n)" "$(get floor_load_$n)")× floor, $(ratio "$(get hx_load_$n)" "$(get abook_load_$n)")× abook |"
done
echo "| 2,000,000 cards against 1,000,000 | $(ratio "$(get hx_load_2000000)" "$(get hx_load_1000000)")× | floor $(ratio "$(get floor_load_2000000)" "$(get floor_load_1000000)")× | |"
echo "| peak RSS at 1,000,000 cards | $(mib "$(get hx_rss_1000000)") MiB | floor $(mib "$(get floor_rss_1000000)") MiB / abook $(mib "$(get abook_rss_1000000)") MiB | |"
echo "| one deletion at 1,000,000 cards | $(get delete_ms) ms | | |"
echo "| one name search over 1,000,000 cards | $(get search_ms) ms | | |"
echo "| a key from 1 s before to 5 s after the autosave starts, 1,000,000 cards (terminal) | $keys_line | | |"
echo "| start-up to the first frame, 10,000 cards, every dictionary | $(ms "$(get start_10k)") ms | abook (query) $(ms "$(get abook_10k)") ms | |"
echo "| idle, terminal (wake-ups/s, % of a core) | $idle_term | | |"
echo "| idle, SDL window on Xvfb at scale 2 (wake-ups/s, % of a core) | $idle_sdl | | |"
echo
echo "abook's figures are whole runs of \`abook --mutt-query\` (load and search); hxcard's loads end at its first frame."
