#!/usr/bin/env bash
# Installs what the build, the tests and the program need (Debian 12, as root).
# Quiet and quick when everything is there already.
set -euo pipefail

packages=(
  g++ lld cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins qt6-translations-l10n
  qcoro-qt6-dev libsqlite3-dev libssl-dev
  qtkeychain-qt6-dev gnome-keyring dbus dbus-x11 libsecret-tools
  libqrencode-dev libzxing-dev libboost-dev libfontconfig-dev libpng-dev libjpeg-dev
  fonts-liberation2 fonts-materialdesignicons-webfont fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev libqt6test6 libpoppler-qt6-dev
  xvfb xauth poppler-utils sqlite3 libgl-dev imagemagick xdotool
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Instaluję brakujące pakiety: ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
