#!/usr/bin/env bash
# Builds the libFuzzer targets into build-fuzz/ and runs each from its seed
# corpus (fuzz/corpus/) for SECONDS (60 unless given); fails on any finding.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     e.g. scripts/fuzz.sh 3600 image_load
# Targets: image_load high_score replay_script number_format board_submission.
# What a run learns is kept in build-fuzz/corpus/, so longer runs build on earlier ones;
# a finding is written to build-fuzz/findings/ and shown.
set -euo pipefail
source "$(dirname "$0")/on-error.sh"

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(image_load high_score replay_script number_format board_submission)
jobs=$(nproc 2>/dev/null || echo 2)
build="$root/build-fuzz"

packages=(
  cmake pkg-config clang libclang-rt-dev ccache
  libsdl2-dev libpng-dev libfreetype-dev libfontconfig-dev
  libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev libpq-dev
)

source "$root/scripts/install-missing.sh"
cache=${PELORA_CACHE:-$HOME/.cache/pelora}
source "$root/scripts/third-party.sh"
use_ccache "$root"

# libFuzzer options per target: input size, and the memory a run may take.
# The picture loader refuses pictures over 256 MiB decoded before it
# allocates them, so one allocation past 320 MB is a finding.
options_for() {
  case "$1" in
    image_load) echo "-max_len=8192 -malloc_limit_mb=320 -dict=$root/fuzz/image_load.dict" ;;
    high_score) echo "-max_len=64" ;;
    replay_script) echo "-max_len=4096 -dict=$root/fuzz/replay_script.dict" ;;
    number_format) echo "-max_len=14" ;;
    board_submission) echo "-max_len=8192 -dict=$root/fuzz/board_submission.dict" ;;
    *) echo "unknown target $1 (image_load high_score replay_script number_format board_submission)" >&2
       exit 2 ;;
  esac
}

install_missing "${packages[@]}"
CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPELORA_FUZZ=ON -DPELORA_TESTS=OFF -DPELORA_BENCH=OFF -DPELORA_BOARD=ON "${ccache_options[@]}" >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_targets

failed=()
for target in "${targets[@]}"; do
  options=$(options_for "$target")
  mkdir -p "$build/corpus/$target" "$build/findings" "$build/logs"
  log="$build/logs/$target.log"
  echo "Fuzzing $target for $seconds s"
  # The first folder receives what the run learns; the seeds stay as written.
  # shellcheck disable=SC2086
  if "$build/fuzz/${target}_fuzz" $options -max_total_time="$seconds" -timeout=10 \
       -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$build/findings/$target-" \
       "$build/corpus/$target" "$root/fuzz/corpus/$target" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "  $target: ${runs:-?} executions, no findings"
  else
    echo "  $target: FINDING (log: $log)" >&2
    grep -E -A30 '^==[0-9]+==|^(load|reload|rejected|frame|printed)|expected|SUMMARY|Test unit written' \
      "$log" | head -60 >&2
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Findings in: ${failed[*]} (inputs in $build/findings/)" >&2
  exit 1
fi
