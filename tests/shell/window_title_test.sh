#!/usr/bin/env bash
# Starts the game at 800x600 and checks its window from outside the process:
# the exact title and the size of the window's client area.
set -u
game=$1
if [[ -z "${DISPLAY:-}" ]]; then echo "no DISPLAY: run under Xvfb"; exit 1; fi
home=$(mktemp -d)
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$home"' EXIT
APPDATA="$home" ORVEK_W=800 ORVEK_H=600 SDL_AUDIODRIVER=dummy "$game" &
pid=$!
win=
for _ in $(seq 100); do
  win=$(xdotool search --pid "$pid" --name 'Orvek Vorne' 2>/dev/null | head -n 1)
  [[ -n "$win" ]] && break
  sleep 0.1
done
if [[ -z "$win" ]]; then echo "FAIL: no window of the game appeared"; exit 1; fi
title=$(xdotool getwindowname "$win")
geometry=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p')
echo "title='$title' geometry=$geometry"
[[ "$title" == "Orvek Vorne | Quenlow Update" ]] || { echo "FAIL: title"; exit 1; }
[[ "$geometry" == "800x600" ]] || { echo "FAIL: size"; exit 1; }
kill -0 "$pid" || { echo "FAIL: the game exited"; exit 1; }
echo PASS
