#!/usr/bin/env bash
# A display client that writes to its display after the server ended, before
# any read could notice: the game's display-loss ending must still be what
# ends it (status 1, its line), not SIGPIPE (status 141, silent).
set -u
writer=$1
start_xvfb=$2
read -r display xvfb_pid < <("$start_xvfb") || { echo "FAIL: no Xvfb"; exit 1; }
err=$(mktemp)
trap 'kill "$xvfb_pid" 2>/dev/null; [[ -n "${writer_pid:-}" ]] && kill -9 "$writer_pid" 2>/dev/null; rm -f "$err"' EXIT
coproc WRITER { DISPLAY=$display exec "$writer" 2>"$err"; }
writer_pid=$WRITER_PID
read -r -t 60 line <&"${WRITER[0]}" && [[ "$line" == ready ]] || { echo "FAIL: the writer did not connect"; exit 1; }
kill "$xvfb_pid"
for _ in $(seq 300); do kill -0 "$xvfb_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$xvfb_pid" 2>/dev/null && { echo "FAIL: Xvfb still runs 30 s after it was told to end"; exit 1; }
echo go >&"${WRITER[1]}"
wait "$writer_pid"
status=$?
writer_pid=
echo "the writer ended with status $status"
sed 's/^/  stderr: /' "$err"
fail=0
[[ $status -eq 1 ]] || { echo "FAIL: exit status $status, not 1"; fail=1; }
grep -q "the display went away" "$err" || { echo "FAIL: no line saying the display went"; fail=1; }
(( fail == 0 )) && echo PASS
exit $fail
