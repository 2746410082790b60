#!/usr/bin/env bash
# Checks the wall between the libraries: check-layers.sh <build dir> [source dir]
# (the source dir defaults to the one the build was configured from).
#
# On the built archives:
# - No library refers to a symbol defined by a library on its own level or
#   above it: store ← cores ← services ← views ← ui ← shell ← app.
# - A screen library uses no core but its own subsystem's; what it needs of
#   another subsystem comes through the services.
# - The store, the services and every core use no widgets.
# - The views, the screens and the shell run no SQL of their own: no SQLite
#   call and none of the database's statement functions; they go through the
#   repositories.
# - Every library's archive is there: a missing one would pass unchecked.
# On the sources:
# - No source of the views, the screens or the shell includes a header of the
#   statements or names their types. A call through `Database&` or
#   `Executor&` is virtual and leaves no symbol in the archive; this is what
#   catches it.
# Printed, not failed: the files and functions over the sizes of
# docs/layout.md (screens 400 lines, other files 500, functions 80).
#
# Only strong definitions (T, D, B, R) decide who owns a symbol: inline
# functions and template instances are defined weakly in every library that
# uses them.
set -euo pipefail
export LC_ALL=C  # join needs the byte order sort gives
dir=$1
source_dir=${2:-$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$dir/CMakeCache.txt" 2>/dev/null || true)}
[ -n "$source_dir" ] || source_dir=$(cd "$(dirname "$0")/.." && pwd)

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
: >"$tmp/owners"

status=0
names=()
declare -A level_of folder_of
for entry in "${layers[@]}"; do
  folder=${entry% *}
  name=welmora_${folder//\//_}
  file="$dir/src/$folder/lib$name.a"
  if [ ! -f "$file" ]; then
    echo "brak archiwum $name: $file"
    status=1
    continue
  fi
  names+=("$name")
  folder_of[$name]=$folder
  level_of[$name]=${entry##* }
  nm -g --defined-only "$file" 2>/dev/null | awk -v lib="$name" '$2 ~ /^[TDBR]$/ { print $3, lib }' >>"$tmp/owners"
  nm -u "$file" 2>/dev/null | awk '$1 == "U" { print $2 }' | sort -u >"$tmp/$name.undefined"
done
sort -u -k1,1 "$tmp/owners" >"$tmp/owners.sorted"

# Undefined symbols of a library whose demangled name matches a pattern.
undefined_matching() { # <library> <extended regex>
  paste "$tmp/$1.undefined" <(c++filt <"$tmp/$1.undefined") | awk -F'\t' -v re="$2" '$2 ~ re { print $1 }'
}

report() { # <message> <mangled symbols...>
  echo "$1"
  shift
  printf '%s\n' "$@" | head -5 | c++filt | sed 's/^/    /'
  status=1
}

# The symbols of a library that another one owns: owned_by <library> <owner>.
owned_by() {
  join "$tmp/$1.undefined" "$tmp/owners.sorted" | awk -v o="$2" '$2 == o { print $1 }'
}

for name in "${names[@]}"; do
  level=${level_of[$name]}
  while read -r owner; do
    [ "$owner" != "$name" ] || continue
    if [ "${level_of[$owner]}" -ge "$level" ]; then
      # A library on its own level or above.
      mapfile -t symbols < <(owned_by "$name" "$owner")
      report "$name (poziom $level) odwołuje się do $owner (poziom ${level_of[$owner]}):" "${symbols[@]}"
    elif [ "$level" -eq 4 ] && [ "${level_of[$owner]}" -eq 1 ] && [ "$owner" != "${name%_ui}_core" ]; then
      # A screen library and the core of another subsystem.
      mapfile -t symbols < <(owned_by "$name" "$owner")
      report "$name odwołuje się do rdzenia innego podsystemu $owner:" "${symbols[@]}"
    fi
  done < <(join "$tmp/$name.undefined" "$tmp/owners.sorted" | awk '{ print $2 }' | sort -u)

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

# The sources of the views, the screens and the shell: no statement header, no
# statement type (comments left out).
statement_headers='#[[:space:]]*include[[:space:]]*"store/(sql/(Database|Executor|DbWorker|SqliteConnection|RowWriter|RecordQueries)|schema/AppDatabase)\.h"'
statement_types='(^|[^A-Za-z0-9_])(Database|AppDatabase|Executor|Transaction|SqliteConnection|DbWorker)([^A-Za-z0-9_]|$)'
export statement_headers statement_types
for entry in "${layers[@]}"; do
  folder=${entry% *}
  case ${entry##* } in 3|4|5) ;; *) continue ;; esac
  [ -d "$source_dir/src/$folder" ] || continue
  mapfile -d '' files < <(find "$source_dir/src/$folder" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
  [ ${#files[@]} -gt 0 ] || continue
  last=
  while IFS=$'\t' read -r file text; do
    if [ "$file" != "$last" ]; then
      echo "welmora_${folder//\//_} sięga po instrukcje bazy danych z pominięciem repozytoriów: ${file#"$source_dir"/}"
      last=$file
      status=1
    fi
    echo "    $text"
  done < <(awk '{ line = $0; sub(/\/\/.*$/, "", line) }
                line ~ ENVIRON["statement_headers"] || line ~ ENVIRON["statement_types"] {
                  if (found[FILENAME]++ < 3) print FILENAME "\t" FNR ":" line
                }' "${files[@]}")
done

# Sizes, printed only: screens (the ui folders and the shell) over 400 lines,
# every other file over 500, functions over 80 (a body from a "{" to a "}" in
# the first column, as clang-format sets a function's braces; named by the
# first line of its signature).
if [ -d "$source_dir/src" ]; then
  oversized=$(find "$source_dir/src" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
    xargs -0 awk -v root="$source_dir/" '
      FNR == 1 { if (prev != "") sizes(); prev = FILENAME; start = 0; last = "" }
      /^\{$/ { start = FNR; name = last }
      /^\}/ && start { if (FNR - start - 1 > 80) printf "  funkcja %s:%d %s (%d wierszy)\n", rel(FILENAME), start, name, FNR - start - 1; start = 0 }
      /^[A-Za-z]/ { last = $0 }
      { lines = FNR }
      END { if (prev != "") sizes() }
      function rel(f) { return substr(f, length(root) + 1) }
      function sizes(  limit) {
        limit = (prev ~ /\/src\/([a-z]+\/ui|shell)\//) ? 400 : 500
        if (lines > limit) printf "  plik %s: %d wierszy (najwyżej %d)\n", rel(prev), lines, limit
      }')
  if [ -n "$oversized" ]; then
    echo "Ponad rozmiary z docs/layout.md (do wiadomości):"
    echo "$oversized"
  fi
fi
exit $status
