#!/usr/bin/env bash
# Makes the seven pictures in picture/ again from their sources in
# picture/src/, and the desktop icons in data/icons/ from the fruit, with
# rsvg-convert (librsvg2-bin), python3 and ImageMagick, installed when
# missing; the game itself needs none of them, since the PNGs are committed.
set -euo pipefail
source "$(dirname "$0")/on-error.sh"

root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/install-missing.sh"
install_missing librsvg2-bin imagemagick python3
src=$root/picture/src
out=$root/picture
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

im=convert
command -v magick >/dev/null 2>&1 && im=magick

for name in pelora brokenpelora line frame; do
  rsvg-convert "$src/$name.svg" -o "$tmp/$name.png"
done

# One drawing of the arm, two layers: armU is everything behind the fruit;
# armD, the thumb and finger in front of it, is cut 64 rows lower so that its
# shoulder point is (300, 32) where armU's is (300, 96).
printf '#front { display: none }\n' >"$tmp/back-layer.css"
printf '#back { display: none }\n' >"$tmp/front-layer.css"
rsvg-convert -s "$tmp/back-layer.css" "$src/arm.svg" -o "$tmp/armU.png"
rsvg-convert -s "$tmp/front-layer.css" --top=-64 --page-width=350 --page-height=64 \
  "$src/arm.svg" -o "$tmp/armD.png"

python3 "$src/back.py" >"$tmp/back.svg"
rsvg-convert --unlimited "$tmp/back.svg" -o "$tmp/back++.png"

# Every picture as 8-bit RGBA, also the opaque ones (the game drops the pure
# black pixels of a picture without alpha), with no date chunks so that the
# same sources give the same files.
for name in pelora brokenpelora armU armD back++ line frame; do
  "$im" "$tmp/$name.png" -strip -define png:exclude-chunks=date,time \
    -define png:compression-level=9 "PNG32:$out/$name.png"
done
ls -l "$out"/*.png

# The desktop icons: the whole fruit cut square, in the hicolor theme's
# folders, so the tree installs as it stands.
icons=$root/data/icons/hicolor
mkdir -p "$icons/scalable/apps"
sed -e 's/width="80" height="60" viewBox="0 0 80 60"/width="58" height="58" viewBox="25 0 58 58"/' \
  "$src/pelora.svg" >"$tmp/icon.svg"
if ! grep -q 'viewBox="25 0 58 58"' "$tmp/icon.svg"; then
  echo "make-pictures.sh: the fruit's svg element changed; update the icon's square" >&2
  exit 1
fi
cp "$tmp/icon.svg" "$icons/scalable/apps/pelora.svg"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "$icons/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" "$tmp/icon.svg" -o "$tmp/icon-$size.png"
  "$im" "$tmp/icon-$size.png" -strip -define png:exclude-chunks=date,time \
    -define png:compression-level=9 "PNG32:$icons/${size}x${size}/apps/pelora.png"
done
ls -l "$icons"/*/apps/pelora.*
