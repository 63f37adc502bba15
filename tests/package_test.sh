#!/usr/bin/env bash
# The Debian package as a player gets it: unpacked into a temporary prefix,
# its pelora-replay started from an unrelated folder plays a recorded game
# to its landing with the installed pictures. The record and the log must
# land in that working folder, the player's own ones in
# HOME/.local/share/pelora must stay as they were, and the frames must be
# those of a run started in a folder holding the pictures (and not those of
# a run without any).
#   tests/package_test.sh PACKAGE.deb SCRIPT
set -euo pipefail
source "$(dirname "$0")/../scripts/on-error.sh"

deb=$(realpath "$1")
script=$(realpath "$2")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "package test: $*" >&2
  exit 1
}

dpkg-deb -x "$deb" "$tmp/root"
replay=$(find "$tmp/root" -name pelora-replay -type f | head -n 1)
[ -x "$replay" ] || fail "no pelora-replay in $deb"
data=$(dirname "$replay")/../share/pelora
[ -d "$data/picture" ] || fail "no share/pelora/picture in $deb"

# The recorded game, with frame 185 (the first flight) marked for a shot.
awk '!/^[[:space:]]*(#|$)/ && ++frames == 185 { $0 = $0 " shot" } { print }' \
  "$script" >"$tmp/game.script"
shot=frame-00185.png
grep -q ' shot$' "$tmp/game.script" || fail "the script has no frame 185"

# runs FOLDER HOME: the packaged replay in FOLDER, nothing else in its way.
run() {
  mkdir -p "$1" "$2"
  (cd "$1" && env -i HOME="$2" PATH=/usr/bin:/bin \
     "$replay" --shots "$1/shots" "$tmp/game.script" >"$1/rows" 2>"$1/err") ||
    fail "pelora-replay failed in $1: $(cat "$1/err")"
}

# Installed: started elsewhere, with a player's own record and log in HOME.
own="$tmp/home/.local/share/pelora"
mkdir -p "$own"
printf '\000\220\027\306\000\200\073\306\000\220\027\306' >"$own/savedata.dat"
echo "the player's last game" >"$own/Log.txt"
cp -p "$own/savedata.dat" "$tmp/players-record"
run "$tmp/elsewhere" "$tmp/home"
saved="$tmp/elsewhere"
[ -s "$saved/savedata.dat" ] || fail "no savedata.dat in the working folder $saved"
[ "$(stat -c %s "$saved/savedata.dat")" = 12 ] || fail "savedata.dat is not 12 bytes"
grep -q "pictures from" "$saved/Log.txt" || fail "Log.txt does not say where the pictures came from"
cmp -s "$own/savedata.dat" "$tmp/players-record" || fail "the player's own savedata.dat was rewritten"
[ "$(cat "$own/Log.txt")" = "the player's last game" ] || fail "the player's own Log.txt was recreated"
[ "$(ls "$own")" = "$(printf 'Log.txt\nsavedata.dat')" ] || fail "files added to $own"
[ ! -s "$tmp/elsewhere/err" ] || fail "unexpected stderr: $(cat "$tmp/elsewhere/err")"

# The same game from a folder holding the pictures, as the game always ran.
mkdir -p "$tmp/beside"
cp -r "$data/picture" "$tmp/beside/"
run "$tmp/beside" "$tmp/home2"
[ -s "$tmp/beside/savedata.dat" ] || fail "no savedata.dat beside the pictures"
cmp -s "$tmp/elsewhere/rows" "$tmp/beside/rows" || fail "the rows differ between the two runs"
cmp -s "$tmp/elsewhere/shots/$shot" "$tmp/beside/shots/$shot" ||
  fail "the installed run's frame differs from the one beside the pictures"

# And from a folder with an empty picture/: nothing drawn but the texts.
mkdir -p "$tmp/bare/picture"
run "$tmp/bare" "$tmp/home3"
if cmp -s "$tmp/bare/shots/$shot" "$tmp/elsewhere/shots/$shot"; then
  fail "the installed run drew no pictures"
fi
echo "package test: $(basename "$deb") plays from $tmp/elsewhere, record kept there, the player's own untouched"
