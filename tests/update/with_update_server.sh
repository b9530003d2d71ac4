#!/usr/bin/env bash
# Runs a test program against a loopback update server serving release
# folders made by orvek-sign with a key pair made for this run, on a port the
# system gives the server (never a fixed one, which something else on the
# machine may hold).
#   with_update_server.sh ORVEK_SIGN SERVER_PY PROGRAM [ARGS...]
# The program gets ORVEK_UPDATETEST_PORT (the server's), ORVEK_UPDATETEST_CLOSED_PORT
# (a port the server holds bound without listening: connections are refused),
# ORVEK_UPDATETEST_KEY (the public key file) and ORVEK_UPDATETEST_WORK (a
# scratch folder). Run as root, it runs as nobody so that a read-only folder is
# read-only to it.
set -euo pipefail
sign=$1 server=$2
shift 2

work=$(mktemp -d)
server_pid=
cleanup() {
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true
  [[ -n "$server_pid" ]] && wait "$server_pid" 2>/dev/null || true
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$sign" keygen "$work/test.key" "$work/test.pub" >/dev/null
www=$work/www
mkdir -p "$www"

# The new game: a program that leaves a mark beside itself when started.
printf '#!/bin/sh\ntouch "$(dirname "$0")/relaunched"\n' >"$work/new-game"
printf 'some other program\n' >"$work/other-game"

release() { "$sign" release "$work/test.key" "$2" "${3:-$work/new-game}" "$www/$1/orvek" >/dev/null; }
release newer 1.2.10
release older 1.2.3
release big 1.2.10
# Signed for 1.2.9, announced as 1.2.10.
release othersig 1.2.9
echo 1.2.10 >"$www/othersig/orvek/latest.txt"
# The signature of other bytes.
release badsig 1.2.10
release badsig-source 1.2.10 "$work/other-game"
cp "$www/badsig-source/orvek/OrvekVorne.sig" "$www/badsig/orvek/OrvekVorne.sig"
# 127 hexadecimal digits; a pair that is not hexadecimal.
release sig127 1.2.10
head -c 127 "$www/newer/orvek/OrvekVorne.sig" >"$www/sig127/orvek/OrvekVorne.sig"
release nonhex 1.2.10
sed -i 's/^\(..\)../\1zz/' "$www/nonhex/orvek/OrvekVorne.sig"
# Version files only.
for v in fourpiece:1.2.4.9 same:1.2.4 plain-newer:1.3; do
  mkdir -p "$www/${v%%:*}/orvek"
  echo "${v#*:}" >"$www/${v%%:*}/orvek/latest.txt"
done
mkdir -p "$www/spaced/orvek" "$www/controls/orvek"
printf '  1.2.10 \r\nsecond line\r\n' >"$www/spaced/orvek/latest.txt"
printf '1.3.\033[2J%0100d\n' 7 >"$www/controls/orvek/latest.txt"

# Outlives the test's own time limit; the clean-up ends it sooner.
python3 "$server" --port 0 --root "$www" --lifetime 600 --ready "$work/server-ready" &
server_pid=$!
# Ready once it has bound its ports and named them; however long that takes
# on a loaded machine, unless the server ended.
until [[ -e "$work/server-ready" ]]; do
  kill -0 "$server_pid" 2>/dev/null || { echo "the update test server ended before it was ready" >&2; exit 1; }
  sleep 0.1
done
read -r port closed_port <"$work/server-ready"

export ORVEK_UPDATETEST_PORT=$port ORVEK_UPDATETEST_CLOSED_PORT=$closed_port ORVEK_UPDATETEST_KEY=$work/test.pub \
  ORVEK_UPDATETEST_WORK=$work
if [[ $(id -u) -eq 0 ]] && command -v setpriv >/dev/null; then
  chown -R nobody "$work"
  setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"
else
  "$@"
fi
