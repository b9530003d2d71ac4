#!/usr/bin/env bash
# The game under the harness with ORVEK_UPDATETEST, in a copy of its folder,
# against a loopback update server offering 1.2.10 signed with the key the
# game was built with. Usage:
#   updatetest_run.sh GAME ORVEK_SIGN SECRET_KEY SERVER_PY
# The server listens on a port the system gives it, named to the game.
# Passes when the game replaced itself (new file in place with its execute
# bit, the previous one beside it as OrvekVorne.old), started the new file
# (which leaves a mark) and ended.
set -u
game=$1 sign=$2 key=$3 server=$4
work=$(mktemp -d)
server_pid=
cleanup() {
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null
  [[ -n "$server_pid" ]] && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; ls -la "$work/game" "$work/www/orvek"; exit 1; }

mkdir -p "$work/game" "$work/appdata"
cp "$game" "$work/game/OrvekVorne"
echo 127.0.0.1 >"$work/game/relay.txt"
printf '#!/bin/sh\ntouch "$(dirname "$0")/relaunched"\n' >"$work/new-game"
"$sign" release "$key" 1.2.10 "$work/new-game" "$work/www/orvek" >/dev/null || fail "orvek-sign"

# Outlives the test's own time limit; the clean-up ends it sooner.
python3 "$server" --port 0 --root "$work/www" --lifetime 600 --ready "$work/server-ready" &
server_pid=$!
# Ready once it has bound its port and named it, unless it ended.
until [[ -e "$work/server-ready" ]]; do
  kill -0 "$server_pid" 2>/dev/null || { echo "the update test server ended before it was ready" >&2; exit 1; }
  sleep 0.1
done
read -r port _ <"$work/server-ready"

export APPDATA="$work/appdata" SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=${MESA_SHADER_CACHE_DISABLE:-true}
unset ORVEK_FS ORVEK_BENCH ORVEK_W ORVEK_H ORVEK_NET
# The timed exit is far off: only the relaunch ends this run in time.
ORVEK_TEST=title ORVEK_UPDATETEST=1 ORVEK_UPDATEPORT=$port ORVEK_WAIT=100 ORVEK_OUT="$work/title.png" \
  timeout ${ORVEK_UPDATETEST_TIMEOUT:-150} "$work/game/OrvekVorne" || fail "exit status $?"

# The new executable starts beside the ending game; on a loaded machine that
# may take seconds, so the wait is long (a passing run waits no longer).
for _ in $(seq 1200); do [[ -e "$work/game/relaunched" ]] && break; sleep 0.05; done
[[ -e "$work/game/relaunched" ]] || fail "the new executable was not started"
cmp -s "$work/game/OrvekVorne" "$work/new-game" || fail "the new executable is not in place"
[[ -x "$work/game/OrvekVorne" ]] || fail "the new executable lacks its execute bit"
cmp -s "$work/game/OrvekVorne.old" "$game" || fail "the previous executable is not beside it"
[[ ! -e "$work/game/OrvekVorne.update" ]] || fail "the download is left behind"
[[ ! -e "$work/title.png" ]] || fail "the run reached its timed exit instead of relaunching"
echo "updated and relaunched"
