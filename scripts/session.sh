#!/usr/bin/env bash
# Starts a program with what a desktop session gives it: a display (Xvfb when
# there is none) and a Secret Service for the signing key (a session bus with
# gnome-keyring when none runs).
set -euo pipefail
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Brak ekranu: uruchamiam program pod xvfb-run -a." >&2
  exec xvfb-run -a -s "-screen 0 1600x1000x24" bash "$0" "$@"
fi
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -z "${WELMORA_IN_KEYRING:-}" ]; then
  export WELMORA_IN_KEYRING=1
  exec dbus-run-session -- bash "$0" "$@"
fi
if [ -n "${WELMORA_IN_KEYRING:-}" ]; then
  # A keyring for this session alone, unlocked with a password on stdin.
  export XDG_DATA_HOME=${XDG_DATA_HOME:-$HOME/.local/share}
  eval "$(printf 'welmora' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
  export GNOME_KEYRING_CONTROL
fi
exec "$@"
