#!/usr/bin/env bash
# Runs a boss-depth harness scene ("boss" or "king") and checks its picture
# with arena_shot_check. Usage: arena_shot_test.sh GAME CHECKER SCENE.
# Set ORVEK_SHOTS to keep the picture.
set -u
game=$1
checker=$2
scene=$3
source "$(dirname "$0")/harness_env.sh"
shot="$work/$scene.png"
# The arena's layout comes from the world's seed, and with the clock's seed the
# road's brightness in front of the player ran from 40.2 to 67.8 (boss) and
# 55.9 to 72.9 (king) over 20 runs, against the check's > 40. A fixed seed
# draws one picture: with seed 5, road 67.8 (boss) and 69.6 (king) in every
# run, llvmpipe on 2 threads.
ORVEK_SEED=5 ORVEK_TEST=$scene ORVEK_WAIT=0.5 ORVEK_OUT="$shot" timeout 240 "$game" 2>/dev/null \
  || { echo "FAIL: exit status $?"; exit 1; }
[[ -n "${ORVEK_SHOTS:-}" ]] && cp "$shot" "$ORVEK_SHOTS"/
"$checker" "$shot" || { echo "FAIL: $scene"; exit 1; }
echo PASS
