#!/usr/bin/env bash
# Starts a program with what a desktop session gives it: a display (Xvfb when
# there is none) and a Secret Service for the signing key.
#
# When the session offers no Secret Service, the program runs on a private
# session bus (dbus-run-session) with a gnome-keyring of its own, unlocked with
# a password given on stdin. Its keyring files go to WELMORA_KEYRING_HOME when
# that is set (run.sh: a lasting folder, so the signing key outlives the run),
# otherwise to a temporary folder that is removed afterwards (tests: every run
# starts from an empty keyring). WELMORA_SECRET_SERVICE=required then tells the
# tests that the Secret Service must be there.
set -euo pipefail

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Brak ekranu: uruchamiam program pod xvfb-run -a." >&2
  exec xvfb-run -a -s "-screen 0 1600x1000x24" bash "$0" "$@"
fi

secret_service_running() {
  [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || return 1
  command -v dbus-send >/dev/null || return 0
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
    grep -q 'boolean true'
}

if [ -z "${WELMORA_PRIVATE_BUS:-}" ]; then
  if secret_service_running; then
    exec "$@"
  fi
  export WELMORA_PRIVATE_BUS=1
  exec dbus-run-session -- bash "$0" "$@"
fi

# On the private bus: start gnome-keyring's Secret Service and wait until it
# has taken its name on the bus.
temporary=""
if [ -n "${WELMORA_KEYRING_HOME:-}" ]; then
  keyring_home=$WELMORA_KEYRING_HOME
  mkdir -p "$keyring_home"
  chmod 700 "$keyring_home"
  runtime_dir=$(mktemp -d)
else
  temporary=$(mktemp -d)
  keyring_home=$temporary/data
  runtime_dir=$temporary/run
  mkdir -m 700 "$keyring_home" "$runtime_dir"
fi
cleanup() {
  [ -z "$temporary" ] || rm -rf "$temporary"
  [ -n "$temporary" ] || rm -rf "$runtime_dir"
}
trap cleanup EXIT

# The password of this session's own keyring; WELMORA_KEYRING_PASSWORD sets another.
printf '%s' "${WELMORA_KEYRING_PASSWORD:-welmora}" |
  env XDG_DATA_HOME="$keyring_home" XDG_RUNTIME_DIR="$runtime_dir" HOME="$keyring_home" \
    gnome-keyring-daemon --unlock --components=secrets >/dev/null
for _ in $(seq 50); do
  secret_service_running && break
  sleep 0.1
done
if ! secret_service_running; then
  echo "Nie udało się uruchomić usługi Secret Service (gnome-keyring)." >&2
  exit 1
fi
export WELMORA_SECRET_SERVICE=required
unset WELMORA_PRIVATE_BUS

set +e
"$@"
status=$?
set -e
exit "$status"
