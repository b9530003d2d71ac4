#!/usr/bin/env bash
# Runs the game under the test harness in an empty folder and checks what it
# leaves behind. Usage: harness_run_test.sh GAME MODE
#   trails  the self-test writes exactly "trails_connected=true\n" and exits 0
#   guard   the self-test writes exactly "guard_and_motion_ok=true\n" and exits 0
#   saveload "roundtrip_ok=true", then the run text's fourteen keys in order
#   summits three arena lines, each ready, clear and not blocked, and exit 0
#   title   a 1280x720 PNG and no .txt; nothing written anywhere else
#   bench   the benchmark line for the title scene, and the screenshot
#   default-scale  on a 1920x1080 display of its own and a software rasteriser:
#           a new player's fullscreen start draws at 0.53 (1024x576, the
#           1280x720 window's 3D pixels at 0.80), the window at 0.80, and a
#           quality the player chose in settings.txt is kept, in the file too
#   nosave  a save folder that can't be made: the scene still runs to its end
#   unwritable  a screenshot or result that can't be written (a missing
#           folder, a folder as the path): exit status non-zero, a message
#           naming the path, and the folder left as it was; an output path
#           that holds a FIFO, a device or a link that leads nowhere: exit
#           status 1 and the entry left as it was
#   unknown an unknown scene name plays the start-up world and says so
#   screen CHECKER CHECK [SCENE [STAGE]]
#           the screenshot of SCENE (default CHECK), with ORVEK_STAGE=STAGE
#           unless it is "-", passes CHECKER (front_shot_check) as CHECK
set -u
game=$1
mode=$2
source "$(dirname "$0")/harness_env.sh"

fail() { echo "FAIL: $*"; ls -laR "$work"; exit 1; }

png_size() {  # prints "W H" from a PNG's header
  local bytes
  bytes=$(od -An -tu1 -j16 -N8 "$1" | tr -s ' ')
  set -- $bytes
  echo "$(( ($1 << 24) | ($2 << 16) | ($3 << 8) | $4 )) $(( ($5 << 24) | ($6 << 16) | ($7 << 8) | $8 ))"
}

case "$mode" in
  trails)
    ORVEK_TEST=trails ORVEK_OUT="$work/out.txt" timeout 120 "$game" || fail "exit status $?"
    [[ "$(od -An -c out.txt | tr -d ' \n')" == "trails_connected=true\n" ]] || fail "result: $(cat out.txt)"
    ;;
  guard)
    ORVEK_TEST=guard ORVEK_OUT="$work/out.txt" timeout 120 "$game" || fail "exit status $?"
    [[ "$(od -An -c out.txt | tr -d ' \n')" == "guard_and_motion_ok=true\n" ]] || fail "result: $(cat out.txt)"
    ;;
  saveload)
    ORVEK_TEST=saveload ORVEK_OUT="$work/out.txt" timeout 120 "$game" || fail "exit status $?"
    [[ "$(head -n 1 out.txt)" == "roundtrip_ok=true" ]] || fail "result: $(cat out.txt)"
    keys=$(tail -n +2 out.txt | cut -d= -f1 | tr '\n' ' ')
    [[ "$keys" == "depth souls bulbs hp flasks weapon bombs elixirs kills time won boons stats owned " ]] || fail "keys: $keys"
    [[ "$(sed -n 2p out.txt)" == "depth=5" ]] || fail "depth line: $(sed -n 2p out.txt)"
    [[ "$(tail -c 1 out.txt | od -An -c | tr -d ' ')" == '\n' ]] || fail "no line end at the end"
    ;;
  summits)
    ORVEK_TEST=summits ORVEK_OUT="$work/out.txt" timeout 120 "$game" || fail "exit status $?"
    [[ $(wc -l < out.txt) -eq 3 ]] || fail "result: $(cat out.txt)"
    n=0
    for area in "Stormbell Keep" "Crownspine Citadel" "Frostveil Fortress"; do
      n=$((n + 1))
      line=$(sed -n "${n}p" out.txt)
      [[ "$line" =~ ^"$area ready=true climb="[0-9.]+" grade="[0-9.]+" clear=true blocked=None"$ ]] || fail "line $n: $line"
    done
    ;;
  title)
    ORVEK_TEST=title ORVEK_OUT="$work/title.png" timeout 120 "$game" || fail "exit status $?"
    [[ -f title.png ]] || fail "no screenshot"
    [[ "$(png_size title.png)" == "1280 720" ]] || fail "size $(png_size title.png)"
    [[ ! -e title.png.txt ]] || fail "a result file was written"
    others=$(find . -mindepth 1 ! -path ./title.png ! -path ./appdata | head)
    [[ -z "$others" ]] || fail "files outside APPDATA and ORVEK_OUT: $others"
    ;;
  bench)
    ORVEK_TEST=title ORVEK_BENCH=1 ORVEK_OUT="$work/bench.png" timeout 300 "$game" || fail "exit status $?"
    [[ -f bench.png ]] || fail "no screenshot"
    line=$(cat bench.png.txt)
    echo "$line"
    [[ "$line" =~ ^1280x720\ scale=1\.00\ mean_fps=[0-9]+\.[0-9]\ p95_ms=[0-9]+\.[0-9]{2}$ ]] || fail "line: $line"
    ;;
  default-scale)
    # The renderer is a software rasteriser by construction; the harness
    # takes the quality from the settings, as a player's game does.
    export LIBGL_ALWAYS_SOFTWARE=1 ORVEK_RENDER_QUALITY=3
    bench_line() {  # bench_line WANT [ENV...]: the title's benchmark line matches ^WANT
      rm -f bench.png bench.png.txt
      env "${@:2}" ORVEK_TEST=title ORVEK_BENCH=1 ORVEK_OUT="$work/bench.png" timeout 300 "$game" ||
        fail "exit status $? ($*)"
      line=$(cat bench.png.txt)
      echo "${*:2}: $line"
      [[ "$line" =~ ^$1\ mean_fps= ]] || fail "want $1 ($*), got: $line"
    }
    bench_line "1920x1080 scale=0.53" ORVEK_FS=1
    bench_line "1280x720 scale=0.80"
    mkdir -p appdata/OrvekVorne
    printf 'render_quality=1\n' > appdata/OrvekVorne/settings.txt
    bench_line "1920x1080 scale=0.80" ORVEK_FS=1
    [[ "$(cat appdata/OrvekVorne/settings.txt)" == render_quality=1 ]] || fail "settings.txt: $(cat appdata/OrvekVorne/settings.txt)"
    ;;
  nosave)
    rmdir appdata && echo "a file, not a folder" > appdata
    ORVEK_TEST=title ORVEK_OUT="$work/shot.png" ORVEK_WAIT=0.2 timeout 120 "$game" || fail "exit status $?"
    [[ -f shot.png ]] || fail "no screenshot"
    ;;
  unwritable)
    mkdir afolder
    for out in "$work/missing/shot.png" "$work/afolder"; do
      ORVEK_TEST=title ORVEK_OUT="$out" ORVEK_WAIT=0.2 timeout 120 "$game" 2> err.txt
      status=$?
      [[ $status -ne 0 && $status -ne 124 ]] || fail "exit status $status with ORVEK_OUT=$out"
      grep -q "could not write the screenshot to \"$out\"" err.txt || fail "no message for $out: $(cat err.txt)"
    done
    [[ -d afolder && -z "$(ls -A afolder)" ]] || fail "the folder was changed"
    [[ ! -e missing ]] || fail "the missing folder was made"
    ORVEK_TEST=trails ORVEK_OUT="$work/missing/out.txt" timeout 120 "$game" 2> err.txt
    status=$?
    [[ $status -ne 0 && $status -ne 124 ]] || fail "trails: exit status $status"
    grep -q "could not write" err.txt || fail "trails: no message: $(cat err.txt)"
    # Never replaced: a FIFO, a link that leads nowhere, and a device where
    # one can be made (a device of its own, so nothing of the system's is at stake).
    mkfifo afifo
    ln -s "$work/nowhere" dangling
    entries="afifo dangling"
    mknod adevice c 1 3 2> /dev/null && entries="$entries adevice"
    for name in $entries; do
      before="$(stat -c %F "$name") $(readlink "$name")"
      ORVEK_TEST=trails ORVEK_OUT="$work/$name" timeout 120 "$game" 2> err.txt
      status=$?
      [[ $status -eq 1 ]] || fail "trails to $name: exit status $status"
      [[ "$(stat -c %F "$name") $(readlink "$name")" == "$before" ]] || fail "$name was replaced"
    done
    ORVEK_TEST=title ORVEK_OUT="$work/afifo" ORVEK_WAIT=0.2 timeout 120 "$game" 2> err.txt
    status=$?
    [[ $status -eq 1 ]] || fail "screenshot to a FIFO: exit status $status"
    grep -q "could not write the screenshot to \"$work/afifo\": it is not a regular file" err.txt \
      || fail "screenshot to a FIFO: no message: $(cat err.txt)"
    [[ -p afifo ]] || fail "the FIFO was replaced"
    [[ ! -e nowhere ]] || fail "the dangling link's target was made"
    rm -f err.txt afifo dangling adevice
    ;;
  unknown)
    ORVEK_TEST=no-such-scene ORVEK_OUT="$work/shot.png" ORVEK_WAIT=0.2 timeout 120 "$game" 2> err.txt \
      || fail "exit status $?: $(cat err.txt)"
    grep -q 'no scene is named "no-such-scene"; playing the start-up world' err.txt || fail "message: $(cat err.txt)"
    [[ -f shot.png ]] || fail "no screenshot"
    ;;
  screen)
    checker=$3
    check=$4
    scene=${5:-$check}
    stage=${6:--}
    stage_env=()
    [[ $stage != - ]] && stage_env=(ORVEK_STAGE="$stage")
    env ORVEK_TEST="$scene" ORVEK_OUT="$work/$check.png" "${stage_env[@]}" timeout 240 "$game" \
      || fail "exit status $?"
    [[ -f $check.png ]] || fail "no screenshot"
    "$checker" "$check" "$work/$check.png" || fail "the $check screen lacks what it must show"
    ;;
  *) echo "unknown mode $mode"; exit 2 ;;
esac
echo PASS
