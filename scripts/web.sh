#!/usr/bin/env bash
# Pelora in the browser: a WebAssembly build with Debian's emscripten.
#   scripts/web.sh build [DIR]   builds the page into DIR (default web-out/)
#   scripts/web.sh serve [DIR]   serves DIR on http://127.0.0.1:8080/
#   scripts/web.sh test          builds, then runs the browser tests
# zlib, libpng and FreeType are built for wasm from Debian's source packages
# once per Debian version (asked for daily), into
# ${PELORA_CACHE:-$HOME/.cache/pelora}/wasm-<package>-<version>/.
set -euo pipefail
source "$(dirname "$0")/on-error.sh"

root=$(cd "$(dirname "$0")/.." && pwd)
cache=${PELORA_CACHE:-$HOME/.cache/pelora}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 2 ] && jobs=2

packages=(
  emscripten nodejs npm cmake make dpkg-dev xz-utils
  python3-fonttools fonts-ipafont-gothic chromium
)

# The link at -O2 runs node with Debian's modules; a node that is not
# Debian's needs to be shown where they are.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# emscripten's prebuilt library cache is read-only and must stay the one used.
unset EM_CACHE

source "$root/scripts/install-missing.sh"
source "$root/scripts/cache-entry.sh"

# Fetches a Debian source package into the cache; prints "folder version".
fetch_source() {
  local pkg=$1 dir
  mkdir -p "$cache/deb-src"
  dir=$(bash "$root/scripts/deb-source.sh" "$pkg" "$cache/deb-src" 2>>"$cache/deb-src/fetch.log") || {
    tail -n 20 "$cache/deb-src/fetch.log" >&2
    exit 1
  }
  echo "$dir" "${dir##*/"$pkg"-}"
}

# Runs a build step quietly; a failure shows the end of its log.
quietly() {  # log file, command...
  local log=$1
  shift
  if ! "$@" >>"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "web: failed: $* (whole log: $log)" >&2
    exit 1
  fi
}

# The cache entry wasm-NAME-VERSION, made by BUILDER OUT_DIR (which sees
# src and version) unless it is already whole and made with this
# emscripten; then the entries of NAME's other versions go.
wasm_lib() {  # NAME VERSION BUILDER
  local name=$1 builder=$3 out=$cache/wasm-$1-$2 tag
  tag="emscripten $(dpkg-query -W -f='${Version}' emscripten)"
  lock_entry "$out"
  if ! entry_sound "$out" "$tag"; then
    rm -rf "$out"
    "$builder" "$out"
    seal_entry "$out" "$tag"
  fi
  unlock_entry
  prune_superseded "$cache" "wasm-$name-" "wasm-$name-$2"
}

build_zlib() {
  local src version
  read -r src version < <(fetch_source zlib)
  zlib_dir=$cache/wasm-zlib-$version
  wasm_lib zlib "$version" make_zlib
}
make_zlib() {
  local out=$1 work log
  echo "Building zlib $version for wasm"
  work=$(mktemp -d)
  log=$work/build.log
  cp -a "$src/." "$work/src"
  (cd "$work/src" &&
     quietly "$log" emconfigure ./configure --static --prefix="$out" &&
     quietly "$log" emmake make -j "$jobs" libz.a &&
     quietly "$log" emmake make install)
  rm -rf "$work"
}

build_libpng() {
  local src version
  read -r src version < <(fetch_source libpng1.6)
  png_dir=$cache/wasm-libpng-$version
  wasm_lib libpng "$version" make_libpng
}
make_libpng() {
  local out=$1 work log
  echo "Building libpng $version for wasm"
  work=$(mktemp -d)
  log=$work/build.log
  quietly "$log" emcmake cmake -S "$src" -B "$work/build" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$out" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF -Dld-version-script=OFF \
    -DZLIB_INCLUDE_DIR="$zlib_dir/include" -DZLIB_LIBRARY="$zlib_dir/lib/libz.a" \
    -DM_LIBRARY=""
  quietly "$log" cmake --build "$work/build" -j "$jobs"
  quietly "$log" cmake --install "$work/build"
  rm -rf "$work"
}

build_freetype() {
  local src version
  read -r src version < <(fetch_source freetype)
  freetype_dir=$cache/wasm-freetype-$version
  wasm_lib freetype "$version" make_freetype
}
make_freetype() {
  local out=$1 work log
  echo "Building FreeType $version for wasm"
  work=$(mktemp -d)
  log=$work/build.log
  # Only TrueType outlines are read: no colour fonts. zlib is the one above,
  # not FreeType's own copy, which would clash with it at the link.
  quietly "$log" emcmake cmake -S "$src" -B "$work/build" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$out" \
    -DBUILD_SHARED_LIBS=OFF \
    -DFT_REQUIRE_ZLIB=ON -DZLIB_INCLUDE_DIR="$zlib_dir/include" \
    -DZLIB_LIBRARY="$zlib_dir/lib/libz.a" \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  quietly "$log" cmake --build "$work/build" -j "$jobs"
  quietly "$log" cmake --install "$work/build"
  rm -rf "$work"
}

build_third_party() {
  build_zlib
  build_libpng
  build_freetype
}

# The one face the page ships: the Gothic face cut down to the characters of
# the game's texts and numbers, renamed as its licence asks of modified fonts.
make_font() {  # output folder
  local out=$1
  mkdir -p "$out/font"
  /usr/bin/python3 "$root/platform/web/make_font.py" \
    /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf \
    "$root/presentation/texts.cpp" "$out/font/pelora-gothic.ttf"
  {
    cat "$root/platform/web/FONT-NOTE.txt"
    echo
    cat /usr/share/doc/fonts-ipafont-gothic/copyright
  } >"$out/font/LICENCE.txt"
}

build_page() {  # output folder
  local out=$1 build=$root/build-web
  install_missing "${packages[@]}"
  build_third_party
  emcmake cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DPELORA_WASM_PREFIXES="$zlib_dir;$png_dir;$freetype_dir" \
    -DPELORA_TESTS=OFF -DPELORA_BENCH=OFF >/dev/null
  make_font "$build/page-data"
  cmake --build "$build" -j "$jobs" --target pelora_page pelora_replay_node
  rm -rf "$out"
  mkdir -p "$out"
  cp "$build"/web/index.html "$build"/web/pelora.js "$build"/web/pelora.wasm \
     "$build"/web/pelora.data "$out/"
  cp "$build/page-data/font/LICENCE.txt" "$out/FONT-LICENCE.txt"
  echo "Page built in $out ($(cat "$out"/* | gzip -9 | wc -c) bytes gzipped)"
}

case "${1:-}" in
  deps)
    install_missing "${packages[@]}"
    build_third_party
    echo "zlib $zlib_dir"; echo "libpng $png_dir"; echo "freetype $freetype_dir"
    ;;
  build)
    build_page "${2:-$root/web-out}"
    ;;
  serve)
    dir=${2:-$root/web-out}
    [ -f "$dir/index.html" ] || build_page "$dir"
    echo "Pelora at http://127.0.0.1:${PELORA_PORT:-8080}/ (Ctrl+C ends)"
    exec /usr/bin/python3 -m http.server --bind 127.0.0.1 --directory "$dir" "${PELORA_PORT:-8080}"
    ;;
  test)
    build_page "$root/web-out"
    npm_ready "$root/tests/web"
    PELORA_PAGE="$root/web-out" PELORA_REPLAY_WASM="$root/build-web/web/pelora-replay.js" \
      node --test "$root/tests/web/"
    ;;
  *)
    echo "usage: $0 build [DIR] | serve [DIR] | test" >&2
    exit 2
    ;;
esac
