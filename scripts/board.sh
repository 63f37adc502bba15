#!/usr/bin/env bash
# The world board server's tests, against both of its databases.
#   scripts/board.sh test   installs what is missing, builds pelora-board and
#                           its tests into build-board/, runs them against
#                           SQLite, then against PostgreSQL in a temporary
#                           cluster (pg_virtualenv) on a Unix socket, as a
#                           user other than root, removed after
set -euo pipefail
source "$(dirname "$0")/on-error.sh"

root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
build="$root/build-board"

packages=(
  build-essential cmake pkg-config ccache
  libsdl2-dev libpng-dev libfreetype-dev libfontconfig-dev
  libgtest-dev
  libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev libpq-dev
  postgresql postgresql-common
)

source "$root/scripts/install-missing.sh"
cache=${PELORA_CACHE:-$HOME/.cache/pelora}
source "$root/scripts/third-party.sh"
use_ccache "$root"

# Runs the server tests inside pg_virtualenv, pointed at its cluster
# through the Unix socket. Called by this script as the cluster's user.
inside_cluster() {
  local socket
  socket=$(psql -tAc "show unix_socket_directories" | cut -d, -f1)
  export PELORA_BOARD_TEST_DATABASE="postgresql:///$PGDATABASE?host=$socket&port=$PGPORT&user=$PGUSER"
  echo "PostgreSQL $PGVERSION on $socket"
  "$@"
}

case "${1:-}" in
  test)
    install_missing "${packages[@]}"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${ccache_options[@]}" \
      -DPELORA_TESTS=ON -DPELORA_BENCH=OFF -DPELORA_BOARD=ON >/dev/null
    cmake --build "$build" -j "$jobs" --target pelora-board pelora-replay \
      board_rules_test board_server_test
    echo "Board tests on SQLite"
    ctest --test-dir "$build" --output-on-failure -j "$jobs" -R '^Board'
    echo "Board tests on PostgreSQL"
    # PostgreSQL refuses to run as root, and the cluster belongs to whoever
    # runs pg_virtualenv: as root, the tests run as nobody from copies that
    # nobody can reach, wherever the clone is.
    tests=("$build/tests/board/board_server_test")
    as_user=()
    stage=
    if [ "$(id -u)" -eq 0 ]; then
      stage=$(mktemp -d /tmp/pelora-board-pg.XXXXXX)
      trap 'rm -rf "$stage"' EXIT
      cp "$build/pelora-board" "$build/pelora-replay" \
        "$build/tests/board/board_server_test" "$root/tests/data/recorded_game.script" "$stage/"
      chmod -R a+rX "$stage"
      tests=(env PELORA_BOARD_EXE="$stage/pelora-board" PELORA_REPLAY_EXE="$stage/pelora-replay"
             PELORA_BOARD_TEST_DATA="$stage" "$stage/board_server_test")
      as_user=(runuser -u nobody -- env HOME="$stage" TMPDIR=/tmp)
    fi
    (cd /tmp && "${as_user[@]}" pg_virtualenv \
      bash -c "$(declare -f inside_cluster); inside_cluster \"\$@\"" inside_cluster "${tests[@]}")
    ;;
  *)
    echo "usage: $0 test" >&2
    exit 2
    ;;
esac
