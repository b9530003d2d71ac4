#!/usr/bin/env bash
# The "bot" harness run with ORVEK_GOD: the autopilot plays until it has done
# its 1,500 simulated seconds or reached depth 14, and ends by itself. The
# whole log is printed; it must hold a "reached depth 2" line and end with a
# "done sim=" line whose max_depth is at least 3.
# Usage: bot_run_test.sh GAME
set -u
game=$1
source "$(dirname "$0")/harness_env.sh"
fail() { echo "FAIL: $*"; exit 1; }

# A small window: the run checks its log, not its pictures, and nine tenths of
# its time is drawing some 1,800 frames (at 640 x 360: 114 s on two cores, at
# 320 x 180: 73 s).
start=$(date +%s)
ORVEK_TEST=bot ORVEK_GOD=1 ORVEK_OUT="$work/bot.txt" ORVEK_W=320 ORVEK_H=180 ORVEK_RENDER_QUALITY=0 \
  timeout 600 "$game"
status=$?
echo "bot run: exit status $status after $(( $(date +%s) - start )) s of wall time"
echo "---- bot log ----"
cat bot.txt 2>/dev/null || fail "no log written"
echo "-----------------"
[[ $status -eq 0 ]] || fail "exit status $status"
grep -q "reached depth 2 " bot.txt || fail "no \"reached depth 2\" line"
last=$(tail -n 1 bot.txt)
[[ "$last" =~ ^done\ sim=[0-9.]+s\ floors=[0-9]+\ deaths=0\ wins=[0-9]+\ kills=[0-9]+\ max_depth=([0-9]+)$ ]] \
  || fail "last line: $last"
(( BASH_REMATCH[1] >= 3 )) || fail "max_depth ${BASH_REMATCH[1]} is below 3"
grep -q "died on depth" bot.txt && fail "the god-mode bot died"
echo "PASS"
