#!/usr/bin/env bash
# Set-up shared by run.sh and test.sh: installs the Debian packages a command
# needs (as root; otherwise prints the exact apt-get line and stops),
# configures and builds.
# Usage: scripts/setup.sh run|test BUILD_DIR [cmake options...]
#   run:  what building and running the programs need
#   test: that, and what the tests, the fuzz targets, the package checks and
#         the side-by-side benchmarks need
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Building and running.
run_packages=(
  build-essential cmake pkg-config
  libpng-dev zlib1g-dev libbz2-dev libfreetype-dev libsdl2-dev
  # the desktop's printer (lp)
  cups-client
  # data sources of the fonts, dictionaries and tables
  unifont unicode-data rime-data-wubi rime-data-cangjie5 rime-data-luna-pinyin rime-essay
  fonts-arphic-uming fonts-dejavu-core
  console-setup-linux
  # cards in and out (hxcardctl): encoding detection, traditional-to-simplified
  # conversion with its configurations
  libuchardet-dev libopencc-dev libopencc-data
)
# The tests on top of that.
test_packages=(
  git libgtest-dev libgmock-dev libbenchmark-dev
  # the tests that read PDFs back
  poppler-utils
  # the address-book programs the tests read the exported cards with
  python3-vobject khard
  # two-way sync of the cards: the CardDAV server and the sync engine the
  # end-to-end test runs
  radicale vdirsyncer
  # fuzzing (clang's libFuzzer) and the interactive front-end tests
  clang libclang-rt-14-dev tmux xvfb xdotool x11-apps x11-utils
  # the format check of the sources
  clang-format
  # the Debian package and the checks of what it installs
  dpkg-dev lintian man-db groff-base desktop-file-utils
  # the peers and tools of the side-by-side benchmark (bench/compare.sh)
  librime-dev abook time
)

what=${1:?usage: scripts/setup.sh run|test BUILD_DIR [cmake options...]}
shift
case "$what" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "scripts/setup.sh: the first word is run or test, not $what" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "These Debian packages are missing. Install them with:"
    echo "  sudo apt-get install ${missing[*]}"
    exit 1
  fi
fi

build=${1:?build directory}
shift
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$here" -B "$build" "$@" >/dev/null
cmake --build "$build" -j "$jobs"
