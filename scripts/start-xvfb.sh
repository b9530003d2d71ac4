#!/usr/bin/env bash
# Starts Xvfb on a free display and prints "DISPLAY PID" once it is ready.
# The screen is 1280x720 unless a size (WxH) is given.
# Usage: read -r display pid < <(scripts/start-xvfb.sh [WxH])
#
# -noreset: without it the server resets whenever its last client leaves,
# and a reset closes every connection still in its setup. A test that polls
# the display (xdotool looking for the game's window) while the game
# connects can be that last client: the game's connection is closed under
# it, and the game has no display. So a test display's server never resets.
set -euo pipefail
size=${1:-1280x720}
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
pid=$!
if ! read -r -t 20 n <"$fifo"; then
  rm -f "$fifo"
  kill "$pid" 2>/dev/null || true
  echo "start-xvfb: Xvfb did not start" >&2
  exit 1
fi
rm -f "$fifo"
echo ":$n $pid"
