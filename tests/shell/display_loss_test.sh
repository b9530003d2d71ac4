#!/usr/bin/env bash
# The display going away under the running game: its X server is ended, once
# at the intro and once while the village is being made ready (the renderer's
# thread or the game's own notices first). The game must end by itself within
# seconds, with exit status 1 and its line on standard error: no abort
# ("terminate called without an active exception", a core file), no hang.
# And a display it cannot reach at the start ends it the same way.
#
# Standard error holds only lines a player or an operator can act on: the
# start with no display to reach says so in one line (no line of a display
# library before it; XDG_RUNTIME_DIR is left unset for that, as in a shell
# with no desktop session, where libwayland-client complained), and a start
# with a display says nothing but that the game runs without sound where it
# does. The details (the renderer, how frames present) show with
# ORVEK_VERBOSE set.
set -u
game=$1
start_xvfb=$2
home=$(mktemp -d)
pid= xvfb_pid= old_xvfb=
window_wait=120  # seconds: a start on a loaded machine (software GL in parallel tests)
# Ends the game of a case (a hung one with SIGKILL) and its Xvfb, and waits
# until that Xvfb is gone: the next case starts on a quiet machine, not
# beside a display server still closing down.
end_case() {
  [[ -n "$pid" ]] && { kill -9 "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }
  if [[ -n "$xvfb_pid" ]]; then
    kill "$xvfb_pid" 2>/dev/null
    old_xvfb=$xvfb_pid
  fi
  if [[ -n "$old_xvfb" ]]; then
    for _ in $(seq 300); do kill -0 "$old_xvfb" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$old_xvfb" 2>/dev/null
  fi
  pid= xvfb_pid= old_xvfb=
  return 0
}

# What a game that opened no window is doing: its threads' states and, where
# gdb is installed, their stacks; the display's windows; its standard error.
# A game that never opens its window is a fault to find, not a slow machine.
report_no_window() {
  local display=$1
  echo "  state: $(ps -o stat=,etime=,time= -p "$pid" 2>/dev/null)"
  local t
  for t in /proc/"$pid"/task/*; do
    echo "  thread ${t##*/} $(cat "$t/comm" 2>/dev/null): $(cut -d' ' -f3 "$t/stat" 2>/dev/null) in $(cat "$t/wchan" 2>/dev/null)"
  done
  if command -v gdb >/dev/null; then
    timeout 60 gdb -p "$pid" -batch -ex "thread apply all bt 12" 2>/dev/null | grep -E '^(Thread|#)' | sed 's/^/  /'
  fi
  echo "  the display's windows (of the game's process id, then every named one):"
  { DISPLAY=$display xdotool search --pid "$pid" 2>/dev/null; DISPLAY=$display xdotool search --name '' 2>/dev/null; } |
    while read -r w; do
      echo "    $w pid=$(DISPLAY=$display xdotool getwindowpid "$w" 2>/dev/null) name=$(DISPLAY=$display xdotool getwindowname "$w" 2>/dev/null)"
    done
  sed 's/^/  stderr: /' "$home/stderr.txt"
}
trap 'end_case; rm -rf "$home"' EXIT
# A window, not fullscreen, and no Discord presence (a test never looks for a
# real Discord client).
mkdir -p "$home/OrvekVorne" && printf 'fullscreen=0\ndiscord_presence=0\n' > "$home/OrvekVorne/settings.txt"

# await_end <name> <seconds> <since, a $SECONDS value> <what happened then>:
# waits that long for the case's game to end and leaves its exit status in
# `status`; 1 when it still runs.
await_end() {
  local name=$1 limit=$2 since=$3 moment=$4
  while kill -0 "$pid" 2>/dev/null; do
    if (( SECONDS - since > limit )); then
      echo "FAIL ($name): the game still runs $limit s after $moment"
      sed 's/^/  stderr: /' "$home/stderr.txt"
      return 1
    fi
    sleep 0.1
  done
  wait "$pid"
  status=$?
  pid=
  echo "$name: the game ended $((SECONDS - since)) s after $moment, exit status $status"
  sed 's/^/  stderr: /' "$home/stderr.txt"
}

# The lines a start may put on standard error when nothing is wrong but the
# test machine's missing sound card.
ACTIONABLE_START_LINES='^sound: no sound device \(.*\); the game runs silently$'

# check_start_lines <name> <verbose: 0 or 1>: standard error so far, once the
# window is up, holds no line but those; with details on, the window's line.
check_start_lines() {
  local name=$1 verbose=$2 other
  if (( verbose )); then
    grep -Eq "^window: [0-9]+x[0-9]+, OpenGL" "$home/stderr.txt" && return 0
    echo "FAIL ($name): ORVEK_VERBOSE set, but no detail line on the window"
  else
    other=$(grep -Ev "$ACTIONABLE_START_LINES" "$home/stderr.txt") || return 0
    echo "FAIL ($name): a start printed lines a player cannot act on:"
    printf '%s\n' "$other" | sed 's/^/  /'
  fi
  return 1
}

# run_case <name> <enter the village: 0 or 1> <details: 0 or 1>; 0 when the
# game started and ended as it should.
run_case() {
  local name=$1 enter=$2 verbose=$3 display win
  read -r display xvfb_pid < <("$start_xvfb") || { echo "FAIL ($name): no Xvfb"; return 1; }
  rm -f "$home"/core* "$home/stderr.txt"
  local details=()
  (( verbose )) && details=(ORVEK_VERBOSE=1)
  # Run from the temporary folder with core files allowed: an abort leaves one there.
  (cd "$home" && ulimit -c unlimited &&
    exec env -u ORVEK_VERBOSE "${details[@]}" DISPLAY="$display" APPDATA="$home" ORVEK_W=640 ORVEK_H=480 \
      SDL_AUDIODRIVER=dummy "$game") \
    2>"$home/stderr.txt" >/dev/null &
  pid=$!
  local deadline=$((SECONDS + window_wait))
  until win=$(DISPLAY=$display xdotool search --pid "$pid" --name 'Orvek Vorne' 2>/dev/null | head -n 1) && [[ -n "$win" ]]; do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      echo "FAIL ($name): the game ended with status $? before its window showed"
      pid=
      sed 's/^/  stderr: /' "$home/stderr.txt"
      return 1
    fi
    if (( SECONDS >= deadline )); then
      echo "FAIL ($name): the game runs but no window of it appeared in $window_wait s"
      report_no_window "$display"
      return 1
    fi
    sleep 0.2
  done
  sleep 1  # a few frames at the intro
  local start_fail=0
  check_start_lines "$name" "$verbose" || start_fail=1
  if (( enter )); then
    DISPLAY=$display xdotool key --window "$win" Return  # past the intro
    sleep 1.5
    DISPLAY=$display xdotool key --window "$win" Return  # "Enter Dadaziriv"
    sleep 0.5
  fi

  kill "$xvfb_pid"
  old_xvfb=$xvfb_pid xvfb_pid=
  local status
  await_end "$name" 10 "$SECONDS" "its display went" || return 1
  local fail=0
  [[ $status -eq 1 ]] || { echo "FAIL ($name): exit status $status, not 1"; fail=1; }
  grep -q "the display went away" "$home/stderr.txt" || { echo "FAIL ($name): no line saying the display went"; fail=1; }
  if grep -q "terminate called" "$home/stderr.txt"; then echo "FAIL ($name): aborted"; fail=1; fi
  if compgen -G "$home/core*" >/dev/null; then echo "FAIL ($name): a core file was written"; fail=1; fi
  (( start_fail == 0 )) || fail=1
  return $fail
}

# A display no server answers on (gone before the game reached it, or never
# there): the game says so and ends with status 1. It must not go on without
# one, drawing a window nobody sees until it is killed. No test's Xvfb takes
# a display number this high (each takes the lowest free one).
# Its standard error is that one line; with the details on (ORVEK_VERBOSE),
# no window's line is among them.
run_unreachable_case() {
  local verbose=$1 name="no display to reach" status
  (( verbose )) && name="$name, details on"
  rm -f "$home"/core* "$home/stderr.txt"
  local details=()
  (( verbose )) && details=(ORVEK_VERBOSE=1)
  (cd "$home" && exec env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u ORVEK_VERBOSE "${details[@]}" \
    DISPLAY=:59999 APPDATA="$home" ORVEK_W=640 ORVEK_H=480 SDL_AUDIODRIVER=dummy "$game") 2>"$home/stderr.txt" >/dev/null &
  pid=$!
  await_end "$name" 60 "$SECONDS" "it started with no display to reach" || return 1
  local fail=0
  [[ $status -eq 1 ]] || { echo "FAIL ($name): exit status $status, not 1"; fail=1; }
  if (( verbose )); then
    grep -q "no display could be opened (DISPLAY=:59999)" "$home/stderr.txt" ||
      { echo "FAIL ($name): no line saying no display could be opened"; fail=1; }
    if grep -q "^window: [0-9]*x[0-9]*, OpenGL" "$home/stderr.txt"; then echo "FAIL ($name): a window was opened"; fail=1; fi
  else
    [[ "$(cat "$home/stderr.txt")" == "window: no display could be opened (DISPLAY=:59999)" ]] ||
      { echo "FAIL ($name): standard error is not the one line saying no display could be opened"; fail=1; }
  fi
  return $fail
}

fail=0
run_unreachable_case 0 || fail=1
run_unreachable_case 1 || fail=1
run_case "at the intro" 0 0 || fail=1
end_case
run_case "entering the village, details on" 1 1 || fail=1
end_case
(( fail == 0 )) && echo PASS
exit $fail
