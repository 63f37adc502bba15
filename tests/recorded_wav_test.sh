#!/usr/bin/env bash
# The sound of the recorded game, byte for byte as kept in
# tests/data/recorded_game.wav.sha256: the mixer's integer arithmetic gives
# the same bytes on every system (the Windows check holds pelora-replay.exe
# to the same file). After a deliberate change of a sound, make it anew with
#   pelora-replay --audio game.wav tests/data/recorded_game.script >/dev/null
#   sha256sum game.wav | cut -d ' ' -f 1 > tests/data/recorded_game.wav.sha256
# (in an empty folder with picture/) and listen to the new game.wav first.
#   tests/recorded_wav_test.sh PELORA_REPLAY
set -euo pipefail
source "$(dirname "$0")/../scripts/on-error.sh"

replay=$1
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/pelora-wav-XXXXXX")
trap 'rm -rf "$work"' EXIT
ln -s "$root/picture" "$work/picture"
(cd "$work" && "$replay" --audio game.wav "$root/tests/data/recorded_game.script" >/dev/null)
want=$(cat "$root/tests/data/recorded_game.wav.sha256")
got=$(sha256sum "$work/game.wav" | cut -d ' ' -f 1)
if [ "$got" != "$want" ]; then
  echo "the recorded game's WAV is $got, not the kept $want" >&2
  exit 1
fi
