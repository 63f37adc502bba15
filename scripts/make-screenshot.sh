#!/usr/bin/env bash
# Writes data/screenshot.png, the desktop metadata's screenshot: one frame of
# the wind-up after a GOOD catch at full power, taken by pelora-replay from an
# already built tree. The texts come from the machine's Japanese font, so the
# file is only the same where the same font is installed.
#   scripts/make-screenshot.sh [BUILD_DIR]   (default: build)
set -euo pipefail
source "$(dirname "$0")/on-error.sh"

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
replay=$build/pelora-replay
if [ ! -x "$replay" ]; then
  echo "make-screenshot.sh: no $replay; build the game first" >&2
  exit 1
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Frames: X Y BUTTONS [shot]. The first press starts the fall; the fruit
# reaches 340 (a GOOD catch) on the 33rd frame after it; 25 held frames give
# full power; the shot is the 40th frame of the wind-up, aimed up and left.
{
  for _ in 1 2 3; do echo "100 100 0"; done
  echo "100 100 1"
  for _ in $(seq 32); do echo "100 100 0"; done
  for _ in $(seq 25); do echo "100 100 1"; done
  for _ in $(seq 39); do echo "520 230 0"; done
  echo "520 230 0 shot"
} >"$tmp/windup.script"

cp -r "$root/picture" "$tmp/picture"
(cd "$tmp" && "$replay" --shots shots windup.script >rows.tsv)
shot=$(ls "$tmp/shots"/*.png)
mkdir -p "$root/data"
cp "$shot" "$root/data/screenshot.png"
echo "wrote $root/data/screenshot.png"
