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
  python3-fonttools fonts-ipafont-gothic chromium firefox-esr ccache
)

# The link at -O2 runs node with Debian's modules; a node that is not
# Debian's needs to be shown where they are.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# emscripten's prebuilt library cache is read-only and must stay the one used.
unset EM_CACHE

source "$root/scripts/install-missing.sh"
source "$root/scripts/cache-entry.sh"
source "$root/scripts/third-party.sh"
use_ccache "$root"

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

# The cache entry wasm-NAME-VERSION (scripts/third-party.sh), made again
# with another emscripten. Arguments: NAME VERSION STEP [ARGS...]
wasm_lib() {
  local tag
  tag="emscripten $(dpkg-query -W -f='${Version}' emscripten)"
  third_party_lib wasm "$1" "$2" "$tag" "${@:3}"
}
# The CMake projects' options for wasm, as emcmake would give them.
wasm_cmake=(-DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

build_zlib() {
  local src version
  read -r src version < <(fetch_source zlib)
  zlib_dir=$cache/wasm-zlib-$version
  wasm_lib zlib "$version" zlib_step "$src"
}
# zlib's own configure, which knows emscripten.
zlib_step() {  # PREFIX WORK SOURCE
  cp -a "$3/." "$2/src"
  (cd "$2/src" &&
     emconfigure ./configure --static --prefix="$1" &&
     emmake make -j "$jobs" libz.a &&
     emmake make install)
}

build_libpng() {
  local src version
  read -r src version < <(fetch_source libpng1.6)
  png_dir=$cache/wasm-libpng-$version
  wasm_lib libpng "$version" cmake_step "$src" "${wasm_cmake[@]}" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF -Dld-version-script=OFF \
    -DZLIB_INCLUDE_DIR="$zlib_dir/include" -DZLIB_LIBRARY="$zlib_dir/lib/libz.a" \
    -DM_LIBRARY=""
}

build_freetype() {
  local src version
  read -r src version < <(fetch_source freetype)
  freetype_dir=$cache/wasm-freetype-$version
  # Only TrueType outlines are read: no colour fonts. zlib is the one above,
  # not FreeType's own copy, which would clash with it at the link.
  wasm_lib freetype "$version" cmake_step "$src" "${wasm_cmake[@]}" \
    -DFT_REQUIRE_ZLIB=ON -DZLIB_INCLUDE_DIR="$zlib_dir/include" \
    -DZLIB_LIBRARY="$zlib_dir/lib/libz.a" \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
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

# What the page is made of: every file to publish but FONT-LICENCE.txt.
page_files=(index.html page.js pelora.js pelora.wasm pelora.data sw.js board.json
            manifest.webmanifest icons/pelora-128.png icons/pelora-256.png
            icons/pelora.svg)

build_page() {  # output folder
  local out=$1 build=$root/build-web
  install_missing "${packages[@]}"
  build_third_party
  emcmake cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DPELORA_WASM_PREFIXES="$zlib_dir;$png_dir;$freetype_dir" \
    -DPELORA_TESTS=OFF -DPELORA_BENCH=OFF "${ccache_options[@]}" >/dev/null
  make_font "$build/page-data"
  cmake --build "$build" -j "$jobs" --target pelora_page pelora_replay_node
  rm -rf "$out"
  mkdir -p "$out"
  (cd "$build/web" && cp --parents "${page_files[@]}" "$out/")
  cp "$build/page-data/font/LICENCE.txt" "$out/FONT-LICENCE.txt"
  # The build's name: in the files' addresses the page asks for, and in
  # the name of the offline copy's cache, so that a new build replaces it.
  local name
  name=$(cd "$out" && cat "${page_files[@]}" | sha256sum | cut -c 1-16)
  sed -i "s/@BUILD@/$name/g" "$out/index.html" "$out/sw.js"
  # For the progress bar where the server does not say the size.
  sed -i "s/@WASM_BYTES@/$(stat -c %s "$out/pelora.wasm")/" "$out/index.html"
  echo "Page built in $out ($(cd "$out" && cat "${page_files[@]}" | gzip -9 | wc -c) bytes gzipped)"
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
    # The page sends its throws to a native pelora-board in its tests.
    install_missing build-essential cmake pkg-config libsdl2-dev libpng-dev libfreetype-dev \
      libfontconfig-dev libcpp-httplib-dev libsqlite3-dev libpq-dev nlohmann-json3-dev
    cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORA_BOARD=ON \
      "${ccache_options[@]}" >/dev/null
    cmake --build "$root/build" -j "$jobs" --target pelora-board pelora-replay
    npm_ready "$root/tests/web"
    PELORA_PAGE="$root/web-out" PELORA_REPLAY_WASM="$root/build-web/web/pelora-replay.js" \
      PELORA_BOARD_PROGRAM="$root/build/pelora-board" \
      node --test "$root/tests/web/"
    ;;
  *)
    echo "usage: $0 build [DIR] | serve [DIR] | test" >&2
    exit 2
    ;;
esac
