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

# round SIDE: the README's one command in that card directory (its vdir is
# ${vdir[SIDE]}, else SIDE/vdir); sync SIDE: the same, which must end well.
declare -A vdir=()
round() {
  local side=$1
  "$hxcardctl" -C "$work/$side/cards" sync --vdirsyncer-config "$work/$side/vdirsyncer.conf" \
    "${vdir[$side]:-$work/$side/vdir}" > "$work/$side/sync.out" 2> "$work/$side/sync.err"
}
sync() {
  round "$1" || { cat "$work/$1/sync.out" "$work/$1/sync.err" >&2; fail "sync of $1"; }
}

# edit SIDE OLD NEW: an edit in that side's HXCARD.DBS (UTF-8 texts).
edit() {
  "$python" "$cards_py" dbs-edit "$work/$1/cards/HXCARD.DBS" "$2" "$3" || fail "edit of $1"
}

# server_has LINE...: the server's vCards hold each line.
server_has() {
  "$python" "$cards_py" raw "$book" | tr -d '\r' > "$work/raw.vcf"
  local line
  for line in "$@"; do
    grep -qxF "$line" "$work/raw.vcf" || { cat "$work/raw.vcf" >&2; fail "the server lost: $line"; }
  done
}

# cards SIDE LINES...: HXCARD.DBS of a side, as GB2312 from UTF-8 lines of eleven values.
cards() {
  local side=$1
  shift
  printf '%s\r\n' "$@" | iconv -f UTF-8 -t GB2312 > "$work/$side/cards/HXCARD.DBS"
}

# expect ROUND LINES...: A, B and the server all hold exactly these cards (the
# server's lines as $server_as_here, a sed script, makes them: a name the card
# fields cannot hold is the server's own).
server_as_here=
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
  listed=$("$python" "$cards_py" server "$book" | sed -e "$server_as_here" | LC_ALL=C sort)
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
"$python" "$cards_py" raw "$book" > "$work/raw.vcf"
grep -q '^BDAY:1990-02-03' "$work/raw.vcf" || fail "the birthday of the phone's card was lost"
grep -q '^TEL;TYPE=home:021-5555' "$work/raw.vcf" || fail "the phone's second number was lost"
grep -q '^TEL;TYPE=cell:139-9999' "$work/raw.vcf" || fail "the phone's mobile number lost its type"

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
grep -q 'the next sync sends them' "$work/B/sync.out" || { cat "$work/B/sync.out" >&2; fail "B did not say the conflict's cards wait"; }
sync B
sync A
expect "conflicting edits keep both versions" '李四|021-3333|' '王五|139-9999|' '张三|010-BBBB|' \
  '张三|010-AAAA|同步冲突：这是服务器上的版本'

# Nothing changed: a round moves nothing.
sync A
sync B
grep -q '0 changes here, 0 changes in the vdir, 0 conflicts' "$work/B/sync.out" || fail "a quiet round changed cards"
expect "a round without changes keeps everything" '李四|021-3333|' '王五|139-9999|' '张三|010-BBBB|' \
  '张三|010-AAAA|同步冲突：这是服务器上的版本'

# A phone's card with labelled number, mail and address, its street edited
# here: only the street changes on the server.
cat > "$work/phone.vcf" <<'EOF'
BEGIN:VCARD
VERSION:3.0
UID:phone-zhaoliu
FN:赵六
N:赵;六;;;
TEL;TYPE=CELL:138-1111
EMAIL;TYPE=WORK:zl@work.cn
ADR;TYPE=HOME:;;中山路1号;北京;;100000;中国
END:VCARD
EOF
"$python" "$cards_py" put "${book}phone-zhaoliu.vcf" "$work/phone.vcf" || fail "PUT of the phone's card"
sync A
edit A '"中山路1号"' '"中山路2号"'
sync A
sync B
now=('李四|021-3333|' '王五|139-9999|' '张三|010-BBBB|' '张三|010-AAAA|同步冲突：这是服务器上的版本' '赵六|138-1111|')
expect "a phone's card edited here" "${now[@]}"
server_has 'TEL;TYPE=CELL:138-1111' 'EMAIL;TYPE=WORK:zl@work.cn' 'ADR;TYPE=HOME:;;中山路2号;北京;;100000;中国'

# Files the sync cannot read put into B's vdir (a phone's export of two cards,
# a text, a card with a photo and nothing else) while B edits a card: the
# rounds go on, name the files, and the edit arrives.
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nUID:two-1\r\nFN:Two One\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nUID:two-2\r\nFN:Two Two\r\nEND:VCARD\r\n' > "$work/B/vdir/export.vcf"
printf 'not a card\n' > "$work/B/vdir/notes.vcf"
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nUID:photo-1\r\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\r\nEND:VCARD\r\n' > "$work/B/vdir/photo.vcf"
edit B '"021-3333"' '"021-4444"'
sync B
for file in export.vcf notes.vcf photo.vcf; do
  grep -q "left alone: $file" "$work/B/sync.out" || { cat "$work/B/sync.out" >&2; fail "B's round did not name $file"; }
done
sync B
sync A
now=('李四|021-4444|' '王五|139-9999|' '张三|010-BBBB|' '张三|010-AAAA|同步冲突：这是服务器上的版本' '赵六|138-1111|')
expect "files that cannot be read stop no round" "${now[@]}"

# A phone edit lands on the server while B's round runs, after B wrote its own
# edit of that card into the vdir (a vdirsyncer on PATH that puts it first):
# vdirsyncer's conflict resolution takes the server's version and hxcardctl
# keeps both. The phone's notes are full: no note is added, none cut.
full='一二三四五六七八九十一二三四五六七八九十一二三四五'
mkdir -p "$work/wrap"
real_vdirsyncer=$(command -v vdirsyncer)
cat > "$work/wrap/vdirsyncer" <<WRAP
#!/bin/sh
if [ -e "$work/landing.vcf" ]; then
  "$python" "$cards_py" put "${book}phone-wangwu.vcf" "$work/landing.vcf" && rm "$work/landing.vcf"
fi
exec "$real_vdirsyncer" "\$@"
WRAP
chmod +x "$work/wrap/vdirsyncer"
"$python" "$cards_py" raw "$book" | tr -d '\r' |
  awk '/^BEGIN:VCARD/{card=""} {card=card $0 "\n"} /^END:VCARD/ && card ~ /UID:phone-wangwu/ {printf "%s", card}' |
  sed -e 's/^TEL;TYPE=cell:139-9999$/TEL;TYPE=cell:139-7777/' -e "s/^END:VCARD\$/NOTE:一\\\\n二\\\\n$full\\nEND:VCARD/" > "$work/landing.vcf"
grep -q '139-7777' "$work/landing.vcf" || { cat "$work/landing.vcf" >&2; fail "the phone's edit was not made"; }
edit B '"139-9999"' '"139-0000"'
PATH="$work/wrap:$PATH" sync B
[ ! -e "$work/landing.vcf" ] || fail "the phone's edit did not land during the round"
grep -q '1 conflict' "$work/B/sync.out" || { cat "$work/B/sync.out" "$work/B/sync.err" >&2; fail "B did not keep both versions"; }
grep -q 'three note lines are full' "$work/B/sync.out" || { cat "$work/B/sync.out" >&2; fail "B did not say the notes were full"; }
sync B
sync A
now=('李四|021-4444|' '王五|139-0000|' "王五|139-7777|一\\n二\\n$full" '张三|010-BBBB|'
     '张三|010-AAAA|同步冲突：这是服务器上的版本' '赵六|138-1111|')
expect "a phone edit landing during a round keeps both" "${now[@]}"
sync A
sync B
grep -q '0 changes here, 0 changes in the vdir, 0 conflicts' "$work/B/sync.out" || fail "the rounds after the conflict did not settle"
expect "the rounds after it settle" "${now[@]}"

# The same with a pair that has no conflict resolution: vdirsyncer stops at
# the card, hxcardctl puts back the .vcf it wrote, and the next round brings
# the phone's version and keeps both.
sed -i '/^conflict_resolution/d' "$work/B/vdirsyncer.conf"
"$python" "$cards_py" raw "$book" | tr -d '\r' |
  awk '/^BEGIN:VCARD/{card=""} {card=card $0 "\n"} /^END:VCARD/ && card ~ /UID:phone-zhaoliu/ {printf "%s", card}' |
  sed -e 's/^TEL;TYPE=CELL:138-1111$/TEL;TYPE=CELL:138-2222/' > "$work/landing.vcf"
grep -q '138-2222' "$work/landing.vcf" || { cat "$work/landing.vcf" >&2; fail "the phone's edit was not made"; }
sed -i "s|phone-wangwu.vcf|phone-zhaoliu.vcf|" "$work/wrap/vdirsyncer"
edit B '"138-1111"' '"138-3333"'
if PATH="$work/wrap:$PATH" round B; then fail "B's round without conflict resolution did not say it stopped"; fi
grep -q 'put back as it was: 赵六' "$work/B/sync.out" || { cat "$work/B/sync.out" "$work/B/sync.err" >&2; fail "B did not put its .vcf back"; }
sync B
grep -q '1 conflict' "$work/B/sync.out" || { cat "$work/B/sync.out" "$work/B/sync.err" >&2; fail "B did not keep both versions"; }
sync B
sync A
now=('李四|021-4444|' '王五|139-0000|' "王五|139-7777|一\\n二\\n$full" '张三|010-BBBB|'
     '张三|010-AAAA|同步冲突：这是服务器上的版本' '赵六|138-3333|' '赵六|138-2222|同步冲突：这是服务器上的版本')
expect "a conflict vdirsyncer cannot resolve keeps both" "${now[@]}"
server_has 'ADR;TYPE=HOME:;;中山路2号;北京;;100000;中国'
echo 'conflict_resolution = "b wins"' > "$work/b-wins"
sed -i '/^collections = null/r '"$work/b-wins" "$work/B/vdirsyncer.conf"

# A card deleted on the phone, which A's own vdirsyncer brings into its vdir
# between rounds, while A edits it: it goes back with what the phone had.
cat > "$work/phone.vcf" <<'EOF'
BEGIN:VCARD
VERSION:3.0
UID:phone-ji
FN:𠮷田㛃
N:𠮷;田㛃;;;
TEL;TYPE=CELL:137-7777
TEL;TYPE=HOME:010-7777
BDAY:1985-05-06
PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ
END:VCARD
EOF
"$python" "$cards_py" put "${book}phone-ji.vcf" "$work/phone.vcf" || fail "PUT of the phone's card"
sync A
sync B
"$python" "$cards_py" delete "${book}phone-ji.vcf" || fail "DELETE of the phone's card"
vdirsyncer --config "$work/A/vdirsyncer.conf" sync > "$work/A/own.log" 2>&1 || { cat "$work/A/own.log" >&2; fail "A's own vdirsyncer"; }
edit A '"137-7777"' '"137-8888"'
sync A
grep -q 'sent again' "$work/A/sync.out" || { cat "$work/A/sync.out" >&2; fail "A did not send the card again"; }
sync B
server_has 'FN:𠮷田㛃' 'TEL;TYPE=CELL:137-8888' 'TEL;TYPE=HOME:010-7777' 'BDAY:1985-05-06' 'PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ'
ji=$("$python" "$cards_py" dbs "$work/A/cards/HXCARD.DBS" | grep '137-8888')
[ "$ji" = '田|137-8888|' ] || fail "A holds $ji for the phone's card"
server_as_here='s/^𠮷田㛃|/田|/'
now+=("$ji")
expect "a card deleted on the phone and edited here comes back whole" "${now[@]}"

# Every line of A's HXCARD.UID damaged and its vdir moved (vdirsyncer told so),
# while A edits 李四 and deletes 赵六: nothing comes twice, nothing deleted
# comes back.
sed -i -e '/^card /s/^\(card [^ ]* [^ ]* \)./\1x/' "$work/A/cards/HXCARD.UID"
mv "$work/A/vdir" "$work/A/vdir-moved"
sed -i "s|$work/A/vdir/|$work/A/vdir-moved/|" "$work/A/vdirsyncer.conf"
vdirsyncer --config "$work/A/vdirsyncer.conf" discover > "$work/A/discover.log" 2>&1 || { cat "$work/A/discover.log" >&2; fail "vdirsyncer discover of the moved vdir"; }
vdir[A]="$work/A/vdir-moved"
edit A '"021-4444"' '"021-5555"'
"$python" - "$work/A/cards/HXCARD.DBS" <<'PY'
import sys
path = sys.argv[1]
lines = open(path, "rb").read().decode("gb18030").split("\r\n")
open(path, "wb").write("\r\n".join(l for l in lines if not l.startswith('"赵六"')).encode("gb18030"))
PY
sync A
grep -q 'tied again by the UID' "$work/A/sync.out" || { cat "$work/A/sync.out" >&2; fail "A did not tie its cards again"; }
sync B
now=('李四|021-5555|' '王五|139-0000|' "王五|139-7777|一\\n二\\n$full" '张三|010-BBBB|'
     '张三|010-AAAA|同步冲突：这是服务器上的版本' "$ji")
expect "a damaged state and a moved vdir cost nothing" "${now[@]}"
sync A
grep -q '0 changes here, 0 changes in the vdir, 0 conflicts' "$work/A/sync.out" || { cat "$work/A/sync.out" >&2; fail "A's next round changed cards"; }

# A big book's quick first sync: C's cards written to its vdir, those without a
# folded line uploaded as a new address book in one request, and the one command
# then finds them on both sides (vdirsyncer matches them and copies none of
# them); the card with the long address goes across as vdirsyncer's one copy.
mkdir -p "$work/C/cards" "$work/C/vdir"
cards C '"赵六","天鹤公司第一事业部","北京市海淀区中关村大街二十七号中关村大厦十二层一二零八室","北京市 海淀区 100080","中国","zl@example.com","","010-6666","备注","",""' \
        '"Bo Wu","","","","","","","555-0199","","",""'
"$hxcardctl" -C "$work/C/cards" sync "$work/C/vdir" > "$work/C/first.out" || fail "the sync of C with its vdir alone"
upload_book "$work/C/vdir" uploaded || fail "the upload of C's vdir"
upload_book "$work/C/vdir" uploaded 2>/dev/null && fail "a second upload replaced the address book"
vdirsyncer_for "$work/C" || fail "vdirsyncer discover (C)"
sync C
copies=$(grep -c 'Copying' "$work/C/sync.err" || true)
same=$(grep -c 'same content on both sides' "$work/C/sync.err" || true)
[ "$copies" = 1 ] && [ "$same" = 1 ] || { cat "$work/C/sync.err" >&2; fail "after the upload vdirsyncer copied $copies cards (not 1) and matched $same (not 1)"; }
grep -q '0 changes here, 0 changes in the vdir, 0 conflicts' "$work/C/sync.out" || fail "the first sync after the upload changed cards"
want=$(printf '%s\n' '赵六|010-6666|备注' 'Bo Wu|555-0199|' | LC_ALL=C sort)
listed=$("$python" "$cards_py" server "$book" | LC_ALL=C sort)
[ "$listed" = "$want" ] || fail "the uploaded address book holds
$listed
instead of
$want"
[ "$(find "$work/C/vdir" -name '*.vcf' | wc -l)" = 2 ] || fail "C's vdir does not hold its 2 cards alone"
echo "ok: a book uploaded in one request is matched card by card"
