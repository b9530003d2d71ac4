#!/usr/bin/env bash
# Runs the "play" scene for one zoo group and checks that the picture shows
# every creature of the group at its own place (groups 1 to 5 hold all
# twelve kinds between them). The start-up world is new every run and the zoo
# does not test its places against the map, so a tree can hide a creature:
# a failed check gets one more try in a fresh world.
# Usage: zoo_shot_test.sh GAME CHECKER GROUP. Set ORVEK_SHOTS to keep the pictures.
set -u
game=$1
checker=$2
group=$3
source "$(dirname "$0")/harness_env.sh"

# 0.8 game seconds: the fade from black is over.
# A different world each run: a tree can stand in front of a creature, so a
# picture that misses one is taken again in a fresh world.
for try in 1 2 3 4; do
  shot="$work/zoo$group-$try.png"
  ORVEK_TEST=play ORVEK_ZOO=$group ORVEK_WAIT=0.8 ORVEK_OUT="$shot" timeout 120 "$game" 2>/dev/null \
    || { echo "FAIL: exit status $?"; exit 1; }
  [[ -n "${ORVEK_SHOTS:-}" ]] && cp "$shot" "$ORVEK_SHOTS"/
  if "$checker" "$group" "$shot"; then
    echo PASS
    exit 0
  fi
done
echo "FAIL: group $group"
exit 1
