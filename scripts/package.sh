#!/usr/bin/env bash
# Builds the Debian package build-package/pelora_<version>_<arch>.deb, checks
# it with desktop-file-validate, appstreamcli and lintian, and runs the
# package test (tests/package_test.sh) on it.
set -euo pipefail
source "$(dirname "$0")/on-error.sh"

root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
source "$root/scripts/install-missing.sh"
cache=${PELORA_CACHE:-$HOME/.cache/pelora}
source "$root/scripts/third-party.sh"
use_ccache "$root"
install_missing build-essential cmake pkg-config ccache libsdl2-dev libpng-dev libfreetype-dev \
  libfontconfig-dev dpkg-dev file lintian desktop-file-utils appstream

build=$root/build-package
# Debian keeps games' programs in /usr/games; the data folder stays
# ../share/pelora from there.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games \
  -DPELORA_TESTS=OFF -DPELORA_BENCH=OFF "${ccache_options[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
(cd "$build" && rm -f pelora_*.deb && cpack >/dev/null)
deb=$(ls "$build"/pelora_*.deb)

# The validators on what the package installs.
check=$(mktemp -d)
trap 'rm -rf "$check"' EXIT
dpkg-deb -x "$deb" "$check"
desktop-file-validate "$check"/usr/share/applications/invalid.pelora.Pelora.desktop
appstreamcli validate --no-net "$check"/usr/share/metainfo/invalid.pelora.Pelora.metainfo.xml
# lintian runs as root only when told to; only errors fail the build.
lintian --allow-root --fail-on error "$deb"

bash "$root/tests/package_test.sh" "$deb" "$root/tests/data/recorded_game.script"
echo "Built and checked $deb"
