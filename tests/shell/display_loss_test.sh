#!/usr/bin/env bash
# The display going away under the running game: its X server is ended. The
# game must end by itself within seconds, with exit status 1 and its line on
# standard error: no abort ("terminate called without an active exception",
# a core file), no hang.
set -u
game=$1
start_xvfb=$2
read -r display xvfb_pid < <("$start_xvfb") || { echo "FAIL: no Xvfb"; exit 1; }
home=$(mktemp -d)
pid=
trap 'kill -9 $pid 2>/dev/null; wait $pid 2>/dev/null; kill $xvfb_pid 2>/dev/null; rm -rf "$home"' EXIT
# A window, not fullscreen, and no Discord presence (a test never looks for a
# real Discord client).
mkdir -p "$home/OrvekVorne" && printf 'fullscreen=0\ndiscord_presence=0\n' > "$home/OrvekVorne/settings.txt"
# Run from the temporary folder with core files allowed: an abort leaves one there.
(cd "$home" && ulimit -c unlimited &&
  exec env DISPLAY="$display" APPDATA="$home" ORVEK_W=640 ORVEK_H=480 SDL_AUDIODRIVER=dummy "$game") \
  2>"$home/stderr.txt" >/dev/null &
pid=$!
# Under load (software GL in parallel tests) the window can take a while.
deadline=$((SECONDS + 120))
until DISPLAY=$display xdotool search --pid "$pid" --name 'Orvek Vorne' >/dev/null 2>&1; do
  (( SECONDS < deadline )) || { echo "FAIL: no window of the game appeared"; exit 1; }
  kill -0 "$pid" 2>/dev/null || { echo "FAIL: the game ended before its window showed"; exit 1; }
  sleep 0.2
done
sleep 1  # a few frames at the intro

kill "$xvfb_pid"
gone=$SECONDS
while kill -0 "$pid" 2>/dev/null; do
  if (( SECONDS - gone > 10 )); then
    echo "FAIL: the game still runs 10 s after its display went"
    sed 's/^/  stderr: /' "$home/stderr.txt"
    exit 1
  fi
  sleep 0.1
done
wait "$pid"
status=$?
pid=
echo "the game ended $((SECONDS - gone)) s after its display went, exit status $status"
sed 's/^/  stderr: /' "$home/stderr.txt"
fail=0
[[ $status -eq 1 ]] || { echo "FAIL: exit status $status, not 1"; fail=1; }
grep -q "the display went away" "$home/stderr.txt" || { echo "FAIL: no line saying the display went"; fail=1; }
if grep -q "terminate called" "$home/stderr.txt"; then echo "FAIL: aborted"; fail=1; fi
if compgen -G "$home/core*" >/dev/null; then echo "FAIL: a core file was written"; fail=1; fi
(( fail == 0 )) && echo PASS
exit $fail
