#!/usr/bin/env bash
# Sets up and starts the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
# A folder of its own: the tests' build keeps its options, and this one
# builds only the program.
bash "$root/scripts/build.sh" "$root/build-run" -DWELMORA_TESTS=OFF -DWELMORA_BENCH=OFF
# The program's own keyring, when session.sh has to start one, outlives the run.
export WELMORA_KEYRING_HOME=${WELMORA_KEYRING_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/welmora-session-keyring}
exec bash "$root/scripts/session.sh" "$root/build-run/welmora" "$@"
