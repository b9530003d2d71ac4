#!/usr/bin/env bash
# Runs the game's audio harness modes in an empty folder and checks what they
# leave behind. Usage: harness_audio_test.sh GAME MODE
#   dump        ORVEK_TEST=dumpaudio into a folder that does not exist yet:
#               it is made and holds 21 x (.wav, .time.txt, .peak.txt), valid
#   dump-fail   the same pointed below a regular file: non-zero exit, and
#               standard error says which path could not be made
#   music       ORVEK_TEST=music: music.txt says "ready=true song=0"
set -u
game=$1
mode=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir appdata
export APPDATA="$work/appdata" SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=${MESA_SHADER_CACHE_DISABLE:-true}
unset ORVEK_FS ORVEK_BENCH ORVEK_W ORVEK_H ORVEK_NET

fail() { echo "FAIL: $*"; ls -la "$work" "$work/dump" 2>/dev/null | head -80; exit 1; }

names="waltz ambient drowned cinder boss market dusk mire crown ravenwood blackwater-lament winter-reliquary
orvek-march ossuary-bells chapel-of-moths under-the-black-sun the-bell-below throne-without-dawn
lanterns-of-dadaziriv last-candle the-hollow-crown"

le32() { od -An -tu4 -j"$2" -N4 "$1" | tr -d ' '; }

case "$mode" in
  dump)
    ORVEK_TEST=dumpaudio ORVEK_OUT="$work/dump/deeper" timeout 170 "$game" 2>err.txt || fail "exit status $?: $(cat err.txt)"
    [[ $(ls dump/deeper | wc -l) -eq 63 ]] || fail "$(ls dump/deeper | wc -l) files"
    for n in $names; do
      f="dump/deeper/$n.wav"
      [[ -f "$f" ]] || fail "no $f"
      [[ "$(head -c 4 "$f")" == "RIFF" ]] || fail "$f is not RIFF"
      size=$(stat -c %s "$f")
      [[ $(le32 "$f" 4) -eq $((size - 8)) && $(le32 "$f" 40) -eq $((size - 44)) ]] || fail "$f sizes"
      [[ $(le32 "$f" 24) -eq 44100 ]] || fail "$f rate"
      (( size > 44 + 4 * 13 * 44100 )) || fail "$f is shorter than 13 s"
      grep -Eq '^[0-9]+(\.[0-9]+)?(s|ms|µs|ns)$' "dump/deeper/$n.time.txt" || fail "time: $(cat dump/deeper/$n.time.txt)"
      peak=$(cat "dump/deeper/$n.peak.txt")
      awk -v p="$peak" 'BEGIN { exit !(p > 0.05 && p <= 0.92000002) }' || fail "$n peak $peak"
    done
    ;;
  dump-fail)
    touch plain
    ORVEK_TEST=dumpaudio ORVEK_OUT="$work/plain/dump" timeout 60 "$game" 2>err.txt
    rc=$?
    [[ $rc -eq 1 ]] || fail "exit status $rc: $(cat err.txt)"
    grep -q "plain/dump" err.txt || fail "standard error: $(cat err.txt)"
    ;;
  music)
    mkdir out
    ORVEK_TEST=music ORVEK_OUT="$work/out" timeout 170 "$game" 2>err.txt || fail "exit status $?: $(cat err.txt)"
    [[ "$(cat out/music.txt)" == "ready=true song=0" ]] || fail "result: $(cat out/music.txt 2>/dev/null)"
    ;;
  *) fail "unknown mode $mode" ;;
esac
echo "ok: $mode"
