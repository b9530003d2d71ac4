#!/usr/bin/env bash
# The display going away under the running game: its X server is ended, once
# at the intro and once while the village is being made ready (the renderer's
# thread or the game's own notices first). The game must end by itself within
# seconds, with exit status 1 and its line on standard error: no abort
# ("terminate called without an active exception", a core file), no hang.
set -u
game=$1
start_xvfb=$2
home=$(mktemp -d)
pid= xvfb_pid=
# Ends the game of a case (a hung one with SIGKILL) and its Xvfb.
end_case() {
  [[ -n "$pid" ]] && { kill -9 "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
  pid= xvfb_pid=
  return 0
}
trap 'end_case; rm -rf "$home"' EXIT
# A window, not fullscreen, and no Discord presence (a test never looks for a
# real Discord client).
mkdir -p "$home/OrvekVorne" && printf 'fullscreen=0\ndiscord_presence=0\n' > "$home/OrvekVorne/settings.txt"

# run_case <name> <enter the village: 0 or 1>; 0 when the game ended as it should.
run_case() {
  local name=$1 enter=$2 display win
  read -r display xvfb_pid < <("$start_xvfb") || { echo "FAIL ($name): no Xvfb"; return 1; }
  rm -f "$home"/core* "$home/stderr.txt"
  # Run from the temporary folder with core files allowed: an abort leaves one there.
  (cd "$home" && ulimit -c unlimited &&
    exec env DISPLAY="$display" APPDATA="$home" ORVEK_W=640 ORVEK_H=480 SDL_AUDIODRIVER=dummy "$game") \
    2>"$home/stderr.txt" >/dev/null &
  pid=$!
  # Under load (software GL in parallel tests) the window can take a while.
  local deadline=$((SECONDS + 120))
  until win=$(DISPLAY=$display xdotool search --pid "$pid" --name 'Orvek Vorne' 2>/dev/null | head -n 1) && [[ -n "$win" ]]; do
    (( SECONDS < deadline )) || { echo "FAIL ($name): no window of the game appeared"; return 1; }
    kill -0 "$pid" 2>/dev/null || { echo "FAIL ($name): the game ended before its window showed"; return 1; }
    sleep 0.2
  done
  sleep 1  # a few frames at the intro
  if (( enter )); then
    DISPLAY=$display xdotool key --window "$win" Return  # past the intro
    sleep 1.5
    DISPLAY=$display xdotool key --window "$win" Return  # "Enter Dadaziriv"
    sleep 0.5
  fi

  kill "$xvfb_pid"
  xvfb_pid=
  local gone=$SECONDS status
  while kill -0 "$pid" 2>/dev/null; do
    if (( SECONDS - gone > 10 )); then
      echo "FAIL ($name): the game still runs 10 s after its display went"
      sed 's/^/  stderr: /' "$home/stderr.txt"
      return 1
    fi
    sleep 0.1
  done
  wait "$pid"
  status=$?
  pid=
  echo "$name: the game ended $((SECONDS - gone)) s after its display went, exit status $status"
  sed 's/^/  stderr: /' "$home/stderr.txt"
  local fail=0
  [[ $status -eq 1 ]] || { echo "FAIL ($name): exit status $status, not 1"; fail=1; }
  grep -q "the display went away" "$home/stderr.txt" || { echo "FAIL ($name): no line saying the display went"; fail=1; }
  if grep -q "terminate called" "$home/stderr.txt"; then echo "FAIL ($name): aborted"; fail=1; fi
  if compgen -G "$home/core*" >/dev/null; then echo "FAIL ($name): a core file was written"; fail=1; fi
  return $fail
}

fail=0
run_case "at the intro" 0 || fail=1
end_case
run_case "entering the village" 1 || fail=1
end_case
(( fail == 0 )) && echo PASS
exit $fail
