#!/usr/bin/env bash
# Runs one harness scene for a second of game time in an empty folder and
# checks that the game exits 0 with its output written (see harness_scenes.txt),
# in a 640 x 360 window.
# Usage: harness_scene_test.sh GAME CHECKER NAME OUTPUT [NAME=VALUE ...]
# Set ORVEK_SHOTS to a folder to keep the pictures.
set -u
game=$1
checker=$2
scene=$3
output=$4
shift 4
source "$(dirname "$0")/harness_env.sh"

fail() { echo "FAIL ($scene): $*"; ls -la "$work"; exit 1; }

case "$output" in
  frames|music) out="$work/out"; mkdir out ;;
  *) out="$work/shot.png" ;;
esac
# A small window: the runs check what is written, and a loaded machine draws it sooner.
env ORVEK_TEST="$scene" ORVEK_OUT="$out" ORVEK_WAIT=1 ORVEK_W=640 ORVEK_H=360 "$@" timeout 250 "$game" 2> err.txt
status=$?
[[ $status -eq 0 ]] || fail "exit status $status: $(cat err.txt)"

case "$output" in
  shot|varied|result)
    [[ -s shot.png ]] || fail "no screenshot"
    [[ -n "${ORVEK_SHOTS:-}" ]] && cp shot.png "$ORVEK_SHOTS/$scene.png"
    if [[ $output == varied ]]; then "$checker" shot.png 640 360 || fail "a flat picture"; fi
    if [[ $output == result ]]; then [[ -e shot.png.txt ]] || fail "no result file"; fi
    ;;
  frames)
    [[ -s out/f00000.png ]] || fail "no first frame"
    "$checker" out/f00000.png 640 360 || fail "a flat first frame"
    ;;
  music)
    grep -q '^ready=' out/music.txt || fail "music.txt: $(cat out/music.txt 2>&1)"
    ;;
  *) fail "unknown output kind $output" ;;
esac
echo PASS
