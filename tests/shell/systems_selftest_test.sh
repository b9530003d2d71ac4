#!/usr/bin/env bash
# The "systems" self-test of the game, checked from outside: with
# ORVEK_SPELLDEBUG it writes exactly "reliquary_and_spells_ok=true\n" and
# the six flags, all true, on standard error. Usage: systems_selftest_test.sh GAME
set -u
game=$1
source "$(dirname "$0")/harness_env.sh"
fail() { echo "FAIL: $*"; exit 1; }

ORVEK_TEST=systems ORVEK_OUT="$work/out.txt" ORVEK_SPELLDEBUG=1 timeout 120 "$game" 2> err.txt || fail "exit status $?: $(cat err.txt)"
[[ "$(od -An -c out.txt | tr -d ' \n')" == "reliquary_and_spells_ok=true\n" ]] || fail "result: $(cat out.txt)"
grep -qx "chain=true frost=true wisp=true pact=true refused=true knight=true" err.txt || fail "debug line: $(cat err.txt)"
# Without the switch there is no debug line.
ORVEK_TEST=systems ORVEK_OUT="$work/out2.txt" timeout 120 "$game" 2> err2.txt || fail "exit status $?"
! grep -q "chain=" err2.txt || fail "debug line without ORVEK_SPELLDEBUG"
echo ok
