#!/usr/bin/env bash
# The build cache's entries (scripts/cache-entry.sh): an entry is trusted
# only when its seal matches what made it and the files it holds, a
# superseded version is removed and nothing else, and tests/web's
# node_modules is installed again after an npm ci cut short.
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

[ "$failures" -eq 0 ] || exit 1
echo "cache entries: all cases pass"
