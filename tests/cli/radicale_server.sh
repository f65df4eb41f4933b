# Sourced by the scripts that sync card directories through a real Radicale:
# a server on 127.0.0.1 (a port the system picks, a temporary storage, the user
# "card" with a random password) and a vdirsyncer configuration per card
# directory.
#
#   work=$(mktemp -d); clean_up_at_exit   Radicale stopped and $work removed however
#                                the script ends
#   start_radicale WORK PYTHON   sets $book (the address book's URL, made empty) and
#                                $user_url (the user's folder), exports
#                                CARDDAV_PASSWORD_FILE
#   upload_book VDIR NAME        makes the address book NAME out of the cards of VDIR
#                                in one request (the quick first sync of a big book)
#                                and sets $book to it
#   vdirsyncer_for DIR           DIR/vdirsyncer.conf for the vdir DIR/vdir and $book,
#                                discovered
#   stop_radicale

radicale_cards_py="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/sync_radicale_cards.py"
radicale_pid=
radicale_python=

start_radicale() {
  local work=$1 python=$2 port= end
  radicale_python=$python
  export CARDDAV_PASSWORD_FILE="$work/password"
  (umask 077 && head -c 24 /dev/urandom | base64 | tr -d '/+=' > "$CARDDAV_PASSWORD_FILE")
  (umask 077 && printf 'card:%s\n' "$(cat "$CARDDAV_PASSWORD_FILE")" > "$work/users")
  # Radicale binds a port the system picks (port 0) and names it in its log
  # (level info), so that no other program can take the port between its
  # choice and the bind.
  cat > "$work/radicale.conf" <<CONF
[server]
hosts = 127.0.0.1:0
[auth]
type = htpasswd
htpasswd_filename = $work/users
htpasswd_encryption = plain
[storage]
filesystem_folder = $work/storage
[logging]
level = info
CONF
  radicale --config "$work/radicale.conf" > "$work/radicale.log" 2>&1 &
  radicale_pid=$!
  # A deadline for a server that never gets ready; a loaded machine can take
  # seconds to start one.
  end=$(($(date +%s) + 60))
  while ! grep -q 'Radicale server ready' "$work/radicale.log"; do
    kill -0 "$radicale_pid" 2>/dev/null && [ "$(date +%s)" -lt "$end" ] || { stop_radicale; return 1; }
    sleep 0.05
  done
  port=$(sed -n "s/.*Listening on '\\[127\\.0\\.0\\.1\\]:\\([0-9]*\\)'.*/\\1/p;T;q" "$work/radicale.log")
  [ -n "$port" ] || { stop_radicale; return 1; }
  "$python" "$radicale_cards_py" wait "http://127.0.0.1:$port/" "$radicale_pid" || { stop_radicale; return 1; }
  user_url="http://127.0.0.1:$port/card/"
  book="${user_url}contacts/"
  "$python" "$radicale_cards_py" addressbook "$book"
}

upload_book() {
  book="$user_url$2/"
  "$radicale_python" "$radicale_cards_py" upload "$book" "$1"
}

vdirsyncer_for() {
  local dir=$1
  mkdir -p "$dir/vdir" "$dir/status"
  cat > "$dir/vdirsyncer.conf" <<CONF
[general]
status_path = "$dir/status/"

[pair cards]
a = "cards_vdir"
b = "cards_server"
collections = null
conflict_resolution = "b wins"

[storage cards_vdir]
type = "filesystem"
path = "$dir/vdir/"
fileext = ".vcf"

[storage cards_server]
type = "carddav"
url = "$book"
username = "card"
password.fetch = ["command", "cat", "$CARDDAV_PASSWORD_FILE"]
CONF
  vdirsyncer --config "$dir/vdirsyncer.conf" discover > "$dir/discover.log" 2>&1 || { cat "$dir/discover.log" >&2; return 1; }
}

stop_radicale() {
  if [ -n "$radicale_pid" ]; then
    kill "$radicale_pid" 2>/dev/null || true
    wait "$radicale_pid" 2>/dev/null || true
    radicale_pid=
  fi
}

clean_up_at_exit() {
  trap 'stop_radicale; rm -rf "$work"' EXIT
  trap 'exit 1' INT TERM HUP
}
