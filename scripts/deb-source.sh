#!/usr/bin/env bash
# Fetches and unpacks a Debian source package for the cross builds.
#   scripts/deb-source.sh PACKAGE DEST_DIR
# Prints the unpacked source folder. The deb-src lines are derived from the
# machine's own apt sources into a private apt state under DEST_DIR, so the
# system's configuration is never touched and no mirror is named here. The
# newest version whose files all download is taken (a security update may
# lack its .dsc while the release before it is complete).
set -euo pipefail
source "$(dirname "$0")/on-error.sh"

pkg=$1
dest=$(mkdir -p "$2" && cd "$2" && pwd)
state=$dest/.apt
mkdir -p "$state/lists/partial" "$state/sources.list.d"

# Every "deb" source of the machine, once more as "deb-src".
: >"$state/sources.list"
rm -f "$state"/sources.list.d/*
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$state/sources.list"
done
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$state/sources.list.d/$(basename "$f")"
done

apt_opts=(
  -o "Dir::Etc::SourceList=$state/sources.list"
  -o "Dir::Etc::SourceParts=$state/sources.list.d"
  -o "Dir::State::Lists=$state/lists"
  -o "Debug::NoLocking=1"
  -o "APT::Sandbox::User=root"
)
if [ ! -e "$state/updated" ]; then
  apt-get "${apt_opts[@]}" update -qq >&2
  touch "$state/updated"
fi

# Versions the archive offers, newest first.
mapfile -t versions < <(apt-cache "${apt_opts[@]}" showsrc "$pkg" |
  sed -n 's/^Version: //p' | sort -u | sort -r -V)
[ ${#versions[@]} -gt 0 ] || { echo "deb-source: no source package $pkg" >&2; exit 1; }

for v in "${versions[@]}"; do

  dir="$dest/$pkg-${v//:/_}"
  if [ -f "$dest/$pkg-$v.done" ] && [ -d "$dir" ]; then
    echo "$dir"
    exit 0
  fi
  work=$(mktemp -d "$dest/.fetch-XXXXXX")
  if (cd "$work" && apt-get "${apt_opts[@]}" source -qq --download-only "$pkg=$v" >&2); then
    rm -rf "$dir"
    (cd "$work" && dpkg-source --no-check -x ./*.dsc "$dir" >&2)
    rm -rf "$work"
    touch "$dest/$pkg-$v.done"
    echo "$dir"
    exit 0
  fi
  echo "deb-source: $pkg $v does not download whole; trying an older one" >&2
  rm -rf "$work"
done
echo "deb-source: no version of $pkg downloads whole" >&2
exit 1
