#!/usr/bin/env bash
# Starts the game at 800x600 and checks its window from outside the process:
# the exact title and the size of the window's client area.
set -u
game=$1
start_xvfb=$2
# A display of its own: the shared one is kept busy by the software-GL tests,
# and every xdotool question waits for the X server.
read -r display xvfb_pid < <("$start_xvfb") || { echo "FAIL: no Xvfb"; exit 1; }
export DISPLAY=$display
home=$(mktemp -d)
pid=
trap 'kill -9 $pid 2>/dev/null; wait $pid 2>/dev/null; kill $xvfb_pid 2>/dev/null; rm -rf "$home"' EXIT
# A player who chose a window (a new player's settings start fullscreen), and
# no Discord presence: this run is not under the harness, and a test never
# looks for a real Discord client.
mkdir -p "$home/OrvekVorne" && printf 'fullscreen=0\ndiscord_presence=0\n' > "$home/OrvekVorne/settings.txt"
APPDATA="$home" ORVEK_W=800 ORVEK_H=600 SDL_AUDIODRIVER=dummy "$game" &
pid=$!
# Under load (software GL in parallel tests) the window can take a while to
# appear and settle: poll for up to two minutes.
title= geometry=
deadline=$((SECONDS + 120))
while (( SECONDS < deadline )); do
  win=$(xdotool search --pid "$pid" --name 'Orvek Vorne' 2>/dev/null | head -n 1)
  if [[ -n "$win" ]]; then
    title=$(xdotool getwindowname "$win" 2>/dev/null)
    geometry=$(xdotool getwindowgeometry "$win" 2>/dev/null | sed -n 's/.*Geometry: //p')
    [[ "$title" == "Orvek Vorne | Quenlow Update" && "$geometry" == "800x600" ]] && break
  fi
  sleep 0.1
done
echo "title='$title' geometry=$geometry"
[[ -n "$title" ]] || { echo "FAIL: no window of the game appeared"; exit 1; }
[[ "$title" == "Orvek Vorne | Quenlow Update" ]] || { echo "FAIL: title"; exit 1; }
[[ "$geometry" == "800x600" ]] || { echo "FAIL: size"; exit 1; }
kill -0 "$pid" || { echo "FAIL: the game exited"; exit 1; }
echo PASS
