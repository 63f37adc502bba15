# Entries of the build cache (a library's install prefix, an unpacked
# source, node_modules) that a run can trust only once they are whole.
# Sourced by the scripts beside it.
#
# A seal inside the entry records what made it (TAG: the options, the
# lockfile's hash) and every file it then held with its size. A run killed
# halfway leaves no seal, or a seal the files no longer match (a file gone,
# cut short, or one more), and the entry is made again.

# seal_entry DIR TAG: DIR is whole, as made with TAG.
seal_entry() {
  local listing
  listing=$(entry_listing "$1")
  printf '%s\n%s\n' "$2" "$listing" >"$1/.pelora-sealed.new"
  mv -f "$1/.pelora-sealed.new" "$1/.pelora-sealed"
}

# entry_sound DIR TAG: DIR was sealed with TAG and still holds what it did.
entry_sound() {
  [ -f "$1/.pelora-sealed" ] || return 1
  [ "$(head -n 1 "$1/.pelora-sealed")" = "$2" ] || return 1
  local listing
  listing=$(entry_listing "$1") || return 1
  [ "$(tail -n +2 "$1/.pelora-sealed")" = "$listing" ]
}

entry_listing() {
  (cd "$1" && find . \( -type f -o -type l \) ! -name '.pelora-sealed*' -printf '%P %s\n' |
     LC_ALL=C sort)
}

# prune_superseded DIR PREFIX KEPT: removes DIR/PREFIX<version> entries
# other than DIR/KEPT (and their seals and locks), what an update of Debian
# left behind. Versions start with a digit, so another package whose name
# merely begins the same is left alone. An entry another run is building
# (its lock held) stays.
prune_superseded() {
  local dir=$1 prefix=$2 kept=$3 entry
  for entry in "$dir/$prefix"[0-9]*; do
    [ -e "$entry" ] || continue
    case "$entry" in
      "$dir/$kept" | *.lock) continue ;;
    esac
    if [ -f "$entry.lock" ]; then
      (flock -n 9 && rm -rf "$entry" "$entry.lock") 9<"$entry.lock" || continue
    else
      rm -rf "$entry"
    fi
    echo "cache: removed $(basename "$entry"), superseded by $kept" >&2
  done
}

# lock_entry PATH / unlock_entry: one run at a time makes or prunes the
# entry PATH (flock on PATH.lock); another waits until it is whole.
lock_entry() {
  exec {entry_lock}>"$1.lock"
  flock "$entry_lock"
}
unlock_entry() { exec {entry_lock}>&-; }

# npm_ready DIR: DIR/node_modules as DIR/package-lock.json asks. npm ci
# starts by clearing node_modules, so one cut short leaves no seal and runs
# again; so does a changed lockfile.
npm_ready() {
  local tag
  tag="npm ci $(sha256sum <"$1/package-lock.json" | cut -d ' ' -f 1)"
  entry_sound "$1/node_modules" "$tag" && return 0
  (cd "$1" && npm ci --no-audit --no-fund --silent)
  seal_entry "$1/node_modules" "$tag"
}
