#!/usr/bin/env bash
# Checks the wall between the libraries on the built archives: check-layers.sh <build dir>
#
# - No library refers to a symbol defined by a library on its own level or
#   above it: store ← cores ← services ← views ← ui ← shell ← app.
# - The store, the services and every core use no widgets.
# - The views, the screens and the shell run no SQL of their own: no SQLite
#   call and none of the database's statement functions; they go through the
#   repositories.
#
# Only strong definitions (T, D, B, R) decide who owns a symbol: inline
# functions and template instances are defined weakly in every library that
# uses them.
set -euo pipefail
export LC_ALL=C  # join needs the byte order sort gives
dir=$1

# library folder, level
layers=(
  "store 0"
  "settings/core 1" "protocols/core 1" "fleet/core 1" "sync/core 1"
  "services 2"
  "views 3"
  "settings/ui 4" "protocols/ui 4" "fleet/ui 4" "sync/ui 4"
  "shell 5"
  "app 6"
)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

names=()
declare -A level_of
for entry in "${layers[@]}"; do
  folder=${entry% *}
  name=welmora_${folder//\//_}
  file="$dir/src/$folder/lib$name.a"
  [ -f "$file" ] || continue  # a library with no code yet
  names+=("$name")
  level_of[$name]=${entry##* }
  nm -g --defined-only "$file" 2>/dev/null | awk -v lib="$name" '$2 ~ /^[TDBR]$/ { print $3, lib }' >>"$tmp/owners"
  nm -u "$file" 2>/dev/null | awk '$1 == "U" { print $2 }' | sort -u >"$tmp/$name.undefined"
done
sort -u -k1,1 "$tmp/owners" >"$tmp/owners.sorted"

# Undefined symbols of a library whose demangled name matches a pattern.
undefined_matching() { # <library> <extended regex>
  paste "$tmp/$1.undefined" <(c++filt <"$tmp/$1.undefined") | awk -F'\t' -v re="$2" '$2 ~ re { print $1 }'
}

status=0
report() { # <message> <mangled symbols...>
  echo "$1"
  shift
  printf '%s\n' "$@" | head -5 | c++filt | sed 's/^/    /'
  status=1
}

for name in "${names[@]}"; do
  level=${level_of[$name]}
  # Symbols of this library owned by another library at its level or above.
  while read -r owner; do
    [ -n "$owner" ] || continue
    mapfile -t symbols < <(join "$tmp/$name.undefined" "$tmp/owners.sorted" | awk -v o="$owner" '$2 == o { print $1 }')
    report "$name (poziom $level) odwołuje się do $owner (poziom ${level_of[$owner]}):" "${symbols[@]}"
  done < <(join "$tmp/$name.undefined" "$tmp/owners.sorted" | awk '{ print $2 }' | sort -u |
           while read -r owner; do
             [ "$owner" != "$name" ] && [ "${level_of[$owner]}" -ge "$level" ] && echo "$owner"
           done)

  case $level in
    0|1|2)
      mapfile -t symbols < <(undefined_matching "$name" 'QWidget|QApplication[^A-Za-z]|QAbstractButton|QDialog')
      [ ${#symbols[@]} -eq 0 ] || report "$name używa widżetów:" "${symbols[@]}"
      ;;
    3|4|5)
      mapfile -t symbols < <(undefined_matching "$name" \
        '^sqlite3_|welmora::store::(Database|Transaction)::(select|execute|run|begin)[^A-Za-z]|welmora::store::SqliteConnection::')
      [ ${#symbols[@]} -eq 0 ] || report "$name wykonuje SQL z pominięciem repozytoriów:" "${symbols[@]}"
      ;;
  esac
done
exit $status
