#!/usr/bin/env bash
# Builds the Debian packages build-package/pelora_<version>_<arch>.deb and
# pelora-board_<version>_<arch>.deb, checks them with desktop-file-validate,
# appstreamcli, systemd-analyze and lintian, and runs the package test
# (tests/package_test.sh) on the game's.
set -euo pipefail
source "$(dirname "$0")/on-error.sh"

root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
source "$root/scripts/install-missing.sh"
cache=${PELORA_CACHE:-$HOME/.cache/pelora}
source "$root/scripts/third-party.sh"
use_ccache "$root"
install_missing build-essential cmake pkg-config ccache libsdl2-dev libpng-dev libfreetype-dev \
  libfontconfig-dev dpkg-dev file lintian desktop-file-utils appstream \
  libcpp-httplib-dev libsqlite3-dev libpq-dev nlohmann-json3-dev systemd curl

build=$root/build-package
# Debian keeps games' programs in /usr/games; the data folder stays
# ../share/pelora from there.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games \
  -DPELORA_TESTS=OFF -DPELORA_BENCH=OFF -DPELORA_BOARD=ON "${ccache_options[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
(cd "$build" && rm -f pelora_*.deb pelora-board_*.deb && cpack >/dev/null)
deb=$(ls "$build"/pelora_*.deb)
board_deb=$(ls "$build"/pelora-board_*.deb)

# The validators on what the package installs.
check=$(mktemp -d)
trap 'rm -rf "$check"' EXIT
dpkg-deb -x "$deb" "$check"
desktop-file-validate "$check"/usr/share/applications/invalid.pelora.Pelora.desktop
appstreamcli validate --no-net "$check"/usr/share/metainfo/invalid.pelora.Pelora.metainfo.xml
# lintian runs as root only when told to; only errors fail the build.
lintian --allow-root --fail-on error "$deb"

# The board's service as systemd reads it in the package's tree, with the
# system's own targets: any complaint (an unknown key, a missing program)
# fails the build.
board_root=$check/board
dpkg-deb -x "$board_deb" "$board_root"
mkdir -p "$board_root/lib/systemd/system"
cp /lib/systemd/system/*.target /lib/systemd/system/*.slice "$board_root/lib/systemd/system/"
said=$(systemd-analyze verify --man=no --root="$board_root" \
  /usr/lib/systemd/system/pelora-board.service 2>&1) || { echo "$said" >&2; exit 1; }
if [ -n "$said" ]; then
  echo "systemd-analyze verify: $said" >&2
  exit 1
fi
lintian --allow-root --fail-on error,warning "$board_deb"
# The packaged board starts, answers, and ends cleanly on SIGTERM.
mkdir -p "$check/board-data"
"$board_root/usr/bin/pelora-board" --listen 127.0.0.1:0 --data "$check/board-data" >"$check/board.out" 2>&1 &
board_pid=$!
port=""
for _ in $(seq 50); do
  port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$check/board.out")
  [ -n "$port" ] && break
  sleep 0.1
done
health=$(curl -s "http://127.0.0.1:${port:-1}/healthz" || true)
kill -TERM "$board_pid"
wait "$board_pid" || { echo "the packaged pelora-board did not end cleanly" >&2; exit 1; }
[ "$health" = ok ] || { echo "the packaged pelora-board did not answer: $(cat "$check/board.out")" >&2; exit 1; }

bash "$root/tests/package_test.sh" "$deb" "$root/tests/data/recorded_game.script"
echo "Built and checked $deb and $board_deb"
