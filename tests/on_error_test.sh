#!/usr/bin/env bash
# A script that stops on a failed command names the script, the line and
# the command (scripts/on-error.sh), and keeps its status; a failure the
# script handles itself says nothing.
set -euo pipefail
helper=$(cd "$(dirname "$0")/../scripts" && pwd)/on-error.sh
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# check NAME BODY STATUS EXPECTED...: runs BODY as the script NAME.sh after
# the usual preamble; it must end with STATUS and say each EXPECTED line
# on stderr, in order, and nothing else. The body starts on line 4.
check() {
  local name=$1 body=$2 want=$3
  shift 3
  printf 'set -euo pipefail\nsource "%s"\n\n%s\n' "$helper" "$body" >"$tmp/$name.sh"
  local status=0
  bash "$tmp/$name.sh" >/dev/null 2>"$tmp/err" || status=$?
  local expected=""
  [ $# -eq 0 ] || expected=$(printf '%s\n' "$@")
  if [ "$status" -ne "$want" ] || [ "$(cat "$tmp/err")" != "$expected" ]; then
    echo "FAIL $name: status $status (want $want), stderr:" >&2
    sed 's/^/  | /' "$tmp/err" >&2
    echo "  wanted:" >&2
    [ -z "$expected" ] || printf '  | %s\n' "$@" >&2
    failures=$((failures + 1))
  fi
}

check top_level 'true
grep -q x /dev/null
echo not reached' 1 \
  'top_level.sh: line 5: `grep -q x /dev/null` failed with status 1'

check in_function 'build() { true; (exit 3); }
build
echo not reached' 3 \
  'in_function.sh: line 4 (in build): `( exit 3 )` failed with status 3'

# A tool looked up before it is installed: both the lookup and the line
# that used it are named.
check lookup 'wine=$(command -v no-such-wine64 || command -v no-such-wine)
echo not reached' 1 \
  'lookup.sh: line 4: `command -v no-such-wine` failed with status 1' \
  'lookup.sh: line 4: `wine=$(command -v no-such-wine64 || command -v no-such-wine)` failed with status 1'

# bash names a pipeline by its last command; the line finds the rest.
check pipeline 'false | cat
echo not reached' 1 \
  'pipeline.sh: line 4: `cat` failed with status 1'

# Handled failures: conditions, || and &&, a condition calling a function.
check handled 'quiet() { false; }
if quiet; then exit 9; fi
false || true
false && exit 9
x=$(false || echo ok)
until quiet; do break; done
! quiet
(false; true) || exit 9' 0

# A script's own message and exit stay as they were.
check own_exit 'echo "own: no DISPLAY" >&2
exit 4' 4 'own: no DISPLAY'

[ "$failures" -eq 0 ] || exit 1
echo "on-error: all cases pass"
