#!/usr/bin/env bash
# Fetches and unpacks a Debian source package for the cross builds.
#   scripts/deb-source.sh PACKAGE DEST_DIR
# Prints the unpacked source folder. The deb-src lines are derived from the
# machine's own apt sources into a private apt state under DEST_DIR, so the
# system's configuration is never touched and no mirror is named here. The
# newest version whose files all download is taken (a security update may
# lack its .dsc while the release before it is complete).
#
# The source lists are fetched again when a day old, so a version Debian has
# superseded (and may no longer serve) gives way to the new one; offline,
# the lists and sources already here serve. Other versions of PACKAGE are
# then removed. One run at a time uses the private state and DEST_DIR.
set -euo pipefail
source "$(dirname "$0")/on-error.sh"
source "$(dirname "$0")/cache-entry.sh"

pkg=$1
dest=$(mkdir -p "$2" && cd "$2" && pwd)
state=$dest/.apt
mkdir -p "$state/lists/partial" "$state/sources.list.d"

# apt's own locking is off (its lock files are the system's); this one
# keeps two builds side by side from writing the lists or unpacking the
# same package at once.
exec 9>"$state/lock"
flock 9

# What a run killed while fetching left behind.
rm -rf "$dest"/.fetch-*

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
if [ -z "$(find "$state/updated" -mmin -1440 2>/dev/null)" ]; then
  if apt-get "${apt_opts[@]}" update -qq >&2; then
    touch "$state/updated"
  elif [ -e "$state/updated" ]; then
    echo "deb-source: the source lists could not be fetched again; using those of $(date -r "$state/updated" +%F)" >&2
  else
    echo "deb-source: the source lists could not be fetched (offline?)" >&2
  fi
fi

# Versions the archive offers, newest first.
mapfile -t versions < <(apt-cache "${apt_opts[@]}" showsrc "$pkg" 2>/dev/null |
  sed -n 's/^Version: //p' | sort -u | sort -r -V)

# The source of VERSION, unpacked and whole: already here, or fetched now.
# A version that did not download whole is not asked for again until the
# lists are fetched again.
take() {
  local v=$1 dir="$dest/$pkg-${1//:/_}"
  local failed="$dest/.incomplete-$pkg-${1//:/_}"
  entry_sound "$dir" "$pkg $v" && return 0
  [ "$failed" -nt "$state/updated" ] && return 1
  echo "deb-source: fetching $pkg $v" >&2
  local work
  work=$(mktemp -d "$dest/.fetch-XXXXXX")
  if ! (cd "$work" && apt-get "${apt_opts[@]}" source -qq --download-only "$pkg=$v" >&2); then
    rm -rf "$work"
    touch "$failed"
    echo "deb-source: $pkg $v does not download whole; trying an older one" >&2
    return 1
  fi
  rm -rf "$dir" "$failed"
  (cd "$work" && dpkg-source --no-check --no-copy -x ./*.dsc "$dir" >&2)
  rm -rf "$work"
  seal_entry "$dir" "$pkg $v"
}

chosen=""
for v in "${versions[@]}"; do
  if take "$v"; then
    chosen=$pkg-${v//:/_}
    break
  fi
done
if [ -z "$chosen" ]; then
  # Offline, or the lists name only versions no longer served: the newest
  # whole one here still builds.
  mapfile -t here < <(printf '%s\n' "$dest/$pkg-"[0-9]* | sort -r -V)
  for dir in "${here[@]}"; do
    [ -d "$dir" ] || continue
    v=${dir##*/"$pkg"-}
    if entry_sound "$dir" "$pkg ${v/_/:}"; then
      echo "deb-source: using $pkg $v from earlier; no newer one downloads now" >&2
      echo "$dir"
      exit 0
    fi
  done
  if [ ${#versions[@]} -eq 0 ]; then
    echo "deb-source: no source package $pkg in the lists" >&2
  else
    echo "deb-source: no version of $pkg downloads whole" >&2
  fi
  exit 1
fi
prune_superseded "$dest" "$pkg-" "$chosen"
# Upstream tarballs an older dpkg-source call copied beside the sources.
rm -f "$dest/${pkg}_"*
find "$dest" -maxdepth 1 -name ".incomplete-$pkg-*" ! -newer "$state/updated" -delete 2>/dev/null || true
echo "$dest/$chosen"
