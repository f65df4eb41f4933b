#!/usr/bin/env bash
# Builds everything (installing what is missing) and runs the address book in
# ./demo, created with a few sample cards when it does not exist yet.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$here/scripts/setup.sh" run "$here/build" -DCMAKE_BUILD_TYPE=Release -DHX_TESTS=OFF -DHX_BENCH=OFF
demo="$here/demo"
if [ ! -d "$demo" ]; then
  mkdir -p "$demo"
  cp "$here/data/samples/HXCARD.DBS" "$demo/" 2>/dev/null || true
fi
cd "$demo"
exec "$here/build/bin/hxcard" "$@"
