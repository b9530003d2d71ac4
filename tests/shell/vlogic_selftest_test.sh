#!/usr/bin/env bash
# The "vlogic" self-test of the game, checked from outside: 25 lines in their
# order, each true, the last all_ok=true. Usage: vlogic_selftest_test.sh GAME
set -u
game=$1
source "$(dirname "$0")/harness_env.sh"
fail() { echo "FAIL: $*"; exit 1; }

ORVEK_TEST=vlogic ORVEK_OUT="$work/out.txt" timeout 120 "$game" || fail "exit status $?"
cat out.txt
[[ "$(wc -l < out.txt)" == 25 ]] || fail "$(wc -l < out.txt) lines"
names=$(sed 's/=[a-z]*$//; s/(.*)$//; s/\[.*\]$//' out.txt | tr '\n' ' ')
want="hub start_free sword_cannot_fell axe_fells quest_wood_claim bed_built roof_planned quest_bed_claim bed_sleep letter forge_damage profile_roundtrip expedition death_loses_carry return_keeps_carry raid_waves tavern_layout tavern brew_lasts_one_trip folk_services props_on_open_ground fireworks goblin_chaos tavern_goblins all_ok "
[[ "$names" == "$want" ]] || fail "names: $names"
! grep -q '=false$' out.txt || fail "a check failed"
[[ "$(tail -n 1 out.txt)" == "all_ok=true" ]] || fail "last line"
# No file, no report: an unwritable result ends with a failing status.
ORVEK_TEST=vlogic ORVEK_OUT="$work/missing/out.txt" timeout 120 "$game" 2>/dev/null && fail "unwritable result reported success"
echo PASS
