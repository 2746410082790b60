#!/usr/bin/env bash
# Sets up and runs every test: once in a normal build, once more built with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
jobs=$(nproc)

echo "== Budowanie i testy"
bash "$root/scripts/build.sh" "$root/build" -DWELMORA_WERROR=ON
(cd "$root/build" && bash "$root/scripts/session.sh" ctest --output-on-failure -j "$jobs")

echo "== Biblioteki bez widżetów"
bash "$root/scripts/check-layers.sh" "$root/build"

echo "== Budowanie i testy z AddressSanitizer i UndefinedBehaviorSanitizer"
BUILD_TYPE=Debug bash "$root/scripts/build.sh" "$root/build-asan" -DWELMORA_WERROR=ON -DWELMORA_SANITIZE=ON -DWELMORA_BENCH=OFF
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$root/build-asan" && bash "$root/scripts/session.sh" ctest --output-on-failure -j "$jobs")
