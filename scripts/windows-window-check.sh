#!/usr/bin/env bash
# The real pelora.exe under Wine on an X display, driven from outside:
#   scripts/windows-window-check.sh DIR [SCREENSHOT.png]
# DIR holds pelora.exe (a build folder, or the unpacked zip with its own
# picture/). The window is titled "Pelora" with a 640x480 client area and
# the texts drawn; a throw played with real mouse events lands and saves 12
# bytes and is heard through SDL's disk driver; a second copy ends with 255
# and opens no window; closing the window ends the game with 0. Needs DISPLAY, xdotool, ImageMagick's import,
# procps's pgrep and the Wine settings of scripts/windows.sh, which
# installs them all.
set -euo pipefail
source "$(dirname "$0")/on-error.sh"

build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
wine=${PELORA_WINE:-/usr/lib/wine/wine64}
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine || true)
[ -n "$wine" ] || { echo "window check: no Wine (set PELORA_WINE, or install wine64)" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "window check: no DISPLAY" >&2; exit 1; }
for tool in xdotool import convert pgrep; do
  command -v "$tool" >/dev/null || { echo "window check: no $tool" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/pelora-window-XXXXXX")
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
if [ -d "$build/picture" ]; then
  cp -r "$build/picture" "$work/picture"
else
  cp -r "$root/picture" "$work/picture"
fi

fail() {
  echo "window check: $*" >&2
  [ -f "$work/Log.txt" ] && sed 's/^/  Log.txt: /' "$work/Log.txt" >&2
  exit 1
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# Wine's Direct3D shows nothing on Xvfb (its OpenGL and SDL's software
# renderer do), so the check takes SDL's software one; the game itself keeps
# Direct3D, the renderer every Windows has.
export SDL_RENDER_DRIVER=software
# The first copy plays its sound into a file through SDL's disk driver, as a
# sound card would; the later ones find whatever sound Wine has, or none.
(cd "$work" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=sound.raw \
  exec "$wine" "$build/pelora.exe" </dev/null >/dev/null 2>&1) &
game_pid=$!

find_window() { window=$(xdotool search --name '^Pelora$' 2>/dev/null | head -n 1); [ -n "$window" ]; }
window=""
wait_for 60 find_window || fail "no window titled Pelora"
wait_for 20 grep -q 'kit started' "$work/Log.txt" || fail "the kit did not start"

# The client area as the game's own Windows calls report it, and the X
# window Wine made for it.
grep -q 'client area 640x480' "$work/Log.txt" || fail "the client area is not 640x480"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -ge 640 ] && [ "$HEIGHT" -ge 480 ] || fail "the window is ${WIDTH}x${HEIGHT}"
echo "window check: \"Pelora\", X window ${WIDTH}x${HEIGHT}, client 640x480"

# The texts: the Japanese face found, and text-grey pixels (64, 64, 64) on
# the first screen, where only the start prompt and the high score are.
face=$(sed -n 's/^font: face //p' "$work/Log.txt" | head -n 1)
[ -n "$face" ] || fail "no face for the texts"
sleep 1
import -window "$window" "$work/shot.png"
grey=$(convert "$work/shot.png" -fill black +opaque "rgb(64,64,64)" -fill white \
  -opaque "rgb(64,64,64)" -format "%[fx:round(mean*w*h)]" info:)
[ -z "${2:-}" ] || cp "$work/shot.png" "$2"
[ "$grey" -gt 200 ] || fail "the texts are not drawn ($grey text-grey pixels)"
echo "window check: texts drawn ($grey text-grey pixels) with $face"

# A second copy, started in the same folder: refused at once, said on
# stderr, no second window, and the first copy's Log.txt left as it was.
status=0
(cd "$work" && "$wine" "$build/pelora.exe" </dev/null >/dev/null 2>"$work/second.err") ||
  status=$?
grep -q 'another copy' "$work/second.err" || fail "the second copy does not say why"
grep -q 'kit started' "$work/Log.txt" || fail "the second copy touched the first one's Log.txt"
[ "$status" -eq 255 ] || fail "a second copy ended with $status, not 255"
[ "$(xdotool search --name '^Pelora$' | wc -l)" -eq 1 ] || fail "the second copy opened a window"
echo "window check: a second copy ends with 255"

# The throw. The client area's corner on the screen: the X window is the
# client area when the window manager draws the frame, else Wine draws it
# inside and the client sits at the bottom right of the X window.
client_x=$((X + WIDTH - 640))
client_y=$((Y + HEIGHT - 480))
xdotool windowactivate "$window" 2>/dev/null || xdotool windowfocus "$window" || true
xdotool mousemove $((client_x + 520)) $((client_y + 230))
# Clicks held for a few frames and let go for longer, so that every press
# and every release shows in some frame even when frames come slowly under
# Wine: the first starts the fall, one of them lands while the fruit passes
# the hand and catches it (a weak throw, far too short a hold to crush it),
# the wind-up aims up and to the left.
deadline=$((SECONDS + 90))
until [ -f "$work/savedata.dat" ]; do
  [ $SECONDS -lt $deadline ] || fail "no landing saved within 90 s"
  xdotool mousedown 1
  sleep 0.12
  xdotool mouseup 1
  sleep 0.2
done
sleep 0.5
size=$(stat -c %s "$work/savedata.dat")
[ "$size" -eq 12 ] || fail "savedata.dat has $size bytes, not 12"
echo "window check: a throw by mouse landed and saved $(od -An -tx1 "$work/savedata.dat")"

# Its sound: the driver named in Log.txt, and the samples in the file.
grep -q 'sound through the disk audio driver: 48000 Hz' "$work/Log.txt" ||
  fail "no sound through SDL's disk driver"
peak=$(/usr/bin/python3 -c 'import array, sys
data = open(sys.argv[1], "rb").read()
samples = array.array("h", data[: len(data) // 2 * 2])
print(max((abs(v) for v in samples), default=0))' "$work/sound.raw")
[ "$peak" -gt 1000 ] || fail "the throw was not heard (peak $peak in sound.raw)"
echo "window check: the throw heard through SDL's disk driver (peak $peak)"

# Closing: Alt+F4 to the focused window, as a player would.
xdotool windowactivate "$window" 2>/dev/null || true
xdotool key --window "$window" alt+F4
status=0
timeout 30 tail --pid="$game_pid" -f /dev/null || fail "still running 30 s after Alt+F4"
wait "$game_pid" || status=$?
game_pid=""
[ "$status" -eq 0 ] || fail "closing ended the game with $status, not 0"
echo "window check: closing ends with 0"

# A copy killed outright leaves nothing that keeps the next one out.
start_game() {
  rm -f "$work/Log.txt"
  (cd "$work" && exec "$wine" "$build/pelora.exe" </dev/null >/dev/null 2>&1) &
  game_pid=$!
  window=""
  wait_for 60 find_window || fail "no window titled Pelora"
  wait_for 20 grep -q 'kit started' "$work/Log.txt" || fail "the kit did not start"
}
start_game
# Wine with or without a sound card: sound, or one line saying there is none.
grep -Eq '^(sound through the .* audio driver|no sound: )' "$work/Log.txt" ||
  fail "Log.txt says nothing of the sound"
echo "window check: $(grep -E '^(sound through|no sound: )' "$work/Log.txt")"
kill -KILL "$game_pid"
wait "$game_pid" 2>/dev/null || true
wait_for 20 sh -c '! xdotool search --name "^Pelora\$" >/dev/null' || fail "the killed copy's window stays"
start_game
xdotool key --window "$window" alt+F4
timeout 30 tail --pid="$game_pid" -f /dev/null || fail "still running 30 s after Alt+F4"
status=0
wait "$game_pid" || status=$?
game_pid=""
[ "$status" -eq 0 ] || fail "the copy after a killed one ended with $status"
echo "window check: a killed copy leaves the next one free to start"

# Wine may let an ended copy's process go a little after its launcher; until
# it has, the one-copy mutex rightly refuses the next copy. Only this run's
# copies count: this user's, started as this folder's pelora.exe (Wine
# shows a program's command line as it was given), not another user's or
# another build's game, whose mutex lives in another Wine prefix.
own_copy=^$(printf '%s' "$build/pelora.exe" | sed 's/[][\.*^$(){}+?|]/\\&/g')'( |$)'
no_own_copy() { ! pgrep -u "$(id -u)" -f "$own_copy" >/dev/null; }
wait_for 20 no_own_copy || fail "an earlier copy is still running"

# Started from a folder without picture/: the pictures beside pelora.exe,
# savedata.dat and Log.txt in the player's %APPDATA%\pelora, nothing left in
# the folder it was started from.
users=${WINEPREFIX:?}/drive_c/users
rm -rf "$users"/*/AppData/Roaming/pelora
mkdir -p "$work/elsewhere"
(cd "$work/elsewhere" && exec "$wine" "$build/pelora.exe" </dev/null >/dev/null 2>&1) &
game_pid=$!
window=""
wait_for 60 find_window || fail "no window titled Pelora when started elsewhere"
user_log() { compgen -G "$users/*/AppData/Roaming/pelora/Log.txt" >/dev/null &&
  grep -q 'kit started' "$users"/*/AppData/Roaming/pelora/Log.txt; }
wait_for 20 user_log || fail "no Log.txt in %APPDATA%\\pelora when started elsewhere"
grep -q 'pictures from .*picture' "$users"/*/AppData/Roaming/pelora/Log.txt ||
  fail "started elsewhere, the pictures beside pelora.exe are not used"
xdotool key --window "$window" alt+F4
timeout 30 tail --pid="$game_pid" -f /dev/null || fail "still running 30 s after Alt+F4"
wait "$game_pid" || fail "started elsewhere, the game did not end with 0"
game_pid=""
[ -z "$(ls -A "$work/elsewhere")" ] || fail "started elsewhere, it left files there"
echo "window check: started elsewhere, pictures beside pelora.exe and files in %APPDATA%\\pelora"
