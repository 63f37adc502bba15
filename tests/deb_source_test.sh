#!/usr/bin/env bash
# scripts/deb-source.sh over a stand-in archive (apt-get, apt-cache and
# dpkg-source replaced on PATH): the lists fetched again when a day old, a
# half-unpacked source made again, a new Debian version taken and the old
# one removed, an incomplete version not asked for again, the cached source
# kept offline, and one run at a time on the private apt state.
set -euo pipefail
source "$(dirname "$0")/../scripts/on-error.sh"
script=$(cd "$(dirname "$0")/../scripts" && pwd)/deb-source.sh
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# The archive: $tmp/versions lists what the lists offer, $tmp/broken the
# versions whose files do not all download, $tmp/offline cuts the network.
# Every call is written to $tmp/calls.
mkdir -p "$tmp/bin"
cat >"$tmp/bin/apt-get" <<'EOF'
#!/bin/bash
echo "apt-get $*" >>"$ARCHIVE/calls"
for a in "$@"; do
  case $a in
    update) [ ! -e "$ARCHIVE/offline" ] || { echo "E: offline" >&2; exit 100; }; exit 0 ;;
    *=*) pv=$a ;;
  esac
done
v=${pv#*=}
[ ! -e "$ARCHIVE/offline" ] && ! grep -qxF "$v" "$ARCHIVE/broken" 2>/dev/null ||
  { echo "E: Failed to fetch $pv" >&2; exit 100; }
echo "$v" >"fake_$v.dsc"
EOF
cat >"$tmp/bin/apt-cache" <<'EOF'
#!/bin/bash
echo "apt-cache $*" >>"$ARCHIVE/calls"
sed 's/^/Version: /' "$ARCHIVE/versions" 2>/dev/null
EOF
cat >"$tmp/bin/dpkg-source" <<'EOF'
#!/bin/bash
dsc=${@: -2:1} dir=${@: -1}
mkdir -p "$dir/debian" "$dir/src"
cp "$dsc" "$dir/debian/changelog"
printf 'int x;\n' >"$dir/src/a.c"
EOF
chmod +x "$tmp/bin"/*
export ARCHIVE=$tmp PATH=$tmp/bin:$PATH
dest=$tmp/deb-src

# run [STATUS]: one run for the package "fake"; its output in $out, its
# messages in $tmp/err, the calls it made in $calls.
run() {
  local want=${1:-0} status=0
  : >"$tmp/calls"
  out=$(bash "$script" fake "$dest" 2>"$tmp/err") || status=$?
  calls=$(cat "$tmp/calls")
  if [ "$status" -ne "$want" ]; then
    fail "ended with $status, not $want: $(cat "$tmp/err")"
  fi
}
fail() {
  echo "FAIL ($case): $*" >&2
  failures=$((failures + 1))
}
expect_source() {  # VERSION: the run printed its folder, whole
  [ "$out" = "$dest/fake-$1" ] || fail "printed '$out', not fake-$1"
  [ -f "$dest/fake-$1/src/a.c" ] || fail "fake-$1 is not whole"
}
asked() { grep -q -- "$1" <<<"$calls"; }

case="first run"
echo 1.0-1 >"$tmp/versions"
run
expect_source 1.0-1
asked update || fail "the lists were not fetched"

case="lists fetched today"
run
expect_source 1.0-1
! asked update || fail "the lists were fetched again within the day"
! asked ' source ' || fail "the source was fetched again"

case="a file of the unpacked source gone"
rm "$dest/fake-1.0-1/src/a.c"
run
expect_source 1.0-1
asked ' source .*fake=1.0-1' || fail "the half-unpacked source was used as it was"

case="an unpacked source with a marker but no files (an earlier run killed)"
rm -rf "$dest/fake-1.0-1"/*
touch "$dest/fake-1.0-1.done"
run
expect_source 1.0-1

case="lists a day old, Debian moved on"
touch -d '2 days ago' "$dest/.apt/updated"
touch "$dest/fake_1.0.orig.tar.gz"
printf '1.0-1\n1.0-2\n' >"$tmp/versions"
run
asked update || fail "day-old lists were not fetched again"
expect_source 1.0-2
[ ! -e "$dest/fake-1.0-1" ] || fail "the superseded fake-1.0-1 was kept"
[ ! -e "$dest/fake-1.0-1.done" ] || fail "the superseded marker was kept"
[ ! -e "$dest/fake_1.0.orig.tar.gz" ] || fail "the upstream tarball copied beside it was kept"

case="the newest version incomplete"
printf '1.0-2\n1.0-3\n' >"$tmp/versions"
echo 1.0-3 >"$tmp/broken"
touch -d '2 days ago' "$dest/.apt/updated"
run
expect_source 1.0-2
asked ' source .*fake=1.0-3' || fail "the newest version was not tried"
run
expect_source 1.0-2
! asked ' source ' || fail "the incomplete version was asked for again the same day"

case="the incomplete version made whole the next day"
: >"$tmp/broken"
touch -d '2 days ago' "$dest/.apt/updated"
run
expect_source 1.0-3

case="offline, with day-old lists"
touch "$tmp/offline"
touch -d '2 days ago' "$dest/.apt/updated"
run
expect_source 1.0-3
grep -q 'could not be fetched again' "$tmp/err" || fail "no word that the lists are old"

case="offline, the lists naming a version not here"
printf '1.0-3\n1.0-4\n' >"$tmp/versions"
run
expect_source 1.0-3

case="offline, the cached source half gone"
rm "$dest/fake-1.0-3/src/a.c"
run 1
grep -q 'no version of fake downloads whole' "$tmp/err" || fail "no clear message: $(cat "$tmp/err")"
rm "$tmp/offline"

case="a package the archive does not have"
: >"$tmp/versions"
rm -rf "$dest"
run 1
grep -q 'no source package fake' "$tmp/err" || fail "no clear message: $(cat "$tmp/err")"

case="another run holding the private apt state"
echo 2.0-1 >"$tmp/versions"
mkdir -p "$dest/.apt"
exec 8>"$dest/.apt/lock"
flock 8
: >"$tmp/calls"
bash "$script" fake "$dest" >"$tmp/out" 2>"$tmp/err" 8>&- &
waiting=$!
sleep 1
[ ! -s "$tmp/calls" ] || fail "apt ran while another run held the state: $(cat "$tmp/calls")"
exec 8>&-
wait "$waiting" || fail "the waiting run failed: $(cat "$tmp/err")"
[ "$(cat "$tmp/out")" = "$dest/fake-2.0-1" ] || fail "the waiting run printed '$(cat "$tmp/out")'"

[ "$failures" -eq 0 ] || exit 1
echo "deb-source: all cases pass"
