#!/usr/bin/env bash
# The recorded game through pelora-replay.exe under Wine, against the Linux
# rows (tests/data/recorded_game.tsv, which the Linux tests hold Linux to)
# and the Linux sound (tests/data/recorded_game.wav.sha256):
#   scripts/windows-replay-check.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/on-error.sh"

build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
wine=${PELORA_WINE:-/usr/lib/wine/wine64}
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine || true)
[ -n "$wine" ] || { echo "replay check: no Wine (set PELORA_WINE, or install wine64)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/pelora-replay-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r "$root/picture" "$work/picture"
(cd "$work" && "$wine" "$build/pelora-replay.exe" --audio game.wav \
   "Z:$root/tests/data/recorded_game.script" >rows.tsv 2>err.txt) ||
  { cat "$work/err.txt" >&2; echo "replay check: pelora-replay.exe failed" >&2; exit 1; }
/usr/bin/python3 "$root/scripts/compare-replay-rows.py" \
  "$root/tests/data/recorded_game.tsv" "$work/rows.tsv" "$work/savedata.dat"
# The sound has no last bits to differ in: the same bytes as on Linux.
want=$(cat "$root/tests/data/recorded_game.wav.sha256")
got=$(sha256sum "$work/game.wav" | cut -d ' ' -f 1)
[ "$got" = "$want" ] ||
  { echo "replay check: the WAV is $got, not Linux's $want" >&2; exit 1; }
