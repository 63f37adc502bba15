# shellcheck shell=bash
# What the cross builds share: third-party libraries built once into the
# build cache, the compiler cache every build goes through, and Wine's
# prefix. Sourced by the scripts beside it, after cache-entry.sh; they set
# cache (the build cache's folder) and jobs.

# use_ccache ROOT: every compile of this run through ccache, its files in
# the build cache (outside the clone, so a fresh clone finds them) and
# capped in size. Paths under ROOT are hashed relative to it, so another
# clone of the same commit compiles nothing again. Sets ccache_options, the
# CMake options that ask for it.
use_ccache() {
  export CCACHE_DIR=${CCACHE_DIR:-$cache/ccache}
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-2G}
  export CCACHE_BASEDIR=$1
  export CCACHE_NOHASHDIR=1
  ccache_options=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
}

# third_party_lib PLATFORM NAME VERSION TAG STEP [ARGS...]: the cache entry
# PLATFORM-NAME-VERSION, made by `STEP PREFIX WORK ARGS...` (install into
# PREFIX, build in the scratch folder WORK) unless it is already whole and
# was made with TAG (the compiler and options); then the entries of NAME's
# other versions go. A failed step shows the end of its log and stops.
third_party_lib() {
  local platform=$1 name=$2 version=$3 tag=$4
  shift 4
  local prefix=$cache/$platform-$name-$version
  mkdir -p "$cache"
  lock_entry "$prefix"
  if ! entry_sound "$prefix" "$tag"; then
    echo "third party: building $(basename "$prefix")" >&2
    local work
    work=$(mktemp -d "$cache/.build-XXXXXX")
    rm -rf "$prefix"
    if ! "$1" "$prefix" "$work" "${@:2}" >"$work/log" 2>&1; then
      tail -n 40 "$work/log" >&2
      echo "third party: building $(basename "$prefix") failed (whole log: $work/log)" >&2
      exit 1
    fi
    seal_entry "$prefix" "$tag"
    rm -rf "$work"
  fi
  unlock_entry
  prune_superseded "$cache" "$platform-$name-" "$platform-$name-$version"
}

# cmake_step PREFIX WORK SOURCE OPTIONS...: a CMake project configured with
# OPTIONS (the toolchain among them), built and installed as static
# libraries, with $jobs compilers at a time. A step for third_party_lib.
cmake_step() {
  local prefix=$1 work=$2 source=$3
  shift 3
  cmake -S "$source" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "${ccache_options[@]}" "$@" &&
    cmake --build "$work/build" -j "$jobs" &&
    cmake --install "$work/build"
}

# wine_prefix_copy VERSION MAKE COPY: COPY made afresh from the pristine
# prefix wine-prefix-VERSION in the cache, which `MAKE DIR` makes once per
# Wine version (wineboot is slow). Each run then has a prefix, and so a
# wineserver, of its own: nothing it does reaches another run's. The
# previous copy's wineserver must be down before this.
wine_prefix_copy() {
  local version=$1 make=$2 copy=$3
  local pristine=$cache/wine-prefix-$version tag="wine $version"
  mkdir -p "$cache"
  lock_entry "$pristine"
  if ! entry_sound "$pristine" "$tag"; then
    echo "third party: making $(basename "$pristine")" >&2
    rm -rf "$pristine"
    mkdir -p "$pristine"
    if ! "$make" "$pristine"; then
      echo "third party: making $(basename "$pristine") failed" >&2
      exit 1
    fi
    seal_entry "$pristine" "$tag"
  fi
  rm -rf "$copy"
  mkdir -p "$(dirname "$copy")"
  cp -a --reflink=auto "$pristine" "$copy"
  rm -f "$copy"/.pelora-sealed*
  unlock_entry
  prune_superseded "$cache" wine-prefix- "wine-prefix-$version"
}
