#!/usr/bin/env bash
# Builds everything (installing what is missing) twice, in Release and with
# AddressSanitizer + UndefinedBehaviorSanitizer, and runs every test in both.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
"$here/scripts/setup.sh" "$here/build" -DCMAKE_BUILD_TYPE=Release
"$here/scripts/setup.sh" "$here/build-asan" -DCMAKE_BUILD_TYPE=Debug -DHX_SANITIZE=ON -DHX_BENCH=OFF
echo "== Release"
(cd "$here/build" && ctest --output-on-failure -j "$jobs")
echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
cd "$here/build-asan" && ctest --output-on-failure -j "$jobs"
