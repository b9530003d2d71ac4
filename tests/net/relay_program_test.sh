#!/usr/bin/env bash
# orvek-relay as an operator runs it: on 127.0.0.1 at an ephemeral port, four
# scripted members in one lobby, then SIGTERM, which must end it with status 0
# at its next look at the socket (every 250 ms; the test allows 5 s, which a
# relay that waited for its 60-s announcement or never looked would pass).
set -u
relay=$1
client=$2
work=$(mktemp -d)
pid=
cleanup() {
  [[ -n "$pid" ]] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- relay stdout"; cat "$work/out"; echo "--- relay stderr"; cat "$work/err"; exit 1; }

"$relay" --help | grep -q -- "--port" || fail "--help does not describe the options"
"$relay" --no-such-option >/dev/null 2>&1
[[ $? -eq 2 ]] || fail "an unknown option does not give status 2"

# A data folder that can't be made (its parent is a file) stops the relay
# before it listens; a missing one is made with its parents.
: >"$work/plain-file"
timeout 60 "$relay" --bind 127.0.0.1 --port 0 --data "$work/plain-file/data" >"$work/out" 2>"$work/err"
[[ $? -eq 2 ]] || fail "an impossible data folder does not give status 2"
grep -q "data folder" "$work/err" || fail "no message about the data folder"
grep -q "listening" "$work/out" && fail "listened without its data folder"

"$relay" --bind 127.0.0.1 --port 0 --log-lobbies --data "$work/data/relay" \
  --announce "Welcome" "Be kind to each other" 60 >"$work/out" 2>"$work/err" &
pid=$!
# It says where it listens once bound: however long that takes on a loaded
# machine, unless it ended first.
port=
until port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$work/out") && [[ -n "$port" ]]; do
  kill -0 "$pid" 2>/dev/null || fail "the relay ended without saying where it listens"
  sleep 0.05
done

timeout 60 "$client" 127.0.0.1 "$port" Welcome || fail "the scripted members failed"
grep -Eq '^lobby [A-Z2-9]{6} opened \(1 lobby\)$' "$work/out" || fail "no lobby log line"
[[ $(grep -c ' ok ' "$work/data/relay/names.log") -eq 4 ]] || fail "names.log does not hold the four names"

start=$(date +%s%N)
kill -TERM "$pid"
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$pid" 2>/dev/null && fail "still running 5 s after SIGTERM"
wait "$pid"
status=$?
pid=
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[[ $status -eq 0 ]] || fail "exit status $status after SIGTERM"
echo "orvek-relay stopped with status 0 in ${elapsed_ms} ms"
