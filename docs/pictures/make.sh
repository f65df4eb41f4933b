#!/bin/bash
# Makes the pictures of the user guide (docs/guide.md): runs each script of
# this folder (*.hxs) with the headless front-end, hxcard on the sample cards
# of data/samples (or, for hxsdkcfg.hxs, hxsdkcfg without a settings file),
# and keeps the snapshots it takes as NAME.png. print.hxs prints with the
# settings hxsdkcfg.hxs saved; its label becomes label.png through printrender.
# Usage: docs/pictures/make.sh BUILD_DIR [OUT_DIR]   (OUT_DIR: this folder)
set -u
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
build=$(realpath "${1:?usage: make.sh BUILD_DIR [OUT_DIR]}")
out=$(realpath -m "${2:-$here}")
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

for script in "$here"/*.hxs; do
    name=$(basename "$script" .hxs)
    run=$work/$name
    mkdir -p "$run"
    cp "$source/data/samples/HXCARD.DBS" "$run/"
    program=$build/bin/hxcard
    expected=0
    extra=()
    case $name in
    hxsdkcfg) program=$build/bin/hxsdkcfg expected=1 ;;
    print) extra=(HXPC_LPT1=file:labels.prn)
           cp "$work/hxsdkcfg/HXSDK.CFG" "$run/" || status=1 ;;
    dial) extra=(HXPC_COM1=file:modem.txt) ;;
    esac
    # A fresh user: no settings file, dictionaries written back to the run's
    # own directory.
    (cd "$run" && env -u HXZK -u HXDIC HXNET="$run" HOME="$run" HXPC_FRONTEND=headless \
        HXPC_SCRIPT="$script" HXPC_OUT="$run" "${extra[@]}" "$program" \
        >"$run/out.txt" 2>"$run/err.txt")
    code=$?
    if [ $code -ne $expected ]; then
        echo "$name: $(basename "$program") ended with $code: $(cat "$run/err.txt")" >&2
        status=1
        continue
    fi
    for shot in $(sed -n 's/^snapshot //p' "$script"); do
        cp "$run/$shot.png" "$out/$shot.png" || status=1
    done
    if [ "$name" = print ]; then
        "$build/bin/printrender" --driver "$build/bin/epsonlq.drv" --width 6 --length 2 \
            "$run/labels.prn" "$run/label" >/dev/null || status=1
        cp "$run/label-1.png" "$out/label.png" || status=1
    fi
done
exit $status
