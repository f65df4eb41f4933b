#!/bin/sh
# Runs the screen demo headless and leaves one PNG and one screen text a video
# type in the directory given (default: the current one).
# Usage: tools/screendemo/run.sh BUILD_DIR [OUT_DIR]
set -e
build=${1:?build directory}
out=${2:-.}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
HXPC_FRONTEND=headless HXPC_SCRIPT="$here/snapshots.hxs" HXPC_OUT="$out" \
    "$build/dev/screendemo"
