#!/usr/bin/env bash
# The "voice" self-test of the game, checked from outside.
# Usage: voice_selftest_run.sh GAME MODE
#   installed  the game as built, orvek-speech beside it: writes "Ready"
#   missing    a copy of the game alone in a folder: writes the unavailable text
set -u
game=$1
mode=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/appdata"
export APPDATA="$work/appdata" SDL_AUDIODRIVER=dummy
fail() { echo "FAIL: $*"; exit 1; }

case "$mode" in
  installed) expected="Ready" ;;
  missing)
    cp "$game" "$work/orvek"
    game="$work/orvek"
    [[ ! -e "$work/orvek-speech" ]] || fail "the copy has a speech program beside it"
    expected="Speech recognition is unavailable."
    ;;
  *) fail "unknown mode $mode" ;;
esac
start=$(date +%s)
ORVEK_TEST=voice ORVEK_OUT="$work/out.txt" timeout 60 "$game" || fail "exit status $?"
[[ -f "$work/out.txt" ]] || fail "no result file"
result=$(cat "$work/out.txt")
echo "voice self-test ($mode): \"$result\" after $(( $(date +%s) - start )) s"
[[ "$result" == "$expected" ]] || fail "expected \"$expected\""
