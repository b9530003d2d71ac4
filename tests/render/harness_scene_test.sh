#!/usr/bin/env bash
# Runs a 3D harness scene of the game in an empty folder and checks what it
# leaves. Usage: harness_scene_test.sh GAME SCENE [bench|sizes [ROUNDS]]
#   without bench: a 1280x720 screenshot with a picture in it (a cleared or
#                  flat screen compresses to a few kilobytes)
#   bench:         the benchmark line and its screenshot
#   sizes:         the benchmark lines of a new player's start, on the display
#                  in DISPLAY (1920x1080 for the figures in docs/render.md):
#                  the 1280x720 window and fullscreen at the default quality
#                  (the settings' Auto), and fullscreen at Balanced (0.8, the
#                  default before Auto); ROUNDS rounds (default 1), the three
#                  one after another in each, so they share the load
set -u
game=$1
scene=$2
mode=${3:-shot}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir appdata
export APPDATA="$work/appdata" SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=${MESA_SHADER_CACHE_DISABLE:-true}
unset ORVEK_FS ORVEK_BENCH ORVEK_W ORVEK_H ORVEK_NET ORVEK_RENDER_QUALITY

fail() { echo "FAIL: $*"; exit 1; }

png_size() {  # prints "W H" from a PNG's header
  local bytes
  bytes=$(od -An -tu1 -j16 -N8 "$1" | tr -s ' ')
  set -- $bytes
  echo "$(( ($1 << 24) | ($2 << 16) | ($3 << 8) | $4 )) $(( ($5 << 24) | ($6 << 16) | ($7 << 8) | $8 ))"
}

bench_line() {  # bench_line [ENV...]: runs the benchmark, prints and checks its line
  rm -f bench.png bench.png.txt
  env "$@" ORVEK_TEST=$scene ORVEK_BENCH=1 ORVEK_OUT="$work/bench.png" timeout 600 "$game" || fail "exit status $? ($*)"
  [[ -f bench.png ]] || fail "no screenshot ($*)"
  line=$(cat bench.png.txt)
  echo "$scene${*:+ $*}: $line"
  [[ "$line" =~ ^[0-9]+x[0-9]+\ scale=[0-9]\.[0-9]{2}\ mean_fps=[0-9]+\.[0-9]\ p95_ms=[0-9]+\.[0-9]{2}$ ]] || fail "line: $line"
}

if [[ "$mode" == sizes ]]; then
  for ((round = 1; round <= ${4:-1}; round++)); do
    echo "round $round, load $(cut -d' ' -f1-3 /proc/loadavg)"
    bench_line ORVEK_RENDER_QUALITY=3
    bench_line ORVEK_RENDER_QUALITY=3 ORVEK_FS=1
    bench_line ORVEK_RENDER_QUALITY=1 ORVEK_FS=1
  done
elif [[ "$mode" == bench ]]; then
  bench_line
  [[ "$line" =~ ^1280x720\ scale=1\.00\  ]] || fail "line: $line"
else
  # 0.8 game seconds: the fade from black is over (1.5 a second) after
  # two dozen frames, instead of the default 66.
  ORVEK_TEST=$scene ORVEK_WAIT=0.8 ORVEK_OUT="$work/shot.png" timeout 300 "$game" 2>stderr.txt || fail "exit status $?: $(cat stderr.txt)"
  [[ -f shot.png ]] || fail "no screenshot"
  [[ "$(png_size shot.png)" == "1280 720" ]] || fail "size $(png_size shot.png)"
  size=$(stat -c %s shot.png)
  echo "$scene: $size bytes"
  (( size > 200000 )) || fail "a nearly flat picture ($size bytes)"
  [[ ! -e appdata/OrvekVorne/shader_error.txt ]] || fail "shader error: $(cat appdata/OrvekVorne/shader_error.txt)"
  # The programs' cost goes to standard error; a 3D scene draws with some.
  programs=$(grep '^harness: programs ' stderr.txt)
  echo "$scene: ${programs#harness: }"
  [[ "$programs" =~ ^harness:\ programs\ [1-9][0-9]*\ built\ \([0-9]+\ ahead\),\ [0-9]+\ ms\ on\ the\ drawing\ thread\;\ [1-9][0-9]*\ first\ draws\ [0-9]+\ ms$ ]] ||
    fail "programs line: $programs"
fi
echo PASS
