#!/usr/bin/env bash
# Fails when the README or a page of docs/ names a file or folder of the
# project that is not there. check-doc-paths.sh [root]
#
# A path counts when its first part is a top folder of the project or a folder
# of src/ (includes are written from src/). It resolves against the root or
# src/; "X.h/.cpp" names both files, a name without an extension names a
# folder or a class's .h or .cpp, and "*" matches as in the shell.
set -euo pipefail
export LC_ALL=C
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$root"

tops='src|tests|bench|scripts|docs|assets|cmake|\.ci'
folders=$(find src -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | paste -sd'|')

exists() { # <path relative to a base>
  local base p
  for base in . src; do
    for p in "$base/$1" "$base/$1.h" "$base/$1.cpp"; do
      # shellcheck disable=SC2086 # the pattern may hold a * to expand
      compgen -G "$p" >/dev/null && return 0
    done
  done
  return 1
}

status=0
for doc in README.md docs/*.md; do
  while IFS=: read -r line token; do
    token=${token%.}  # a full stop after the path
    token=${token%,}
    case $token in
      *://*|*...*) continue ;;
    esac
    first=${token%%/*}
    [[ $first =~ ^($tops|$folders)$ ]] || continue
    if [[ $token == *.h/.cpp ]]; then
      exists "${token%/.cpp}" && exists "${token%.h/.cpp}.cpp" && continue
    else
      exists "${token%/}" && continue
    fi
    echo "$doc:$line: brak ścieżki $token"
    status=1
  done < <(grep -noE '[A-Za-z0-9_.*-]+(/[A-Za-z0-9_.*-]+)+/?' "$doc" | awk -F: '{ print $1 ":" $2 }')
done
exit $status
