#!/usr/bin/env bash
# Runs the "play" scene for one zoo group and checks that the picture shows
# every creature of the group at its own place (groups 1 to 5 hold all
# twelve kinds between them). The scene's world and time step are fixed, so
# its picture depends on game time alone: the same pixels on every run,
# however busy the machine. One picture; a failure is a fault, not luck.
# Usage: zoo_shot_test.sh GAME CHECKER GROUP. Set ORVEK_SHOTS to keep the picture.
set -u
game=$1
checker=$2
group=$3
source "$(dirname "$0")/harness_env.sh"

# 0.8 game seconds: the fade from black is over.
shot="$work/zoo$group.png"
ORVEK_TEST=play ORVEK_ZOO=$group ORVEK_WAIT=0.8 ORVEK_OUT="$shot" timeout 240 "$game" 2>/dev/null \
  || { echo "FAIL: exit status $?"; exit 1; }
[[ -n "${ORVEK_SHOTS:-}" ]] && cp "$shot" "$ORVEK_SHOTS"/
if "$checker" "$group" "$shot"; then
  echo PASS
  exit 0
fi
echo "FAIL: group $group"
exit 1
