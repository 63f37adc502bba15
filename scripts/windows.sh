#!/usr/bin/env bash
# Pelora for Windows x86_64: cross-built here with MinGW-w64, tested under Wine.
#   scripts/windows.sh libs    the cross-built libraries only
#   scripts/windows.sh build   libraries (once per version), then build-windows/
#   scripts/windows.sh test    build, then every test under Wine: ctest, the
#                              recorded game against Linux, the real window
#   scripts/windows.sh zip     build, then out/pelora-VERSION-windows-x86_64.zip
# SDL2, libpng, FreeType and GoogleTest are built from Debian's sources as
# static libraries, once per Debian version (asked for daily), into
# ${PELORA_CACHE:-~/.cache/pelora}/mingw-NAME-VERSION/.
set -euo pipefail
source "$(dirname "$0")/on-error.sh"

root=$(cd "$(dirname "$0")/.." && pwd)
cache=${PELORA_CACHE:-$HOME/.cache/pelora}
build=$root/build-windows
jobs=2
toolchain=$root/cmake/mingw-w64-x86_64.cmake

packages=(
  cmake pkg-config dpkg-dev python3 python3-fonttools fonts-ipafont-gothic zip unzip ccache
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
  libz-mingw-w64-dev googletest wine wine64 xvfb xauth xdotool imagemagick procps
)

say() { echo "windows: $*" >&2; }
source "$root/scripts/install-missing.sh"
source "$root/scripts/cache-entry.sh"
source "$root/scripts/third-party.sh"
use_ccache "$root"

# One CMake project cross-built and installed into the cache as
# mingw-NAME-VERSION (scripts/third-party.sh), made again when the compiler
# or the options change. Arguments: NAME VERSION SOURCE_DIR CMAKE_OPTIONS...
cross_build_lib() {
  local name=$1 version=$2 source=$3
  shift 3
  local tag
  tag="$(x86_64-w64-mingw32-gcc-posix -dumpfullversion) $*"
  third_party_lib mingw "$name" "$version" "$tag" cmake_step "$source" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" "$@"
}

# The unpacked Debian source of PACKAGE, the newest version Debian serves
# (deb-source.sh asks again once a day); sets src and version.
debian_source() {
  src=$(bash "$root/scripts/deb-source.sh" "$1" "$cache/deb-src")
  version=${src##*/"$1"-}
}

build_libs() {
  mkdir -p "$cache"
  local src version
  debian_source libsdl2
  sdl=$cache/mingw-sdl2-$version
  # The game uses SDL's video, events, renderer, timers and audio (the
  # sound). No game controllers, haptics, sensors or power.
  cross_build_lib sdl2 "$version" "$src" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF \
    -DSDL_XINPUT=OFF -DSDL_VULKAN=OFF

  debian_source libpng1.6
  png=$cache/mingw-libpng-$version
  cross_build_lib libpng "$version" "$src" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
    -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF

  # The system's zlib, which libpng links too (FreeType's own copy of it
  # would clash); nothing else optional.
  debian_source freetype
  freetype=$cache/mingw-freetype-$version
  cross_build_lib freetype "$version" "$src" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON

  version=$(dpkg-query -W -f='${Version}' googletest)
  gtest=$cache/mingw-googletest-$version
  cross_build_lib googletest "$version" /usr/src/googletest
}

# Wine in a prefix of its own under the build folder, quiet, without the
# crash dialog (which waits forever when there is a display).
export WINEPREFIX=$build/wine
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
# Wine names the host's files in the locale's character set: without UTF-8
# (as in CI's empty environment) it cannot make a folder with a Japanese
# name, which any Windows can.
[ "$(locale charmap 2>/dev/null)" = UTF-8 ] || export LC_ALL=C.UTF-8

# Wine's programs, looked up only once the packages are in: wine64 itself
# where Debian keeps it (its wine wrapper complains without 32-bit Wine).
# The checks run from ctest are told the same one.
find_wine() {
  wine=/usr/lib/wine/wine64
  [ -x "$wine" ] || wine=$(command -v wine64 || command -v wine || true)
  wineserver=/usr/lib/wine/wineserver
  [ -x "$wineserver" ] || wineserver=$(command -v wineserver || true)
  if [ -z "$wine" ] || [ -z "$wineserver" ]; then
    say "no wine64 or wineserver, though the wine packages are installed"
    exit 1
  fi
  export PELORA_WINE=$wine
}

# The prefix is a fresh copy, for each run, of one made once per version of
# Wine (scripts/third-party.sh); a persistent wineserver in it, so that each
# program Wine runs does not start its own and leave its helpers holding
# ctest's pipes open.
wine_up() {
  # The last run's wineserver, if still up, holds the old copy.
  [ -d "$WINEPREFIX" ] && wine_down
  wine_prefix_copy "$(dpkg-query -W -f='${Version}' wine64 | tr ':' '_')" make_wine_prefix \
    "$WINEPREFIX"
  "$wineserver" -p </dev/null >/dev/null 2>&1 || true
  "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
}
wine_down() { "$wineserver" -k >/dev/null 2>&1 || true; "$wineserver" -w 2>/dev/null || true; }

# A new prefix in DIR, quiet and without the crash dialog (which waits
# forever when there is a display); its wineserver gone when it is whole.
make_wine_prefix() {
  WINEPREFIX=$1 "$wine" wineboot -i </dev/null >/dev/null 2>&1 || true
  WINEPREFIX=$1 "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog \
    /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1 &&
    WINEPREFIX=$1 "$wineserver" -w
}

build_game() {
  build_libs
  wine_up
  trap wine_down EXIT
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORA_TESTS=ON -DPELORA_BENCH=OFF "${ccache_options[@]}" \
    "-DCMAKE_FIND_ROOT_PATH=$sdl;$png;$freetype;$gtest" >/dev/null
  # The face the programs find beside them, the tests' included, where the
  # system has no Japanese Gothic (as under Wine).
  # Made again when the texts change.
  [ "$build/font/pelora-gothic.ttf" -nt "$root/presentation/texts.cpp" ] ||
    fallback_font "$build/font"
  mkdir -p "$build/tests"
  cp "$build/font/pelora-gothic.ttf" "$build/"
  cp "$build/font/pelora-gothic.ttf" "$build/tests/"
  cmake --build "$build" -j "$jobs"
}

# The fallback face shipped beside the .exe: Debian's IPA Gothic cut down to
# the characters the game writes and renamed, as its licence asks of a
# changed copy; the licence (within Debian's copyright file) goes with it.
fallback_font() {
  local out=$1
  mkdir -p "$out"
  # Debian's own python, the one its fonttools package serves.
  /usr/bin/python3 "$root/scripts/subset-font.py" \
    /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf "$out/pelora-gothic.ttf"
  cp /usr/share/doc/fonts-ipafont-gothic/copyright "$out/pelora-gothic-LICENSE.txt"
}

# ctest runs each test program through Wine (the recorded game's comparison
# with Linux among them); then the zip's own pelora.exe plays on an X display.
run_tests() {
  ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs"
  # Wine's desktop process, started by the tests without a display, would
  # stay with the prefix's server and refuse the game a window: a fresh
  # server, so that the window check's first program starts it on Xvfb.
  wine_down
  "$wineserver" -p </dev/null >/dev/null 2>&1 || true
  make_zip
  rm -rf "$build/unzipped"
  mkdir -p "$build/unzipped"
  (cd "$build/unzipped" && unzip -q "$root/out/$zip_name.zip")
  with_x bash "$root/scripts/windows-window-check.sh" "$build/unzipped/$zip_name" \
    "$build/window.png"
}

with_x() { xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$@"; }  # see pelora.sh

# The project's VERSION when it has one, else what git says of the commit.
version() {
  local v
  v=$(sed -n 's/^project(pelora VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
  [ -n "$v" ] || v=$(git -C "$root" describe --tags --always --dirty 2>/dev/null || true)
  echo "${v:-0}"
}

make_zip() {
  local v
  v=$(version)
  local name=pelora-$v-windows-x86_64
  zip_name=$name
  local stage=$build/zip/$name
  rm -rf "$build/zip"
  mkdir -p "$stage" "$root/out"
  # Without the debugging information the build keeps.
  x86_64-w64-mingw32-strip -o "$stage/pelora.exe" "$build/pelora.exe"
  x86_64-w64-mingw32-strip -o "$stage/pelora-replay.exe" "$build/pelora-replay.exe"
  cp -r "$root/picture" "$stage/picture"
  rm -rf "$stage/picture/src"
  cp "$build/font/pelora-gothic.ttf" "$build/font/pelora-gothic-LICENSE.txt" "$stage/"
  cp "$root/dist/windows/README.txt" "$stage/README.txt"
  rm -f "$root/out/$name.zip"
  (cd "$build/zip" && zip -qr -X "$root/out/$name.zip" "$name")
  say "made out/$name.zip"
}

case "${1:-zip}" in
  libs) install_missing "${packages[@]}"; build_libs ;;
  build) install_missing "${packages[@]}"; find_wine; build_game ;;
  test) install_missing "${packages[@]}"; find_wine; build_game; run_tests ;;
  zip) install_missing "${packages[@]}"; find_wine; build_game; make_zip ;;
  *) echo "usage: $0 build|test|zip" >&2; exit 2 ;;
esac
