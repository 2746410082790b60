#!/usr/bin/env bash
# Runs every benchmark once at its smallest size, to show that each one still
# runs and ends: bench-smoke.sh [build folder, default build]. Run it after any
# change to bench/ or to the code a benchmark drives.
#
# It builds the benchmark programs first when they are missing or out of date:
# the folder is configured with the benchmarks on, and with the tests as the
# folder has them (off in a new folder); every other cached option stays.
# Each benchmark program in bench/ (named *_bench) then lists its benchmarks,
# and the first of each (its smallest arguments) runs as a process of its own
# with WELMORA_BENCH_SMOKE=1 (one iteration where a benchmark fixes their
# number, the backup's data set made small), under scripts/session.sh.
# Fails when a benchmark ends badly, reports an error or does not end within
# SMOKE_TIMEOUT seconds (default 300).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(realpath -m "${1:-$root/build}")
timeout_s=${SMOKE_TIMEOUT:-300}

if [ -z "${WELMORA_BENCH_SMOKE_SESSION:-}" ]; then
  cache=$dir/CMakeCache.txt
  cached() { sed -n "s/^$1:[A-Z]*=//p" "$cache" 2>/dev/null; }
  if [ "$(cached WELMORA_BENCH)" != ON ]; then
    options=(-DWELMORA_BENCH=ON -DWELMORA_TESTS="$(cached WELMORA_TESTS | grep . || echo OFF)")
    if [ ! -f "$cache" ]; then
      options+=(-G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}")
    fi
    cmake -S "$root" -B "$dir" "${options[@]}" >/dev/null
  fi
  cmake --build "$dir" -j "${JOBS:-$(nproc)}" --target bench/all
  export WELMORA_BENCH_SMOKE_SESSION=1
  exec bash "$root/scripts/session.sh" bash "$0" "$dir"
fi

export WELMORA_BENCH_SMOKE=1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failed=()
ran=0
for program in "$dir"/bench/*_bench; do
  [ -x "$program" ] || continue
  # The first instance of each benchmark is its smallest: arguments are
  # registered smallest first.
  mapfile -t names < <("$program" --benchmark_list_tests | awk -F/ '!seen[$1]++')
  if [ "${#names[@]}" -eq 0 ]; then
    failed+=("$(basename "$program"): no benchmark listed")
    continue
  fi
  for name in "${names[@]}"; do
    # Names hold letters, digits and _ / : . - only; the dots are escaped.
    filter="^${name//./\\.}\$"
    json=$out/result.json
    log=$out/output.txt
    rm -f "$json"
    status=0
    timeout --kill-after=10 "$timeout_s" "$program" --benchmark_filter="$filter" \
      --benchmark_min_time=0.001 --benchmark_out="$json" --benchmark_out_format=json \
      >"$log" 2>&1 || status=$?
    ran=$((ran + 1))
    problem=""
    if [ "$status" -ne 0 ]; then
      problem="exit status $status"
    elif [ ! -s "$json" ] || [ "$(jq '.benchmarks | length' "$json")" -eq 0 ]; then
      problem="nothing ran"
    else
      problem=$(jq -r '.benchmarks[] | select(.error_occurred) | .error_message' "$json")
    fi
    if [ -n "$problem" ]; then
      echo "FAILED $(basename "$program") $name: $problem"
      cat "$log"
      failed+=("$name: $problem")
    else
      grep "^$name " "$log" || echo "$name"
    fi
  done
done

echo "== $ran benchmarks run, ${#failed[@]} failed"
if [ "$ran" -eq 0 ] || [ "${#failed[@]}" -gt 0 ]; then
  printf '  %s\n' "${failed[@]}" >&2
  exit 1
fi
