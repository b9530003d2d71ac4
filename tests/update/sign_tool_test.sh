#!/usr/bin/env bash
# orvek-sign from outside: the key files, the folder it makes, and what it
# refuses. Usage: sign_tool_test.sh ORVEK_SIGN
set -u
sign=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$sign" keygen "$work/k.key" "$work/k.pub" >"$work/printed" || fail "keygen"
[[ "$(stat -c %a "$work/k.key")" == 600 ]] || fail "secret key mode $(stat -c %a "$work/k.key")"
grep -qE '^[0-9a-f]{128}$' "$work/k.key" || fail "secret key text"
grep -qE '^[0-9a-f]{64}$' "$work/k.pub" || fail "public key text"
cmp -s "$work/printed" "$work/k.pub" || fail "printed key differs from the public key file"
cp "$work/k.key" "$work/k.key.before"
"$sign" keygen "$work/k.key" "$work/other.pub" 2>/dev/null && fail "keygen replaced an existing secret key"
cmp -s "$work/k.key" "$work/k.key.before" || fail "the existing secret key changed"

printf 'game' >"$work/game"
printf 'game' >"$work/game.exe"
"$sign" release "$work/k.key" 1.2.10 "$work/game" "$work/out" >/dev/null || fail "release"
[[ "$(cat "$work/out/latest.txt")" == 1.2.10 ]] || fail "latest.txt: $(cat "$work/out/latest.txt")"
cmp -s "$work/out/OrvekVorne" "$work/game" || fail "executable not copied"
grep -qE '^[0-9a-f]{128}$' "$work/out/OrvekVorne.sig" || fail "signature text"
"$sign" release "$work/k.key" 1.2.10 "$work/game.exe" "$work/out-win" >/dev/null || fail "release .exe"
[[ -f "$work/out-win/OrvekVorne.exe" && -f "$work/out-win/OrvekVorne.exe.sig" ]] || fail "Windows names"

# Versions that are not three numbers, a public key as the secret, a missing file.
for v in 1.2 1.2.3.4 v1.2.3 1..3 " 1.2.3" 1.2.3x 4294967296.0.0 ""; do
  "$sign" release "$work/k.key" "$v" "$work/game" "$work/bad" 2>/dev/null && fail "version '$v' accepted"
done
"$sign" release "$work/k.pub" 1.2.10 "$work/game" "$work/bad" 2>/dev/null && fail "public key used as secret"
"$sign" release "$work/k.key" 1.2.10 "$work/missing" "$work/bad" 2>/dev/null && fail "missing executable"
[[ ! -e "$work/bad" ]] || fail "a refused release wrote files"
"$sign" >/dev/null 2>&1
[[ $? -eq 2 ]] || fail "no arguments: status is not 2"
"$sign" keygen >/dev/null 2>&1
[[ $? -eq 2 ]] || fail "a short call: status is not 2"
for h in --help -h; do
  "$sign" "$h" >"$work/help" 2>"$work/help-err" || fail "$h: status $?"
  grep -q "orvek-sign release" "$work/help" || fail "$h does not print the usage to standard output"
  [[ ! -s "$work/help-err" ]] || fail "$h wrote to standard error"
done
echo "orvek-sign ok"
