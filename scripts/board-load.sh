#!/usr/bin/env bash
# The world board under load: pelora-board on 127.0.0.1 with its rate limits
# raised and a thread for each kept-alive client, a fresh board each time, and pelora-board-load's 50 clients
# against it (nine reads to one submission of a made-up throw), on SQLite and
# on PostgreSQL (a temporary cluster made by pg_virtualenv, as an ordinary
# user, gone after).
#   scripts/board-load.sh [SECONDS [sqlite|postgresql]...]   60 s, both by default
set -euo pipefail
source "$(dirname "$0")/on-error.sh"

root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 2 ] && jobs=2
seconds=${1:-60}
shift || true
databases=("${@:-sqlite}")
[ $# -eq 0 ] && databases=(sqlite postgresql)

run_load() {  # board options...
  local data out pid port=""
  data=$(mktemp -d)
  out=$data/board.out
  "$root/build/pelora-board" --listen 127.0.0.1:0 --data "$data" \
    --submit-limit 100000000 --read-limit 100000000 --threads 64 "$@" >"$out" 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$out")
    [ -n "$port" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$port" ]; then
    echo "board-load: pelora-board did not start:" >&2
    cat "$out" >&2
    kill "$pid" 2>/dev/null || true
    return 1
  fi
  local status=0
  "$root/build/pelora-board-load" --seconds "$seconds" "http://127.0.0.1:$port" || status=$?
  kill -TERM "$pid"
  wait "$pid" || { echo "board-load: pelora-board did not end cleanly" >&2; cat "$out" >&2; status=1; }
  rm -rf "$data"
  return $status
}

# Inside pg_virtualenv, as the ordinary user: libpq takes the cluster it
# made from its PG* variables.
if [ "${PELORA_LOAD_INSIDE:-}" = postgresql ]; then
  run_load --database postgresql://
  exit
fi

source "$root/scripts/install-missing.sh"
cache=${PELORA_CACHE:-$HOME/.cache/pelora}
source "$root/scripts/third-party.sh"
use_ccache "$root"
install_missing build-essential cmake pkg-config ccache libsdl2-dev libpng-dev libfreetype-dev \
  libfontconfig-dev libcpp-httplib-dev libsqlite3-dev libpq-dev nlohmann-json3-dev \
  postgresql postgresql-common
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORA_BOARD=ON \
  "${ccache_options[@]}" >/dev/null
cmake --build "$root/build" -j "$jobs" --target pelora-board pelora-board-load

for database in "${databases[@]}"; do
  echo "board-load: $database, $seconds s"
  case $database in
    sqlite) run_load ;;
    postgresql)
      # PostgreSQL refuses to run as root: the cluster and the board run as
      # nobody, who can read the build but write only the temporary folder.
      as_user=()
      [ "$(id -u)" = 0 ] && as_user=(runuser -u nobody --)
      (cd /tmp && "${as_user[@]}" env PELORA_LOAD_INSIDE=postgresql \
         pg_virtualenv "$root/scripts/board-load.sh" "$seconds")
      ;;
    *) echo "board-load: no database \"$database\" (sqlite or postgresql)" >&2; exit 2 ;;
  esac
done
