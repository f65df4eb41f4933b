#!/bin/bash
# The user guide's pictures: docs/pictures/make.sh makes every picture the
# guide shows (so the scripts keep working as the programs change), and each
# is in the repository beside the guide.
# Usage: guide_pictures_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -u
source=${1:?usage: guide_pictures_test.sh SOURCE_DIR BUILD_DIR WORK_DIR}
build=${2:?usage}
work=${3:?usage}
rm -rf "$work"
mkdir -p "$work"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
"$source/docs/pictures/make.sh" "$build" "$work" || fail "make.sh failed"
pictures=$(grep -o '(pictures/[A-Za-z0-9_-]*\.png)' "$source/docs/guide.md" | tr -d '()' | sort -u)
[ -n "$pictures" ] || fail "the guide shows no pictures"
for p in $pictures; do
    name=$(basename "$p")
    [ -s "$work/$name" ] || fail "make.sh does not make $name"
    [ -s "$source/docs/$p" ] || fail "docs/$p is not in the repository"
    # PNG signature.
    [ "$(head -c 8 "$work/$name" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
        fail "$name is not a PNG"
done
for made in "$work"/*.png; do
    grep -q "(pictures/$(basename "$made"))" "$source/docs/guide.md" ||
        fail "make.sh makes $(basename "$made"), which the guide does not show"
done
echo "$(echo "$pictures" | wc -l) pictures made and shown"
