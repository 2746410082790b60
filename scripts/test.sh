#!/usr/bin/env bash
# Sets up and runs every test: once in a normal build, once more built with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
jobs=$(nproc)
# About half of a test's time is spent waiting (timers, event loops, the
# database worker, child processes), so twice as many tests as cores keep
# the cores busy; the tests are written to pass under load (see the
# one-core run below).
test_jobs=$((jobs * 2))
free_space() { df -h "$root" | awk 'NR == 2 { print "Wolne miejsce na dysku: " $4 }'; }
free_space

# Both passes carry line tables only (-g1): enough for the sanitizers' and a
# crash's stack traces with file and line, a fraction of full debug
# information on disk and in every link of the test programs.
# The benchmarks are not built here (scripts/build.sh builds them, and
# docs/performance.md says how to run them): no test runs them, and on a
# two-core machine they are about a minute of the build.
echo "== Budowanie i testy"
bash "$root/scripts/build.sh" "$root/build" -DWELMORA_WERROR=ON -DWELMORA_TESTS=ON -DWELMORA_BENCH=OFF \
  -DWELMORA_SANITIZE=OFF -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
free_space
(cd "$root/build" && bash "$root/scripts/session.sh" ctest --output-on-failure --no-tests=error -j "$test_jobs")

# A one-core machine gives the thread pools a single thread: a task that waits
# for work on its own pool hangs there. The closing, the PDFs and the documents
# run once more on one CPU, each bounded in time, so that such a hang fails.
# The CPU is the first one this script may use: a machine or a container
# need not let it have CPU 0.
one_cpu=$(awk '/^Cpus_allowed_list:/ { split($2, first, /[,-]/); print first[1] }' /proc/self/status)
echo "== Zamykanie, PDF i dokumenty na jednym rdzeniu (CPU $one_cpu)"
(cd "$root/build" && taskset -c "$one_cpu" bash "$root/scripts/session.sh" ctest --output-on-failure \
  --no-tests=error --timeout 300 -j 2 -R 'Closing|Pdf|Document|VehicleQrLabel|SealChain')

echo "== Granice między bibliotekami"
bash "$root/scripts/check-layers.sh" "$root/build"

echo "== Ścieżki w dokumentacji"
bash "$root/scripts/check-doc-paths.sh" "$root"

# On CI the first pass's objects and precompiled headers are not needed any
# more: freeing them halves what the run needs on disk at its peak.
if [ "${CI:-}" = true ]; then
  find "$root/build" \( -name '*.o' -o -name '*.gch' \) -delete
fi

echo "== Budowanie i testy z AddressSanitizer i UndefinedBehaviorSanitizer"
BUILD_TYPE=Debug bash "$root/scripts/build.sh" "$root/build-asan" -DWELMORA_WERROR=ON -DWELMORA_SANITIZE=ON \
  -DWELMORA_TESTS=ON -DWELMORA_BENCH=OFF \
  -DCMAKE_CXX_FLAGS_DEBUG="-g1"
free_space
# Leaks fail a test at its exit. The suppressions name only the toolkit's and
# the system libraries' own one-time allocations, and the two known chains of
# the database (scripts/lsan.supp, docs/shell.md "Leaks").
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$root/build-asan" && bash "$root/scripts/session.sh" ctest --output-on-failure --no-tests=error -j "$test_jobs")
