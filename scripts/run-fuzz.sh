#!/usr/bin/env bash
# Builds every fuzz target with clang-14 in build-fuzz/ (-DORVEK_FUZZ=ON) and
# runs each for a bounded time, seconds per target as the first argument
# (default 30). New inputs go to a scratch folder; the kept corpus under
# tests/fuzz/<name>/ is read, never written. A crash fails the run and leaves
# its input in build-fuzz/artifacts/.
#
# Without clang-14 and libFuzzer this says so and succeeds, except under
# CI=true, where the packages are installed and their absence is a failure.
# Ends with a summary: each target and the executions it ran.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

if ! command -v clang++-14 >/dev/null 2>&1 || ! compgen -G "/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a" >/dev/null; then
  if [[ "${CI:-}" == "true" ]]; then
    echo "run-fuzz: clang-14 or libFuzzer is missing (scripts/install-deps.sh installs them)" >&2
    exit 1
  fi
  echo "run-fuzz: clang-14 or libFuzzer not installed; no fuzzing done"
  exit 0
fi

CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEK_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$jobs" --target orvek_fuzz_targets

mkdir -p build-fuzz/artifacts
shopt -s nullglob
targets=(build-fuzz/fuzz/*.target)
[[ ${#targets[@]} -gt 0 ]] || { echo "run-fuzz: no fuzz targets found" >&2; exit 1; }
summary=()
for target in "${targets[@]}"; do
  { read -r binary; read -r corpus; } <"$target"
  scratch=$(mktemp -d)
  log="build-fuzz/$(basename "$binary").log"
  echo "== fuzzing $(basename "$binary") for ${seconds} s"
  status=0
  "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/artifacts/ "$scratch" "$corpus" 2>&1 | tee "$log" || status=$?
  rm -rf "$scratch"
  [[ $status -eq 0 ]] || { echo "run-fuzz: $(basename "$binary") failed (status $status)" >&2; exit "$status"; }
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  summary+=("$(basename "$binary"): ${executions:-?} executions in ${seconds} s, no finding")
done
echo "== fuzz summary"
printf '%s\n' "${summary[@]}"
