#!/usr/bin/env bash
# The format check and the committed style, on small files of their own: code
# in the house style passes the committed .clang-format; an unformatted file is
# named, with a command that formats it; a check that cannot run (a broken
# style file, a missing file, an unknown revision) never passes.
# Usage: check_format_test.sh SOURCE_DIR   (exits 77 without clang-format)
set -uo pipefail

source_dir=${1:?source directory}
check=$source_dir/scripts/check_format.sh
if ! command -v clang-format >/dev/null; then
  echo "clang-format is not installed"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# expect STATUS OUTPUT_PATTERN CHECK_ARGS...: the check's exit status, and a
# line of what it printed matching the pattern (grep -E). Outputs are searched
# as here-strings: piped under pipefail, a grep -q that ends at its match
# would fail the pipe.
expect() {
  local want=$1 pattern=$2
  shift 2
  local out status
  out=$("$check" "$@" 2>&1)
  status=$?
  [ "$status" = "$want" ] || fail "check_format $* exited $status, not $want: $out"
  grep -Eq -- "$pattern" <<<"$out" || fail "check_format $* did not say /$pattern/: $out"
}

# The house style: access modifiers at the class's column, case labels at
# their switch's, short ifs with their else, loops and functions on one line,
# aligned trailing comments, include blocks as written.
mkdir "$work/style"
cp "$source_dir/.clang-format" "$work/style/"
cat > "$work/style/house.cpp" <<'EOF'
#include "platform/house.h"

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "platform/other.h"

namespace pc {

class Counter {
public:
    explicit Counter(int start) : count_(start) {}
    int next() { return ++count_; }

private:
    int count_ = 0;  // the last number given
    bool done_ = false;
};

int kind_of(char c) {
    switch (c) {
    case 'a': return 1;
    case 'b': return 2;
    default: break;
    }
    if (c == 'x') return 3;
    else if (c == 'y') return 4;
    else return 0;
}

int sum(const int* values, int count) {
    int total = 0;
    for (int i = 0; i < count; ++i) total += values[i];
    return total;
}

}  // namespace pc
EOF
expect 0 "1 files formatted" "$work/style/house.cpp"
# A line over 100 columns is not the style.
printf 'int f(int a, int b) { return a + b + a + b + a + b + a + b + a + b + a + b + a + b + a + b + a + b; }\n' \
  > "$work/style/long.cpp"
expect 1 "long.cpp" "$work/style/long.cpp"

# Only the unformatted file is named, and the command given formats it.
mkdir "$work/mixed"
printf 'BasedOnStyle: LLVM\n' > "$work/mixed/.clang-format"
printf 'int x;\n' > "$work/mixed/good.cpp"
printf 'int   y ;\n' > "$work/mixed/bad one.h"
printf 'not C++\n' > "$work/mixed/notes.txt"
out=$("$check" "$work/mixed/good.cpp" "$work/mixed/bad one.h" "$work/mixed/notes.txt" 2>&1)
[ $? = 1 ] || fail "an unformatted file did not fail the check: $out"
grep -q "1 of 2 files are not formatted" <<<"$out" || fail "not 1 of 2: $out"
grep -q "good.cpp" <<<"$out" && fail "the formatted file was named: $out"
command=$(sed -n '/^Format them with:/{n;p}' <<<"$out")
[ -n "$command" ] || fail "no command given: $out"
(eval "$command") || fail "the command given failed: $command"
expect 0 "2 files formatted" "$work/mixed/good.cpp" "$work/mixed/bad one.h"

# A check that cannot run fails as such (status 2), never as "formatted".
mkdir "$work/broken"
printf 'IndentWidth: [\n' > "$work/broken/.clang-format"
printf 'int x;\n' > "$work/broken/a.cpp"
expect 2 "could not check" "$work/broken/a.cpp"
expect 2 "no such file" "$work/missing.cpp"
expect 2 "not a revision" --since no-such-revision-here
CLANG_FORMAT=$work/none expect 2 "not installed" "$work/mixed/good.cpp"

[ "$failures" = 0 ] || exit 1
echo "check_format: all cases passed"
