#!/usr/bin/env bash
# Prints which source folder includes which (with the number of include
# lines), then the folders from the bottom layer up; fails when folders
# include each other in a cycle.
#
#   scripts/include-graph.sh
set -uo pipefail
cd "$(dirname "$0")/.."

pairs() {
  local dir from to
  for dir in */; do
    from=${dir%/}
    case $from in tests|cmake|scripts|docs|build*) continue ;; esac
    grep -rhoE '^[[:space:]]*#include "[a-z_]+/' "$from" \
        --include='*.h' --include='*.cpp' --include='*.hpp' --include='*.c' 2>/dev/null |
      sed -E 's/.*"([a-z_]+)\//\1/' |
      while read -r to; do
        if [[ $to != "$from" && -d $to ]]; then echo "$from $to"; fi
      done
  done
}

edges=$(pairs | sort | uniq -c)
echo "folder -> included folder (include lines)"
echo "$edges" | awk 'NF == 3 { printf "  %-9s -> %-9s (%d)\n", $2, $3, $1 }'

# tsort lists a folder before the folders it includes, and names the loop
# when there is one; reversed, the bottom comes first.
loop_file=$(mktemp)
trap 'rm -f "$loop_file"' EXIT
order=$(echo "$edges" | awk 'NF == 3 { print $2, $3 }' | tsort 2>"$loop_file")
if [[ -s $loop_file ]]; then
  echo "cycle between folders:" >&2
  sed 's/^tsort: //' "$loop_file" >&2
  exit 1
fi
echo "no cycle; from the bottom up: $(echo "$order" | tac | tr '\n' ' ')"
