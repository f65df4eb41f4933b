#!/usr/bin/env bash
# Two card directories, A and B, each with its own vdir and vdirsyncer
# configuration, synced through a real Radicale on 127.0.0.1 (a free port, a
# temporary storage, a user with a random password) by the one command of the
# README: hxcardctl sync --vdirsyncer-config FILE VDIR, which runs vdirsyncer
# sync, the sync and vdirsyncer sync again. After every round both directories
# and the server's address book (listed through CardDAV) must hold the same
# cards. Radicale is stopped at the end, however the test ends.
#
# Usage: sync_radicale_test.sh HXCARDCTL PYTHON
set -euo pipefail

hxcardctl=$1
python=$2
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cards_py="$here/sync_radicale_cards.py"
source "$here/radicale_server.sh"
for tool in radicale vdirsyncer; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
clean_up_at_exit

fail() {
  echo "FAIL: $*" >&2
  echo "--- radicale.log" >&2
  cat "$work/radicale.log" >&2 || true
  exit 1
}

start_radicale "$work" "$python" || fail "Radicale did not start, or the address book could not be made"
for side in A B; do
  mkdir -p "$work/$side/cards"
  vdirsyncer_for "$work/$side" || fail "vdirsyncer discover ($side)"
done

# sync SIDE: the README's one command in that card directory.
sync() {
  local side=$1
  "$hxcardctl" -C "$work/$side/cards" sync --vdirsyncer-config "$work/$side/vdirsyncer.conf" "$work/$side/vdir" \
    > "$work/$side/sync.out" 2> "$work/$side/sync.err" ||
    { cat "$work/$side/sync.out" "$work/$side/sync.err" >&2; fail "sync of $side"; }
}

# cards SIDE LINES...: HXCARD.DBS of a side, as GB2312 from UTF-8 lines of eleven values.
cards() {
  local side=$1
  shift
  printf '%s\r\n' "$@" | iconv -f UTF-8 -t GB2312 > "$work/$side/cards/HXCARD.DBS"
}

# expect ROUND LINES...: A, B and the server all hold exactly these cards.
expect() {
  local round=$1
  shift
  local want
  want=$(printf '%s\n' "$@" | LC_ALL=C sort)
  for side in A B; do
    local got
    got=$("$python" "$cards_py" dbs "$work/$side/cards/HXCARD.DBS" | LC_ALL=C sort)
    [ "$got" = "$want" ] || fail "$round: $side holds
$got
instead of
$want"
  done
  local listed
  listed=$("$python" "$cards_py" server "$book" | LC_ALL=C sort)
  [ "$listed" = "$want" ] || fail "$round: the server holds
$listed
instead of
$want"
  echo "ok: $round"
}

# --- the rounds -----------------------------------------------------------------
cards A '"张三","天鹤公司","","","","zs@example.com","","010-1111","","",""' \
        '"李四","","","上海","","","","021-2222","","",""' \
        '"Ann Lee","","","","","","","555-0100","","",""'
sync A
sync B
expect "cards added on A are on B" '张三|010-1111|' '李四|021-2222|' 'Ann Lee|555-0100|'

# A phone stores a card with more than the fields hold; B edits it and 李四.
cat > "$work/phone.vcf" <<'EOF'
BEGIN:VCARD
VERSION:3.0
UID:phone-wangwu
FN:王五
N:王;五;;;
TEL;TYPE=cell:138-0000
TEL;TYPE=home:021-5555
BDAY:1990-02-03
END:VCARD
EOF
"$python" "$cards_py" put "${book}phone-wangwu.vcf" "$work/phone.vcf" || fail "PUT of the phone's card"
sync B
cards B '"Ann Lee","","","","","","","555-0100","","",""' \
        '"李四","","","上海","","","","021-3333","","",""' \
        '"王五","","","","","","","139-9999","","",""' \
        '"张三","天鹤公司","","","","zs@example.com","","010-1111","","",""'
sync B
sync A
expect "edits on B reach A" '张三|010-1111|' '李四|021-3333|' 'Ann Lee|555-0100|' '王五|139-9999|'
"$python" "$cards_py" raw "$book" | grep -q '^BDAY:1990-02-03' || fail "the birthday of the phone's card was lost"
"$python" "$cards_py" raw "$book" | grep -q '^TEL;TYPE=home:021-5555' || fail "the phone's second number was lost"

# A deletes Ann Lee.
cards A '"李四","","","上海","","","","021-3333","","",""' \
        '"王五","","","","","","","139-9999","","",""' \
        '"张三","天鹤公司","","","","zs@example.com","","010-1111","","",""'
sync A
sync B
expect "a deletion on A removes the card on B" '张三|010-1111|' '李四|021-3333|' '王五|139-9999|'

# Both edit 张三 before either syncs: A first, then B, then A again.
cards A '"李四","","","上海","","","","021-3333","","",""' \
        '"王五","","","","","","","139-9999","","",""' \
        '"张三","天鹤公司","","","","zs@example.com","","010-AAAA","","",""'
cards B '"李四","","","上海","","","","021-3333","","",""' \
        '"王五","","","","","","","139-9999","","",""' \
        '"张三","天鹤公司","","","","zs@example.com","","010-BBBB","","",""'
sync A
sync B
grep -q '1 conflict' "$work/B/sync.out" || { cat "$work/B/sync.out" >&2; fail "B did not report the conflict"; }
sync A
expect "conflicting edits keep both versions" '李四|021-3333|' '王五|139-9999|' '张三|010-BBBB|' \
  '张三|010-AAAA|同步冲突：这是服务器上的版本'

# Nothing changed: a round moves nothing.
sync A
sync B
grep -q '0 changes here, 0 changes in the vdir, 0 conflicts' "$work/B/sync.out" || fail "a quiet round changed cards"
expect "a round without changes keeps everything" '李四|021-3333|' '王五|139-9999|' '张三|010-BBBB|' \
  '张三|010-AAAA|同步冲突：这是服务器上的版本'
