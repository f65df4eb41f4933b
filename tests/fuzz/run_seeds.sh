#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build briefly on its committed seeds
# (tests/fuzz/seeds/TARGET), all at once. A target fails when it has no
# seeds, when it crashes or hangs, or when its seeds reach no further into
# the code than an empty input does: a target that rejects every input tests
# nothing. Prints, for each, the coverage of an empty input and of its seeds,
# the coverage at the end and the executions.
# Usage: run_seeds.sh FUZZ_BUILD_DIR [SECONDS [AT_ONCE]]
set -u
build=${1:?usage: run_seeds.sh FUZZ_BUILD_DIR [SECONDS [AT_ONCE]]}
seconds=${2:-5}
at_once=${3:-6}
seeds=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/seeds
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

coverage() { sed -n "s/.*$1 *cov: \([0-9]*\).*/\1/p" "$2" | tail -1; }

run_one() {
    local target=$1 name
    name=$(basename "$target")
    local out="$work/$name"
    if [ ! -d "$seeds/$name" ] || [ -z "$(ls -A "$seeds/$name")" ]; then
        echo "FAIL $name: no seeds in $seeds/$name" >"$out.result"
        return
    fi
    mkdir -p "$out.empty" "$out.corpus"
    "$target" -runs=0 "$out.empty" >"$out.empty.log" 2>&1
    local empty
    empty=$(coverage INITED "$out.empty.log")
    # The first corpus takes what the run finds; the seeds stay as they are.
    "$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$out." "$out.corpus" "$seeds/$name" >"$out.log" 2>&1
    local code=$? seeded final runs
    seeded=$(coverage INITED "$out.log")
    final=$(coverage DONE "$out.log")
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out.log")
    local line="$name: coverage ${empty:-?} empty, ${seeded:-?} with the seeds, ${final:-?} after ${seconds} s; ${runs:-?} runs"
    if [ "$code" -ne 0 ]; then
        { echo "FAIL $line (exit $code)"; tail -30 "$out.log"; } >"$out.result"
    elif [ -z "$empty" ] || [ -z "$seeded" ] || [ "$seeded" -le "$empty" ]; then
        echo "FAIL $line: the seeds reach no further than an empty input" >"$out.result"
    else
        echo "ok   $line" >"$out.result"
    fi
}

targets=("$build"/fuzz/fuzz_*)
[ -x "${targets[0]}" ] || { echo "FAIL: no fuzz targets in $build/fuzz"; exit 1; }
for t in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$at_once" ]; do wait -n; done
    run_one "$t" &
done
wait
status=0
for t in "${targets[@]}"; do
    result="$work/$(basename "$t").result"
    cat "$result"
    grep -q '^FAIL' "$result" && status=1
done
exit $status
