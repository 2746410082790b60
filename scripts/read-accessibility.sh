#!/usr/bin/env bash
# Starts the program built in <build dir> (default: build) as a screen reader
# meets it and reads every page through AT-SPI (scripts/read-accessibility.py):
# on a private session bus with the AT-SPI bus launcher, under Xvfb when there
# is no display, with an empty temporary support folder and the toolkit's
# accessibility always on. Needs Debian's at-spi2-core and python3-pyatspi:
#   apt-get install at-spi2-core python3-pyatspi
# Prints the controls and those without a name per page; exits 1 when any
# control has no name.
set -euo pipefail

build=${1:-build}
program=$(cd "$build" && pwd)/welmora
root=$(cd "$(dirname "$0")/.." && pwd)
[ -x "$program" ] || { echo "Brak programu: $program" >&2; exit 2; }

if [ -z "${WELMORA_A11Y_INNER:-}" ]; then
  export WELMORA_A11Y_INNER=1
  # The session wrapper gives the display and the Secret Service.
  exec bash "$root/scripts/session.sh" bash "$0" "$@"
fi

home=$(mktemp -d)
cleanup() {
  [ -z "${app:-}" ] || kill "$app" 2>/dev/null || true
  [ -z "${bus:-}" ] || kill "$bus" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT

/usr/libexec/at-spi-bus-launcher --launch-immediately &
bus=$!
sleep 1
HOME=$home XDG_DATA_HOME=$home/data QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 \
  "$program" >"$home/program.log" 2>&1 &
app=$!
# Debian's own Python, which holds the pyatspi bindings.
/usr/bin/python3 "$root/scripts/read-accessibility.py" welmora
