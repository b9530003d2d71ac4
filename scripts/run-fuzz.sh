#!/usr/bin/env bash
# Builds every fuzz target with clang-14 in build-fuzz/ (-DORVEK_FUZZ=ON) and
# runs each for a bounded time, seconds per target as the first argument
# (default 30), as many at once as there are cores. New inputs go to a
# scratch folder; the kept corpus under tests/fuzz/<name>/ is read, never
# written. A crash fails the run and leaves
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

command -v ninja >/dev/null 2>&1 && export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEK_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$jobs" --target orvek_fuzz_targets

mkdir -p build-fuzz/artifacts
shopt -s nullglob
targets=(build-fuzz/fuzz/*.target)
[[ ${#targets[@]} -gt 0 ]] || { echo "run-fuzz: no fuzz targets found" >&2; exit 1; }
# One fuzzer a core at a time (each is one single-threaded process), each
# still for its full time. Each log stays in build-fuzz/<name>.log; a failed
# fuzzer's is shown whole once all have ended.
fuzz_one() {  # fuzz_one <target file>
  local binary corpus scratch status=0
  { read -r binary; read -r corpus; } <"$1"
  scratch=$(mktemp -d)
  "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/artifacts/ "$scratch" "$corpus" >"build-fuzz/$(basename "$binary").log" 2>&1 || status=$?
  rm -rf "$scratch"
  echo "$status" >"build-fuzz/$(basename "$binary").status"
}
running=0
for target in "${targets[@]}"; do
  binary=$(head -n 1 "$target")
  rm -f "build-fuzz/$(basename "$binary").status"
  echo "== fuzzing $(basename "$binary") for ${seconds} s"
  fuzz_one "$target" &
  running=$((running + 1))
  if (( running >= jobs )); then
    wait -n
    running=$((running - 1))
  fi
done
wait
summary=()
failed=0
for target in "${targets[@]}"; do
  binary=$(head -n 1 "$target")
  name=$(basename "$binary")
  status=$(cat "build-fuzz/$name.status" 2>/dev/null || echo "no status")
  if [[ "$status" != 0 ]]; then
    echo "== $name"
    cat "build-fuzz/$name.log"
    echo "run-fuzz: $name failed (status $status)" >&2
    failed=1
    continue
  fi
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/$name.log")
  summary+=("$name: ${executions:-?} executions in ${seconds} s, no finding")
done
[[ $failed -eq 0 ]] || exit 1
echo "== fuzz summary"
printf '%s\n' "${summary[@]}"
