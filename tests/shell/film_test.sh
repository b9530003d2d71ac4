#!/usr/bin/env bash
# The film with the durations 1, 0, 2 and one frame's time (1/30 s, written
# to the float's nine digits): 29 pictures of the first scene, none of the
# second, 59 of the third and one of the fourth, numbered f00000.png to
# f00088.png and nothing else; exit status 0. Usage: film_test.sh GAME CHECKER
set -u
game=$1
checker=$2
source "$(dirname "$0")/harness_env.sh"
mkdir out

fail() { echo "FAIL: $*"; ls "$work/out" | head -5; exit 1; }

ORVEK_TEST=film ORVEK_DURS=1,0,2,0.033333335 ORVEK_OUT="$work/out" ORVEK_W=480 ORVEK_H=270 timeout 240 "$game" 2> err.txt \
  || fail "exit status $?: $(cat err.txt)"
want=$(for i in $(seq 0 88); do printf 'f%05d.png\n' "$i"; done)
got=$(ls out)
[[ "$got" == "$want" ]] || fail "files: $(ls out | wc -l), first $(ls out | head -1), last $(ls out | tail -1)"
for f in f00000.png f00028.png f00029.png f00087.png f00088.png; do
  "$checker" "out/$f" 480 270 || fail "$f is flat or not 480x270"
done
echo PASS
