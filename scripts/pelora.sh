#!/usr/bin/env bash
# Set-up, build and run for Pelora on Debian or Ubuntu.
#   scripts/pelora.sh play   installs what is missing, builds, starts the game
#   scripts/pelora.sh test   installs what is missing, builds, runs every test
#   scripts/pelora.sh board  installs what is missing, builds the page and the
#                            world board, serves both on 127.0.0.1:8080
#   scripts/pelora.sh windows [zip|test|build]   the Windows build (scripts/windows.sh)
set -euo pipefail
source "$(dirname "$0")/on-error.sh"

root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# What the game needs; the tests add theirs.
game_packages=(
  build-essential cmake pkg-config ccache
  libsdl2-dev libpng-dev libfreetype-dev libfontconfig-dev
  fonts-ipafont-gothic fonts-dejavu-core
)
# The world board's server.
board_packages=(
  libcpp-httplib-dev libsqlite3-dev libpq-dev nlohmann-json3-dev
)
test_packages=(
  libgtest-dev libbenchmark-dev libpixman-1-dev
  xvfb xauth
  libxtst-dev libxss-dev openbox
  libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev libpq-dev
)

source "$root/scripts/install-missing.sh"
cache=${PELORA_CACHE:-$HOME/.cache/pelora}
source "$root/scripts/third-party.sh"
use_ccache "$root"

build() {  # build folder, extra CMake options... [-- targets...]
  local dir=$1
  shift
  local options=() targets=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  targets=("$@")
  cmake -S "$root" -B "$root/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${ccache_options[@]}" \
    "${options[@]}" >/dev/null
  cmake --build "$root/$dir" -j "$jobs" ${targets[@]+--target "${targets[@]}"}
}

# Runs a command with a display: the session's own, or a virtual one.
with_display() {
  if [ -n "${DISPLAY:-}" ] && [ "${PELORA_VIRTUAL_DISPLAY:-0}" != 1 ]; then
    "$@"
  else
    # Large enough for the window at scale 3 (1920 x 1440). No reset when
    # the last client leaves: tests run side by side, and one that connects
    # while the server resets is refused.
    xvfb-run -a -s "-screen 0 2048x1536x24 -noreset" "$@"
  fi
}

case "${1:-}" in
  play)
    install_missing "${game_packages[@]}"
    build build -DPELORA_TESTS=OFF -DPELORA_BENCH=OFF -- pelora
    cd "$root"
    exec ./build/pelora
    ;;
  test)
    install_missing "${game_packages[@]}" "${test_packages[@]}"
    build build -DPELORA_TESTS=ON -DPELORA_BENCH=ON
    build build-sanitize -DPELORA_SANITIZE=ON -DPELORA_TESTS=ON -DPELORA_BENCH=OFF
    export PELORA_VIRTUAL_DISPLAY=1
    with_display ctest --test-dir "$root/build" --output-on-failure -j "$jobs"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      with_display ctest --test-dir "$root/build-sanitize" --output-on-failure -j "$jobs"
    ;;
  board)  # the page at /, the board at /board, its data in board-data/
    install_missing "${game_packages[@]}" "${board_packages[@]}"
    bash "$root/scripts/web.sh" build "$root/web-out"
    build build -DPELORA_BOARD=ON -- pelora-board
    mkdir -p "${PELORA_BOARD_DATA:=$root/board-data}"
    echo "Pelora and its world board at http://127.0.0.1:${PELORA_PORT:-8080}/ (Ctrl+C ends)"
    exec "$root/build/pelora-board" --listen "127.0.0.1:${PELORA_PORT:-8080}" \
      --data "$PELORA_BOARD_DATA" --page "$root/web-out"
    ;;
  web | serve | web-test)  # the browser build: scripts/web.sh
    exec bash "$root/scripts/web.sh" "$([ "$1" = web ] && echo build || echo "${1#web-}")" "${@:2}"
    ;;
  windows)
    exec bash "$root/scripts/windows.sh" "${@:2}"
    ;;
  *)
    echo "usage: $0 play|test|board|web|serve|web-test|windows" >&2
    exit 2
    ;;
esac
