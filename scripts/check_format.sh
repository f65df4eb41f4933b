#!/usr/bin/env bash
# Checks that C++ sources are formatted as .clang-format says, and names those
# that are not with the command that formats them.
# Usage: scripts/check_format.sh [--since REF] [FILE...]
#   no FILE:      every tracked *.cpp and *.h of the repository
#   --since REF:  the tracked *.cpp and *.h changed since REF (and not deleted)
#   FILE...:      those files (other than *.cpp and *.h are passed over)
# CLANG_FORMAT names the program (default clang-format). Exit status: 0 all
# formatted, 1 some are not, 2 the check could not run.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
caller=$PWD
clang_format=${CLANG_FORMAT:-clang-format}

if ! command -v "$clang_format" >/dev/null; then
  echo "check_format: $clang_format is not installed (Debian: apt-get install clang-format)" >&2
  exit 2
fi

files=()
selection=  # the command that lists the files again, when they were not named
if [ "${1:-}" = --since ]; then
  since=${2:?check_format: --since needs a git revision}
  shift 2
  if [ $# -gt 0 ]; then
    echo "check_format: --since takes no file names" >&2
    exit 2
  fi
  cd "$root"
  if ! git rev-parse --verify --quiet "$since^{commit}" >/dev/null; then
    echo "check_format: $since is not a revision of this repository" >&2
    exit 2
  fi
  mapfile -t files < <(git diff --name-only --diff-filter=d "$since" -- '*.cpp' '*.h')
  selection="git diff -z --name-only --diff-filter=d $(printf %q "$since") -- '*.cpp' '*.h'"
elif [ $# -eq 0 ]; then
  cd "$root"
  if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "check_format: $root is not a git checkout; name the files to check" >&2
    exit 2
  fi
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
  selection="git ls-files -z -- '*.cpp' '*.h'"
else
  for f in "$@"; do
    case "$f" in
      *.cpp | *.h) ;;
      *) continue ;;
    esac
    if [ ! -f "$f" ]; then
      echo "check_format: no such file: $f" >&2
      exit 2
    fi
    files+=("$f")
  done
fi

if [ ${#files[@]} -eq 0 ]; then
  echo "check_format: no C++ sources to check"
  exit 0
fi

# One clang-format per file, a few at a time. A file it finds unformatted
# prints "U name"; any other complaint (a broken .clang-format, an unreadable
# file) prints "E name" and the message, so it is never taken for "formatted".
results=$(printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P 4 sh -c '
  if out=$("$0" --dry-run --Werror --style=file -- "$1" 2>&1); then exit 0; fi
  case "$out" in
    *clang-format-violations*) printf "U %s\n" "$1" ;;
    *) printf "E %s\n%s\n" "$1" "$out" ;;
  esac' "$clang_format")

# (Read from a here-string: in a pipe under pipefail, grep -q ending at the
# first match would fail the writer that still has lines to give.)
if grep -q '^E ' <<<"$results"; then
  echo "check_format: $clang_format could not check:" >&2
  grep -v '^U ' <<<"$results" >&2
  exit 2
fi

mapfile -t unformatted < <(printf '%s\n' "$results" | sed -n 's/^U //p' | sort)
if [ ${#unformatted[@]} -eq 0 ]; then
  echo "check_format: ${#files[@]} files formatted"
  exit 0
fi

echo "check_format: ${#unformatted[@]} of ${#files[@]} files are not formatted ($("$clang_format" --version | sed 's/.*version /clang-format /')):"
printf '  %s\n' "${unformatted[@]}"
echo "Format them with:"
# The names are relative to the directory the check ran in.
prefix=
[ "$PWD" != "$caller" ] && prefix="cd $(printf %q "$PWD") && "
if [ -n "$selection" ] && [ ${#unformatted[@]} -gt 20 ]; then
  echo "  ${prefix}${selection} | xargs -0 $clang_format -i --style=file"
else
  printf '  %s%s -i --style=file' "$prefix" "$clang_format"
  printf ' %q' "${unformatted[@]}"
  echo
fi
exit 1
