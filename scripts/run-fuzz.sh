#!/usr/bin/env bash
# Builds every fuzz target with clang-14 and libFuzzer (ORVEK_FUZZ) in
# build-fuzz and runs each for a bounded time.
#   scripts/run-fuzz.sh [SECONDS_PER_TARGET]   (default 60)
# New inputs go to a scratch folder; the seed corpora under tests/fuzz/ are
# only read. A crash leaves its input in build-fuzz/fuzz/<target>-crash-* and
# fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
SECONDS_PER_TARGET=${1:-60}
BUILD=${ORVEK_FUZZ_BUILD:-$ROOT/build-fuzz}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

cmake -S "$ROOT" -B "$BUILD" -DORVEK_FUZZ=ON -DORVEK_TESTS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null

# Every target registered with orvek_add_fuzz_target leaves <name>.corpus here.
targets=()
for f in "$BUILD"/fuzz/*.corpus; do
  [[ -e "$f" ]] && targets+=("$(basename "$f" .corpus)")
done
if [[ ${#targets[@]} -eq 0 ]]; then
  echo "run-fuzz: no fuzz targets" >&2
  exit 1
fi
cmake --build "$BUILD" -j "$JOBS" --target "${targets[@]/#/fuzz_}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for name in "${targets[@]}"; do
  corpus=$(head -n 1 "$BUILD/fuzz/$name.corpus")
  mkdir -p "$scratch/$name"
  echo "== $name for ${SECONDS_PER_TARGET}s"
  if ! "$BUILD/fuzz/$name" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$BUILD/fuzz/$name-" "$scratch/$name" "$corpus"; then
    echo "run-fuzz: $name failed" >&2
    status=1
  fi
done
exit $status
