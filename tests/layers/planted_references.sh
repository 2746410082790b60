#!/usr/bin/env bash
# Plants references across the wall in tiny archives laid out as a build
# folder and expects check-layers.sh to pass the sound layout and to fail, by
# name, on each planted one. planted_references.sh <check-layers.sh>
set -euo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cxx=${CXX:-c++}

# archive <build> <folder> <source text>: lib<name>.a of one object at src/<folder>,
# in place of the one the folder had
archive() {
  local build=$1 folder=$2 source=$3 name
  name=welmora_${folder//\//_}
  mkdir -p "$build/src/$folder"
  printf '%s\n' "$source" >"$build/src/$folder/$name.cpp"
  "$cxx" -c -x c++ "$build/src/$folder/$name.cpp" -o "$build/src/$folder/$name.o"
  ar rcs "$build/src/$folder/lib$name.a" "$build/src/$folder/$name.o"
}

# A sound layout: each library uses only what lies below it.
sound() {
  local build=$1
  archive "$build" store 'namespace welmora::store { int rowCount() { return 1; } }'
  archive "$build" protocols/core 'namespace welmora::store { int rowCount(); }
namespace welmora::protocols { int closing() { return welmora::store::rowCount(); } }'
  archive "$build" fleet/core 'namespace welmora::store { int rowCount(); }
namespace welmora::fleet { int statuses() { return welmora::store::rowCount(); } }'
  archive "$build" views 'namespace welmora::views { int theme() { return 2; } }'
  archive "$build" protocols/ui 'namespace welmora::protocols { int closing(); }
namespace welmora::views { int theme(); }
namespace welmora::protocols { int page() { return closing() + welmora::views::theme(); } }'
}

failures=0
expect() { # <case> <expected: pass|fail> <text the report must hold> <extra folder> <extra source>
  local name=$1 expected=$2 text=$3 build="$work/$1" out rc
  sound "$build"
  [ -z "$4" ] || archive "$build" "$4" "$5"
  set +e
  out=$(bash "$check" "$build" 2>&1)
  rc=$?
  set -e
  if [ "$expected" = pass ] && [ $rc -ne 0 ]; then
    echo "FAIL $name: the sound layout was refused: $out"; failures=$((failures + 1))
  elif [ "$expected" = fail ] && { [ $rc -eq 0 ] || ! grep -qF -- "$text" <<<"$out"; }; then
    echo "FAIL $name: expected a refusal naming '$text', got rc=$rc: $out"; failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

expect sound pass '' '' ''
expect store_uses_a_screen fail 'welmora_store (poziom 0) odwołuje się do welmora_protocols_ui (poziom 4)' store \
  'namespace welmora::protocols { int page(); }
namespace welmora::store { int rowCount() { return welmora::protocols::page(); } }'
expect back_reference fail 'welmora_services (poziom 2) odwołuje się do welmora_views (poziom 3)' services \
  'namespace welmora::views { int theme(); }
namespace welmora::services { int entrance() { return welmora::views::theme(); } }'
expect sideways_between_cores fail 'welmora_settings_core (poziom 1) odwołuje się do welmora_protocols_core (poziom 1)' settings/core \
  'namespace welmora::protocols { int closing(); }
namespace welmora::settings { int reuse() { return welmora::protocols::closing(); } }'
expect core_uses_a_widget fail 'welmora_settings_core używa widżetów' settings/core \
  'class QWidget { public: void show(); };
namespace welmora::settings { void card(QWidget& w) { w.show(); } }'
expect screen_runs_sqlite fail 'welmora_fleet_ui wykonuje SQL' fleet/ui \
  'extern "C" int sqlite3_exec(void*, const char*, void*, void*, char**);
namespace welmora::fleet { int page() { return sqlite3_exec(nullptr, "SELECT 1", nullptr, nullptr, nullptr); } }'
expect screen_runs_a_statement fail 'welmora_shell wykonuje SQL' shell \
  'namespace welmora::store { struct Database { int select(int); }; }
namespace welmora::shell { int panel(welmora::store::Database& db) { return db.select(1); } }'

[ $failures -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "all cases passed"
