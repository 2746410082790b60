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

# A sound layout: each library uses only what lies below it, and every
# library has its archive.
sound() {
  local build=$1 folder
  archive "$build" store 'namespace welmora::store { int rowCount() { return 1; } }'
  archive "$build" protocols/core 'namespace welmora::store { int rowCount(); }
namespace welmora::protocols { int closing() { return welmora::store::rowCount(); } }'
  archive "$build" fleet/core 'namespace welmora::store { int rowCount(); }
namespace welmora::fleet { int statuses() { return welmora::store::rowCount(); } }'
  archive "$build" views 'namespace welmora::views { int theme() { return 2; } }'
  archive "$build" protocols/ui 'namespace welmora::protocols { int closing(); }
namespace welmora::views { int theme(); }
namespace welmora::protocols { int page() { return closing() + welmora::views::theme(); } }'
  for folder in settings/core sync/core services settings/ui fleet/ui sync/ui shell app; do
    archive "$build" "$folder" "namespace welmora { int ${folder//\//_}() { return 3; } }"
  done
}
# Built once; each case starts from a copy.
sound "$work/base"

# expect <case> <expected: pass|fail> <text the report must hold> <extra folder> <extra source> [<change>]
# <change>, when given, is a command run on the sound build before the check.
# The cases run side by side; each writes its verdict to <case>.verdict.
expect() {
  run_case "$@" >"$work/$1.verdict" 2>&1 &
}
run_case() {
  local name=$1 expected=$2 text=$3 build="$work/$1" out rc
  cp -r "$work/base" "$build"
  [ -z "$4" ] || archive "$build" "$4" "$5"
  [ -z "${6:-}" ] || eval "$6"
  set +e
  out=$(bash "$check" "$build" "$build" 2>&1)
  rc=$?
  set -e
  if [ "$expected" = pass ] && [ $rc -ne 0 ]; then
    echo "FAIL $name: the sound layout was refused: $out"
  elif [ "$expected" = fail ] && { [ $rc -eq 0 ] || ! grep -qF -- "$text" <<<"$out"; }; then
    echo "FAIL $name: expected a refusal naming '$text', got rc=$rc: $out"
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
# A call through Executor& is virtual: it leaves no symbol, and only the
# source shows it.
expect screen_calls_a_virtual_statement fail 'welmora_fleet_ui sięga po instrukcje bazy danych' fleet/ui \
  'namespace welmora::store { struct Executor { virtual int select(const char*) = 0; }; }
namespace welmora::fleet { int page(welmora::store::Executor& e) { return e.select("DELETE FROM clients"); } }'
expect view_includes_a_statement_header fail 'welmora_views sięga po instrukcje bazy danych z pominięciem repozytoriów: src/views/Panel.h' '' '' \
  'printf "%s\n" "#include \"store/sql/Database.h\"" >"$build/src/views/Panel.h"'
expect a_comment_naming_the_database_passes pass '' shell \
  '// The panel shows what the Database holds, read through the repositories.
namespace welmora::shell { int panel() { return 4; } }'
expect screen_uses_another_subsystems_core fail 'welmora_fleet_ui odwołuje się do rdzenia innego podsystemu welmora_protocols_core' fleet/ui \
  'namespace welmora::protocols { int closing(); }
namespace welmora::fleet { int page() { return welmora::protocols::closing(); } }'
expect missing_archive fail 'brak archiwum welmora_sync_ui' '' '' 'rm "$build/src/sync/ui/libwelmora_sync_ui.a"'

wait
cat "$work"/*.verdict
failures=$(cat "$work"/*.verdict | grep -c '^FAIL' || true)
[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "all cases passed"
