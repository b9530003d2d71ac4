#!/usr/bin/env bash
# Reads the log of a timed CI run, each line prefixed by its Unix time:
#
#   CI=true taskset -c 0,1 bash .ci/run 2>&1 |
#     perl -ne '$| = 1; print time(), " ", $_' > ci.log
#
# and prints the wall time of each phase (the sanitizer build with its unit
# run, the fuzzing, the build, the tests) and the ten slowest tests of the
# last CTest run. Usage: scripts/ci-times.sh ci.log [start-time]
# (start-time: the Unix time the run began; default the log's first line).
set -euo pipefail
log=$1
start=${2:-$(head -n1 "$log" | cut -d' ' -f1)}
awk -v start="$start" '
  function mark(name, t) { if (phase != "") printf "%-34s %6.1f min\n", phase, (t - since) / 60; phase = name; since = t }
  / == unit tests under /         { mark("sanitizer build", start); next }
  (/ == running the unit tests under/ || /Built target orvek_unit_tests$/) && phase == "sanitizer build" { mark("sanitizer unit run", $1); next }
  / == fuzz targets/               { mark("fuzz (build + runs)", $1); next }
  / == all tests but the benchmarks/ { mark("build", $1); building = 1; next }
  building && / Test project /      { mark("tests", $1); building = 0; next }
  $1 ~ /^[0-9]+$/ { last = $1 }  # a line the stamping loop did not write (the exit status) has no time
  END { mark("", last); printf "%-34s %6.1f min\n", "whole run", (last - start) / 60 }
' "$log"
echo "ten slowest tests of the last CTest run:"
awk '/ == all tests but the benchmarks/ { n = 0 } / Test +#[0-9]+: / { line[n++] = $0 } END { for (i = 0; i < n; ++i) print line[i] }' "$log" |
  sed -E 's/^[0-9]+ +//' | awk '{ for (i = 1; i <= NF; ++i) if ($i == "sec") print $(i-1), $0 }' |
  sort -rn | head -n 10 | cut -d' ' -f2-
