#!/usr/bin/env bash
# Runs a village harness scene of the game in an empty folder and checks its
# screenshot with the checker; "fireworks" also runs with ORVEK_DBG and needs
# rockets in the air in the village. Usage: village_shot_test.sh GAME CHECKER SCENE.
# Set ORVEK_SHOTS to a folder to keep the pictures.
set -u
game=$1
checker=$2
scene=$3
source "$(dirname "$0")/harness_env.sh"
fail() { echo "FAIL: $*"; exit 1; }

extra=()
[[ "$scene" == fireworks ]] && extra=(ORVEK_DBG=1)
# 0.8 game seconds: the fade from black is over.
env "${extra[@]}" ORVEK_TEST=$scene ORVEK_WAIT=0.8 ORVEK_OUT="$work/shot.png" timeout 280 "$game" \
  || fail "exit status $?"
[[ -f shot.png ]] || fail "no screenshot"
[[ -n "${ORVEK_SHOTS:-}" ]] && cp shot.png "$ORVEK_SHOTS/$scene.png"
[[ ! -e appdata/OrvekVorne/shader_error.txt ]] || fail "shader error: $(cat appdata/OrvekVorne/shader_error.txt)"
if [[ "$scene" == fireworks ]]; then
  line=$(cat shot.png.txt)
  echo "$line"
  [[ "$line" =~ ^rockets=([0-9]+)\ maxy=[0-9.e+-]+\ hub=1\ t=[0-9.e+-]+$ ]] || fail "debug line: $line"
  (( BASH_REMATCH[1] > 0 )) || fail "no rockets: $line"
else
  [[ ! -e shot.png.txt ]] || fail "a result file without ORVEK_DBG"
fi
"$checker" "$scene" "$work/shot.png" || fail "the $scene scene lacks what it must show"
echo PASS
