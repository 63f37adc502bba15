#!/usr/bin/env bash
# The build cache's entries (scripts/cache-entry.sh): an entry is trusted
# only when its seal matches what made it and the files it holds, a
# superseded version is removed and nothing else, tests/web's
# node_modules is installed again after an npm ci cut short, and the
# third-party libraries and Wine's prefix are made once and reused.
set -euo pipefail
source "$(dirname "$0")/../scripts/on-error.sh"
source "$(dirname "$0")/../scripts/cache-entry.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A library's install prefix as a cross build leaves it.
make_prefix() {
  rm -rf "$1"
  mkdir -p "$1/lib/pkgconfig" "$1/include"
  printf 'archive' >"$1/lib/libpng16.a"
  printf 'Name: libpng\n' >"$1/lib/pkgconfig/libpng.pc"
  printf '#define PNG\n' >"$1/include/png.h"
  ln -s libpng16.a "$1/lib/libpng.a"
}

# What may happen to a prefix after it was sealed, and whether it is then
# still to be trusted.
while IFS='|' read -r what damage sound; do
  entry=$tmp/mingw-libpng-1.6.39-6
  make_prefix "$entry"
  seal_entry "$entry" "12-posix -DPNG_SHARED=OFF"
  tag="12-posix -DPNG_SHARED=OFF"
  eval "$damage"
  result=no
  entry_sound "$entry" "$tag" && result=yes
  [ "$result" = "$sound" ] || fail "$what: sound is $result, not $sound"
done <<'EOF'
untouched|:|yes
built with other options|tag="12-posix -DPNG_SHARED=ON"|no
built by another compiler|tag="13-posix -DPNG_SHARED=OFF"|no
a library gone|rm "$entry/lib/libpng16.a"|no
a header cut short|: >"$entry/include/png.h"|no
a link gone|rm "$entry/lib/libpng.a"|no
a file more (an install run again on top, killed)|touch "$entry/lib/libz.a"|no
no seal (marked the old way, half installed)|rm "$entry/.pelora-sealed"; echo "-DPNG_SHARED=OFF" >"$entry/.complete"|no
a seal cut short|head -n 2 "$entry/.pelora-sealed" >"$entry/x" && mv "$entry/x" "$entry/.pelora-sealed"|no
an empty folder|rm -rf "$entry" && mkdir "$entry"|no
an empty folder, for a build with no options|rm -rf "$entry" && mkdir "$entry"; tag=""|no
EOF

# Pruning: the other versions of the one library go, with their locks;
# another library whose name starts the same, and an entry another run is
# making, stay.
cache=$tmp/cache
mkdir -p "$cache"
for e in mingw-sdl2-2.26.5+dfsg-1 mingw-sdl2-2.30.0+dfsg-1 mingw-sdl2-image-2.6.3 \
         mingw-sdl2-2.28.0 mingw-freetype-2.12.1; do
  make_prefix "$cache/$e"
done
touch "$cache/mingw-sdl2-2.26.5+dfsg-1.lock" "$cache/mingw-sdl2-2.30.0+dfsg-1.lock"
exec 7>"$cache/mingw-sdl2-2.28.0.lock"
flock 7
prune_superseded "$cache" mingw-sdl2- mingw-sdl2-2.30.0+dfsg-1 2>"$tmp/err"
exec 7>&-
left=$(cd "$cache" && ls -A | tr '\n' ' ')
[ "$left" = "mingw-freetype-2.12.1 mingw-sdl2-2.28.0 mingw-sdl2-2.28.0.lock mingw-sdl2-2.30.0+dfsg-1 mingw-sdl2-2.30.0+dfsg-1.lock mingw-sdl2-image-2.6.3 " ] ||
  fail "after pruning: $left"
grep -q 'removed mingw-sdl2-2.26.5+dfsg-1, superseded by mingw-sdl2-2.30.0+dfsg-1' "$tmp/err" ||
  fail "pruning said: $(cat "$tmp/err")"

# tests/web's node_modules, with npm standing in: installed once, again
# after an npm ci cut short or a changed lockfile, not otherwise.
mkdir -p "$tmp/bin" "$tmp/web"
cat >"$tmp/bin/npm" <<'EOF'
#!/bin/bash
echo "npm $*" >>"$NPM_CALLS"
rm -rf node_modules
mkdir -p node_modules/puppeteer-core/lib
echo 'module.exports = {}' >node_modules/puppeteer-core/lib/index.js
EOF
chmod +x "$tmp/bin/npm"
export NPM_CALLS=$tmp/npm-calls PATH=$tmp/bin:$PATH
echo '{"lockfileVersion": 3}' >"$tmp/web/package-lock.json"
while IFS='|' read -r what before runs; do
  : >"$NPM_CALLS"
  eval "$before"
  npm_ready "$tmp/web"
  [ "$(wc -l <"$NPM_CALLS")" -eq "$runs" ] || fail "node_modules $what: npm ran $(wc -l <"$NPM_CALLS") times, not $runs"
  [ -f "$tmp/web/node_modules/puppeteer-core/lib/index.js" ] || fail "node_modules $what: not installed"
done <<'EOF'
missing|:|1
installed|:|0
cut short (a package half there, no seal)|rm -rf "$tmp/web/node_modules" && mkdir -p "$tmp/web/node_modules/puppeteer-core"|1
a package removed|rm -rf "$tmp/web/node_modules/puppeteer-core/lib"|1
with a changed lockfile|echo '{"lockfileVersion": 3, "x": 1}' >"$tmp/web/package-lock.json"|1
EOF

# The third-party builder shared by the MinGW and the wasm builds
# (scripts/third-party.sh), with a step standing in for CMake: it runs once
# per version and tag, a failed step leaves nothing trusted and says why,
# and a new version removes only the same platform's older entry.
source "$(dirname "$0")/../scripts/third-party.sh"
cache=$tmp/third-party
jobs=1
mkdir -p "$cache"
export STEP_CALLS=$tmp/step-calls
fake_step() {  # PREFIX WORK [fail]
  echo "$1" >>"$STEP_CALLS"
  echo "compiling"
  make_prefix "$1"
  [ "${3:-}" != fail ] || { echo "png.c: error: no zlib"; return 1; }
}
make_prefix "$cache/wasm-libpng-1.6.39-2"
make_prefix "$cache/mingw-libpng-1.6.39-2"
seal_entry "$cache/mingw-libpng-1.6.39-2" "12 -DPNG_SHARED=OFF"
while IFS='|' read -r what version tag arg runs status; do
  : >"$STEP_CALLS"
  result=0
  # shellcheck disable=SC2086
  (third_party_lib mingw libpng "$version" "$tag" fake_step $arg) 2>"$tmp/err" || result=$?
  [ "$(wc -l <"$STEP_CALLS")" -eq "$runs" ] ||
    fail "third party, $what: the step ran $(wc -l <"$STEP_CALLS") times, not $runs"
  [ "$result" -eq "$status" ] || fail "third party, $what: status $result, not $status"
  if [ "$status" -ne 0 ]; then
    grep -q 'png.c: error: no zlib' "$tmp/err" && grep -q 'mingw-libpng-.* failed' "$tmp/err" ||
      fail "third party, $what: said $(cat "$tmp/err")"
  fi
done <<'EOF'
whole, same options|1.6.39-2|12 -DPNG_SHARED=OFF||0|0
other options|1.6.39-2|12 -DPNG_SHARED=ON||1|0
then the same again|1.6.39-2|12 -DPNG_SHARED=ON||0|0
a step that fails|1.6.39-3|12 -DPNG_SHARED=ON|fail|1|1
after the failure|1.6.39-3|12 -DPNG_SHARED=ON||1|0
EOF
left=$(cd "$cache" && ls -d -- */ | tr '\n' ' ')
[ "$left" = "mingw-libpng-1.6.39-3/ wasm-libpng-1.6.39-2/ " ] || fail "third party: left $left"

# Wine's prefix: made once per Wine version; each run gets a copy of its
# own that holds nothing of the last run's and shares no file with the one
# kept; a new Wine's replaces the old.
cache=$tmp/wine-cache
export MAKE_CALLS=$tmp/make-calls
fake_wineboot() {  # DIR
  echo "$1" >>"$MAKE_CALLS"
  mkdir -p "$1/drive_c/windows/system32"
  echo 'Software\Wine' >"$1/user.reg"
  echo dll >"$1/drive_c/windows/system32/kernel32.dll"
  [ -z "${WINEBOOT_FAILS:-}" ] || return 1
}
copy=$tmp/build-windows/wine
while IFS='|' read -r what version before makes; do
  : >"$MAKE_CALLS"
  eval "$before"
  (wine_prefix_copy "$version" fake_wineboot "$copy") 2>/dev/null || true
  [ "$(wc -l <"$MAKE_CALLS")" -eq "$makes" ] ||
    fail "Wine prefix, $what: made $(wc -l <"$MAKE_CALLS") times, not $makes"
  if [ -n "${WINEBOOT_FAILS:-}" ]; then
    unset WINEBOOT_FAILS
    continue
  fi
  [ "$(cat "$copy/user.reg" 2>/dev/null)" = 'Software\Wine' ] &&
    [ ! -e "$copy/drive_c/left-over" ] && [ ! -e "$copy/.pelora-sealed" ] ||
    fail "Wine prefix, $what: not a fresh copy: $(cd "$copy" && find . | tr '\n' ' ')"
  # What a run does in its copy.
  echo 'Software\Wine\Changed' >>"$copy/user.reg"
  echo x >"$copy/drive_c/left-over"
  entry_sound "$cache/wine-prefix-$version" "wine $version" ||
    fail "Wine prefix, $what: the kept prefix changed with the copy"
done <<'EOF'
a first run|8.0~repack-4|:|1
the next run|8.0~repack-4|:|0
wineboot killed halfway, Wine updated|9.0~repack-1|export WINEBOOT_FAILS=1|1
the run after that|9.0~repack-1|:|1
EOF
left=$(cd "$cache" && ls -d -- */ | tr '\n' ' ')
[ "$left" = "wine-prefix-9.0~repack-1/ " ] || fail "Wine prefix: left $left"

[ "$failures" -eq 0 ] || exit 1
echo "cache entries: all cases pass"
