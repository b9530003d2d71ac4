#!/usr/bin/env bash
# orvek-relay on a dual-stack socket inside a network namespace of the test's
# own, in which the whole of 2001:db8:7::/48 is local: code guesses from many
# addresses of one /64 and of one /48, and from IPv4 addresses, counted as the
# relay answers them. Status 77 (skipped) where the namespace can't be made.
set -u
relay=$1
client=$2
if ! unshare -rn true 2>/dev/null; then
  echo "SKIP: no network namespace here"
  exit 77
fi
exec unshare -rn bash -s "$relay" "$client" <<'INNER'
set -u
relay=$1
client=$2
ip link set lo up || { echo "SKIP: the namespace's loopback cannot be brought up"; exit 77; }
ip -6 route add local 2001:db8:7::/48 dev lo || { echo "SKIP: no local IPv6 route in the namespace"; exit 77; }
out=$(mktemp)
"$relay" --bind "[::]" --port 0 >"$out" 2>&1 &
pid=$!
trap 'kill -TERM $pid 2>/dev/null; wait $pid 2>/dev/null; rm -f "$out"' EXIT
# It says where it listens once bound: however long that takes on a loaded
# machine, unless it ended first.
port=
until port=$(sed -n 's/^listening on \[::\]:\([0-9][0-9]*\)$/\1/p' "$out") && [[ -n "$port" ]]; do
  kill -0 $pid 2>/dev/null || { echo "FAIL: the relay ended without saying where it listens"; cat "$out"; exit 1; }
  sleep 0.05
done
timeout 60 "$client" "$port"
INNER
