#!/usr/bin/env bash
# Two copies of the game on 127.0.0.1: a relay program on an ephemeral port
# (named to both copies by relay.txt beside the executable), one copy hosting
# the "party" scene (ORVEK_NET=host) and writing its lobby code
# (ORVEK_CODEOUT), the other joining with that code from the file
# (ORVEK_NET=join:@file) and standing beside the host (ORVEK_NEAR). The
# joiner's result lists the host; its screenshot shows the host's knight.
# Only the host keeps casting (ORVEK_PARTY_CAST): the joiner's own spell
# would wash its picture in the spell's glow; the joiner instead waits for a
# frame of the host's cast pose, and for no villager close in its view.
# Every wait here and in the joiner runs until its condition holds, bounded
# by real time, not by a fixed stretch of game time: on a loaded machine
# (window tests side by side on few cores) each step may take many seconds.
# Usage: party_two_process_test.sh GAME RELAY SHOT_CHECK
set -u
game=$1
relay=$2
check=$3
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for f in relay.out host.err join.err; do echo "--- $f"; cat "$work/$f" 2>/dev/null; done
  exit 1
}
[[ -n "${DISPLAY:-}" ]] || { echo "no DISPLAY: skipped"; exit 0; }

"$relay" --bind 127.0.0.1 --port 0 --data "$work/relaydata" >"$work/relay.out" 2>&1 &
pids+=($!)
port=
for _ in $(seq 400); do  # 20 s
  port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$work/relay.out")
  [[ -n "$port" ]] && break
  sleep 0.05
done
[[ -n "$port" ]] || fail "the relay did not say where it listens"

cp "$game" "$work/orvek"
echo "127.0.0.1:$port" >"$work/relay.txt"
mkdir -p "$work/host" "$work/join"
export SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=${MESA_SHADER_CACHE_DISABLE:-true} LP_NUM_THREADS=2
unset ORVEK_FS ORVEK_BENCH ORVEK_NET ORVEK_NEAR ORVEK_CODEOUT
# A small window and the lowest 3D scale keep two software-rendered copies quick.
export ORVEK_W=640 ORVEK_H=360 ORVEK_RENDER_QUALITY=0

(cd "$work/host" && APPDATA="$work/host" ORVEK_TEST=party ORVEK_NET=host ORVEK_NAME=Hosta ORVEK_PARTY_CAST=1 \
  ORVEK_CODEOUT="$work/code.txt" ORVEK_WAIT=600 ORVEK_OUT="$work/host/shot.png" \
  exec "$work/orvek" >"$work/host.out" 2>"$work/host.err") &
pids+=($!)
for _ in $(seq 1200); do  # 120 s
  [[ -s "$work/code.txt" ]] && break
  sleep 0.1
done
[[ -s "$work/code.txt" ]] || fail "the host wrote no lobby code"
grep -Eq '^[A-Z0-9]{6}$' "$work/code.txt" || fail "lobby code file holds \"$(cat "$work/code.txt")\""

(cd "$work/join" && APPDATA="$work/join" ORVEK_TEST=party ORVEK_NET="join:@$work/code.txt" ORVEK_NAME=Joina \
  ORVEK_NEAR=1 ORVEK_WAIT=1 ORVEK_OUT="$work/join/shot.png" \
  timeout 300 "$work/orvek" >"$work/join.out" 2>"$work/join.err") || fail "the joiner ended with status $?"

result=$(cat "$work/join/shot.png.txt" 2>/dev/null)
echo "joiner's party: $result"
[[ "$result" =~ ^Hosta\ weapon=[0-4]\ hp=[0-9.]+/[0-9.]+\ cast=[A-Za-z\ ]+$ ]] || fail "the joiner's result is \"$result\""
"$check" "$work/join/shot.png" || { cp "$work/join/shot.png" /tmp/party_two_process_failed.png; fail "screenshot"; }
echo "two processes formed a party on 127.0.0.1:$port"
