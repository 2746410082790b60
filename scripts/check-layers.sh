#!/usr/bin/env bash
# Fails when a library that must not use widgets refers to one: the store,
# the services root and every subsystem's core. check-layers.sh <build dir>
set -euo pipefail
dir=$1
status=0
for lib in store services settings/core protocols/core fleet/core sync/core; do
  name=welmora_${lib//\//_}
  file="$dir/src/$lib/lib$name.a"
  [ -f "$file" ] || continue  # a subsystem with no code yet
  if nm -uC "$file" | grep -E 'QWidget|QApplication\b|QAbstractButton|QDialog' >/dev/null; then
    echo "$name używa widżetów:"
    nm -uC "$file" | grep -E 'QWidget|QApplication\b|QAbstractButton|QDialog' | sort -u | head -5
    status=1
  fi
done
exit $status
