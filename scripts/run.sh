#!/usr/bin/env bash
# Sets up and starts the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$root/build" -DWELMORA_TESTS=OFF -DWELMORA_BENCH=OFF
exec bash "$root/scripts/session.sh" "$root/build/welmora" "$@"
