#!/usr/bin/env bash
# Builds everything (installing what is missing) twice, in Release and with
# AddressSanitizer + UndefinedBehaviorSanitizer, and runs every test in both;
# checks the format of the sources; compiles the fuzz targets with clang and
# runs each briefly on its seeds.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
"$here/scripts/setup.sh" test "$here/build" -DCMAKE_BUILD_TYPE=Release -DHX_TESTS=ON -DHX_BENCH=ON
"$here/scripts/setup.sh" test "$here/build-asan" -DCMAKE_BUILD_TYPE=Debug -DHX_SANITIZE=ON -DHX_BENCH=OFF
# Every C++ source as .clang-format says (scripts/check_format.sh names the
# files that are not, with the command that formats them).
echo "== Format"
"$here/scripts/check_format.sh"
# The fuzz targets are compiled with clang in the README's fuzz build, so they
# never stop building unseen, and each runs a few seconds on its committed
# seeds (six at a time), so that one that crashes at once or rejects every
# input is seen; long runs stay a job done by hand.
echo "== Fuzz targets (clang): built, and run on their seeds"
cmake -S "$here" -B "$here/build-fuzz" -DHX_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_COMPILER=clang >/dev/null
cmake --build "$here/build-fuzz" --target fuzzers -j "$jobs"
"$here/tests/fuzz/run_seeds.sh" "$here/build-fuzz" 4 6
echo "== Release"
(cd "$here/build" && ctest --output-on-failure -j "$jobs")
echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
cd "$here/build-asan" && ctest --output-on-failure -j "$jobs"
