#!/usr/bin/env bash
# The sound libraries' own complaints are details. SDL tries PulseAudio
# first; libpulse, unable to make its folder in a home folder nothing can be
# written in, logged "Failed to create secure directory (.../pulse): ..." on
# standard error, a line no player can act on. Opening the sound device as
# the game does leaves on standard error only the game's own sound line (or
# nothing where a device opens); with ORVEK_VERBOSE set, libpulse's line
# shows. The home folder's .config is a regular file, so nothing can be made
# in it whoever runs the test. Skipped where libpulse is not reached (no line
# with the details on either).
set -u
probe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home="$work/home"
mkdir "$home"
: >"$home/.config"

# open_device <details: 0 or 1>: the probe's standard error in $work/stderr.txt.
open_device() {
  local details=()
  (( $1 )) && details=(ORVEK_VERBOSE=1)
  env -u SDL_AUDIODRIVER -u XDG_CONFIG_HOME -u XDG_RUNTIME_DIR -u PULSE_SERVER -u ORVEK_VERBOSE \
    "${details[@]}" HOME="$home" timeout 60 "$probe" 2>"$work/stderr.txt" >/dev/null
}

open_device 1 || { echo "FAIL: the probe ended with status $? (details on)"; exit 1; }
if ! grep -q "Failed to create secure directory" "$work/stderr.txt"; then
  echo "SKIP: libpulse wrote nothing here, details on; nothing to route"
  sed 's/^/  stderr: /' "$work/stderr.txt"
  exit 77
fi

open_device 0 || { echo "FAIL: the probe ended with status $?"; exit 1; }
if other=$(grep -Ev '^sound: no sound device \(.*\); the game runs silently$' "$work/stderr.txt"); then
  echo "FAIL: opening the sound device printed lines a player cannot act on:"
  printf '%s\n' "$other" | sed 's/^/  /'
  exit 1
fi
echo PASS
