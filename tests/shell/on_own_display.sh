#!/usr/bin/env bash
# Runs a test program on a display of its own: Xvfb at the given screen size
# with no other client. The window tests' shared display has their windows
# over one another; a test that reads its window back from the display, or
# asks for fullscreen, needs the display alone. With a window manager
# program (not "-"), that runs first and the test starts once it has
# announced itself. Usage: on_own_display.sh START_XVFB WxH WM|- PROGRAM [ARGS...]
set -u
start_xvfb=$1 size=$2 wm=$3
shift 3
read -r display xvfb_pid < <("$start_xvfb" "$size") || { echo "FAIL: no Xvfb"; exit 1; }
export DISPLAY=$display
wm_pid=
trap '[[ -n "$wm_pid" ]] && kill "$wm_pid" 2>/dev/null; kill "$xvfb_pid" 2>/dev/null' EXIT
if [[ "$wm" != - ]]; then
  coproc WM { exec "$wm"; }
  wm_pid=$WM_PID
  read -r -t 20 line <&"${WM[0]}" && [[ "$line" == ready ]] || { echo "FAIL: the window manager did not start"; exit 1; }
fi
"$@"
