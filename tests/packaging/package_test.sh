#!/bin/bash
# Installs the build into a temporary prefix and checks the tree; runs hxcard
# and hxsdkcfg from it headless against a fresh home directory; builds the
# .deb with cpack, unpacks it with dpkg -x and runs hxcard from that root too;
# runs lintian on the package.
# Usage: package_test.sh BUILD_DIR WORK_DIR
set -u
build=$(realpath "${1:?usage: package_test.sh BUILD_DIR WORK_DIR}")
work=${2:?usage: package_test.sh BUILD_DIR WORK_DIR}
rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The files a prefix must hold, and what must not be there.
check_tree() {
    local root=$1
    for f in bin/hxcard bin/hxsdkcfg bin/printrender bin/hxmodem libexec/hxcard/WHICHVGA \
             share/doc/hxcard/copyright share/doc/hxcard/changelog.Debian.gz \
             share/man/man1/hxcard.1.gz share/man/man1/hxsdkcfg.1.gz share/man/man1/printrender.1.gz share/man/man1/hxmodem.1.gz \
             share/applications/hxcard.desktop share/icons/hicolor/scalable/apps/hxcard.svg \
             share/doc/hxcard/guide.md share/doc/hxcard/pictures/main.png; do
        [ -f "$root/$f" ] || fail "$root lacks $f"
    done
    for f in CCLIB.16 CCLIBF.16 ascii.16 ascii.24 cclib.24 cclibf.24 GBKEXT.16 GBKEXTF.16 gbkext.24 gbkextf.24 \
             korinpy.dic korinlx.dic hxwords.dic hxpygbk.dic \
             tolerate.dic SUPER.VGA hxinputB.dic hxcizuB.dic hxinputC.dic epsonlq.drv laserjet.drv; do
        [ -f "$root/share/hxcard/$f" ] || fail "$root/share/hxcard lacks $f"
    done
    for s in 16 22 24 32 48 64 128 256; do
        local png=$root/share/icons/hicolor/${s}x$s/apps/hxcard.png
        [ -f "$png" ] || fail "$root lacks the ${s}x$s icon"
        # PNG signature, then the header's width and height.
        [ "$(od -An -tx1 -j16 -N8 "$png" | tr -d ' \n')" = "$(printf '%08x%08x' "$s" "$s")" ] ||
            fail "the ${s}x$s icon is not $s pixels square"
    done
    desktop-file-validate "$root/share/applications/hxcard.desktop" ||
        fail "the desktop entry does not validate"
    # Links from the program directory to what hxsdkcfg reads and runs.
    [ "$(realpath "$root/share/hxcard/hxcard")" = "$(realpath "$root/bin/hxcard")" ] ||
        fail "share/hxcard/hxcard does not lead to bin/hxcard"
    [ -x "$root/share/hxcard/WHICHVGA" ] || fail "share/hxcard/WHICHVGA does not lead to a program"
    local extra
    extra=$(find "$root" -name 'bench_*' -o -name '*demo' -o -name '*.debug' -o -name '*_test' \
                 -o -name 'hx_*' | head -5)
    [ -z "$extra" ] || fail "developer programs were installed: $extra"
    extra=$(ls "$root/bin" | grep -vxE 'hxcard|hxsdkcfg|printrender|hxmodem|hxcardctl')
    [ -z "$extra" ] || fail "bin holds more than the programs: $extra"
}

# A listing of a tree's files and their sums, to see that nothing changed.
sums() { (cd "$1" && find . -type f -exec md5sum {} + | sort -k2); }

# Runs hxcard from ROOT/bin headless in a fresh home and card directory: the
# name typed in ASCII (ALT+F6) is saved by "存盘退出" into the current
# directory; the dictionaries are written back into the user's data directory
# (in HOME, by default a fresh one), and the installed tree stays as it was.
run_hxcard() {
    local root=$1 name=$2 home=${3:-$work/$2-home}
    local cards=$work/$name-cards
    mkdir -p "$home" "$cards"
    printf 'key Alt+F6\ntype Acme\nexpect 3 Acme\nclick left 15 70\n' >"$cards/script.txt"
    sums "$root" >"$work/$name-before.txt"
    (cd "$cards" && env -u HXNET -u HXDIC -u HXZK -u XDG_DATA_HOME HOME="$home" \
        HXPC_FRONTEND=headless HXPC_SCRIPT=script.txt "$root/bin/hxcard" \
        >"$cards/out.txt" 2>"$cards/err.txt") ||
        fail "hxcard from $root ended with $?: $(cat "$cards/err.txt")"
    grep -q '^"Acme",' "$cards/HXCARD.DBS" || fail "hxcard from $root saved no card"
    for f in korinpy.dic korinlx.dic; do
        [ -f "$home/.local/share/hxcard/$f" ] || fail "hxcard from $root did not write $f for the user"
    done
    sums "$root" | diff "$work/$name-before.txt" - >/dev/null || fail "hxcard from $root changed its tree"
}

# --- the build tree --------------------------------------------------------------
# Benchmarks, demos and hxcard.debug build into build/dev, not beside the
# programs in the program directory.
crowd=$(cd "$build/bin" && ls -d bench_* *demo *.debug 2>/dev/null)
[ -z "$crowd" ] || fail "developer programs in $build/bin: $crowd"
[ -f "$build/dev/hxcard.debug" ] || fail "no hxcard.debug in $build/dev"

# --- cmake --install -----------------------------------------------------------
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    fail "cmake --install failed: $(tail -5 "$work/install.log")"
check_tree "$prefix"
run_hxcard "$prefix" installed
user=$work/installed-home/.local/share/hxcard

# hxsdkcfg from the tree: without a settings file it reads the record built
# into hxcard through the program directory's link, and saves it into the
# user's data directory.
cfg=$work/cfg-run
mkdir -p "$cfg"
printf 'type hxcard\nkey Enter\ntype S\n' >"$cfg/script.txt"
(cd "$cfg" && env -u HXNET -u XDG_DATA_HOME HOME="$work/installed-home" HXPC_FRONTEND=headless \
    HXPC_SCRIPT=script.txt "$prefix/bin/hxsdkcfg" >"$cfg/out.txt" 2>"$cfg/err.txt")
code=$?
[ $code -eq 1 ] || fail "hxsdkcfg ended with $code: $(cat "$cfg/out.txt" "$cfg/err.txt")"
grep -q "Enter your option" "$cfg/out.txt" || fail "hxsdkcfg showed no menu: $(cat "$cfg/out.txt")"
[ "$(stat -c %s "$user/HXSDK.CFG" 2>/dev/null)" = 1008 ] || fail "hxsdkcfg saved no HXSDK.CFG for the user"
[ ! -e "$cfg/HXSDK.CFG" ] && [ ! -e "$prefix/share/hxcard/HXSDK.CFG" ] ||
    fail "hxsdkcfg saved HXSDK.CFG outside the user's data directory"
# The settings record's method byte (offset 64 + 80): hxsdkcfg kept PinYin (1);
# hxcard finds the file there, and writes ASCII (0) back after ALT+F6.
method() { od -An -tu1 -j144 -N1 "$1" | tr -d ' '; }
[ "$(method "$user/HXSDK.CFG")" = 1 ] || fail "the saved record is not the built-in one"
run_hxcard "$prefix" again "$work/installed-home"
[ "$(method "$user/HXSDK.CFG")" = 0 ] || fail "hxcard did not write its settings back for the user"

# HXNET named: the network directory is that one, as without an install.
net=$work/net
mkdir -p "$net" "$work/net-cards"
printf 'key Alt+F6\ntype Net\nclick left 15 70\n' >"$work/net-cards/script.txt"
(cd "$work/net-cards" && env HOME="$work/net-home" HXNET="$net" HXPC_FRONTEND=headless \
    HXPC_SCRIPT=script.txt "$prefix/bin/hxcard" >/dev/null 2>&1) || fail "hxcard with HXNET failed"
[ -f "$net/korinpy.dic" ] || fail "hxcard with HXNET did not write its dictionaries there"
[ ! -e "$work/net-home/.local/share/hxcard" ] || fail "hxcard with HXNET used the user's data directory"

# The desktop entry's command (headless instead of the window): the cards go
# to the user's data directory, not to the directory it was started in.
exec_line=$(sed -n 's/^Exec=//p' "$prefix/share/applications/hxcard.desktop")
case "$exec_line" in *HXPC_FRONTEND=sdl*) ;; *) fail "the desktop entry does not open the window: $exec_line" ;; esac
desk=$work/desktop
mkdir -p "$desk/start"
printf 'key Alt+F6\ntype Desk\nclick left 15 70\n' >"$desk/script.txt"
(cd "$desk/start" && env -u HXNET HOME="$desk/home" XDG_DATA_HOME="$desk/data" \
    PATH="$prefix/bin:$PATH" HXPC_SCRIPT="$desk/script.txt" \
    ${exec_line/HXPC_FRONTEND=sdl/HXPC_FRONTEND=headless} >"$desk/out.txt" 2>&1) ||
    fail "the desktop entry's command failed: $(cat "$desk/out.txt")"
grep -q '^"Desk",' "$desk/data/hxcard/cards/HXCARD.DBS" ||
    fail "the desktop entry's hxcard did not keep its cards in the user's data directory"
[ -z "$(ls "$desk/start")" ] || fail "the desktop entry's hxcard wrote into its start directory"

# --- the .deb --------------------------------------------------------------------
cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(tail -5 "$work/cpack.log")"
deb=$(ls "$work"/package/hxcard_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "cpack wrote no .deb"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libsdl2 libpng16 libstdc++6; do
    echo "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
done
# SDL 2 is loaded when the window opens: a program in a terminal or headless
# does not bring it in at its start.
for p in hxcard hxsdkcfg; do
    ! readelf -d "$build/bin/$p" | grep -q 'NEEDED.*libSDL2' || fail "$p links SDL 2 at its start"
done
root=$work/root
dpkg -x "$deb" "$root" || fail "dpkg -x failed"
check_tree "$root/usr"
run_hxcard "$root/usr" deb
# What the package holds is stripped.
for p in hxcard hxsdkcfg printrender hxmodem; do
    ! readelf -S "$root/usr/bin/$p" | grep -q '\.symtab' || fail "the packaged $p is not stripped"
done

# --- lintian ---------------------------------------------------------------------
# What it still says is explained in the package's lintian overrides.
if command -v lintian >/dev/null; then
    lintian --fail-on error,warning "$deb" >"$work/lintian.txt" 2>&1 ||
        fail "lintian: $(grep -v '^running with root' "$work/lintian.txt")"
fi
echo "install tree, hxcard and hxsdkcfg from it, the .deb and lintian: all good"
