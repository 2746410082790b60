# Shared helpers: every src/ folder is one library whose sources are globbed,
# so adding a file never needs an edit here.

function(welmora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers
    # GCC 12 reports false positives for std::variant members in optimised builds.
    -Wno-maybe-uninitialized)
  if(WELMORA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Precompiled headers: the Qt, QCoro and standard headers that nearly every
# file includes are parsed once per target instead of once per file. The
# libraries without widgets get the Core set only, so the wall between logic
# and widgets stays as it is.
option(WELMORA_PCH "Precompile the common Qt headers" ON)
set(WELMORA_PCH_CORE
    <QByteArray> <QDateTime> <QHash> <QList> <QObject> <QPointer> <QString> <QStringList> <QVariant>
    <QCoro/QCoroTask> <algorithm> <functional> <map> <memory> <optional> <string> <vector>)
set(WELMORA_PCH_WIDGETS ${WELMORA_PCH_CORE}
    <QBoxLayout> <QLabel> <QPainter> <QPushButton> <QTimer> <QWidget>)
set(WELMORA_PCH_TESTS ${WELMORA_PCH_WIDGETS} <QSignalSpy> <QTest> <gtest/gtest.h>)
set(WELMORA_PCH_CORE_TESTS ${WELMORA_PCH_CORE} <QSignalSpy> <QTest> <gtest/gtest.h>)

# welmora_pch(<target> CORE|WIDGETS|TESTS|CORE_TESTS): the first target of a
# set builds its header; the later ones, built with the same flags, reuse it
# (a header takes about six seconds to build, and there were fifteen).
function(welmora_pch target set)
  if(WELMORA_PCH)
    get_property(holder GLOBAL PROPERTY WELMORA_PCH_HOLDER_${set})
    if(holder)
      welmora_pch_reuse(${target} ${holder})
      return()
    endif()
    target_precompile_headers(${target} PRIVATE ${WELMORA_PCH_${set}})
    set_property(GLOBAL PROPERTY WELMORA_PCH_HOLDER_${set} ${target})
    welmora_pch_ccache(${target})
  endif()
endfunction()

# welmora_pch_reuse(<target> <from>): <target> is built with the same flags as
# <from> and uses its precompiled header.
function(welmora_pch_reuse target from)
  if(WELMORA_PCH)
    target_precompile_headers(${target} REUSE_FROM ${from})
    welmora_pch_ccache(${target})
  endif()
endfunction()

function(welmora_pch_ccache target)
  if(CCACHE_PROGRAM)
    # Lets ccache see that a file was built with the precompiled header.
    target_compile_options(${target} PRIVATE -fpch-preprocess)
  endif()
endfunction()

# welmora_program(<target>): a program that loads the sync module. It holds
# every object of the libraries the module builds on (the linker would leave
# out what only the module uses) and exports them to it, and it names only
# the shared libraries it uses itself, so the network libraries of the
# module are not loaded at its start.
set(WELMORA_MODULE_BASE welmora_store welmora_settings_core welmora_protocols_core welmora_fleet_core
    welmora_services welmora_views)
function(welmora_program target)
  set(archives)
  foreach(lib ${WELMORA_MODULE_BASE})
    list(APPEND archives $<TARGET_FILE:${lib}>)
  endforeach()
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  target_link_options(${target} PRIVATE -Wl,--as-needed -Wl,--whole-archive ${archives} -Wl,--no-whole-archive)
  target_link_libraries(${target} PRIVATE ${WELMORA_MODULE_BASE})
  add_dependencies(${target} welmora_sync)
  # A program built into another folder finds the module there too.
  get_target_property(folder ${target} BINARY_DIR)
  set(module ${CMAKE_SHARED_MODULE_PREFIX}welmora_sync${CMAKE_SHARED_MODULE_SUFFIX})
  if(NOT folder STREQUAL PROJECT_BINARY_DIR AND NOT IS_SYMLINK ${folder}/${module})
    file(CREATE_LINK ${PROJECT_BINARY_DIR}/${module} ${folder}/${module} SYMBOLIC)
  endif()
endfunction()

# welmora_library(<name> <folder> LIBS <libs...>)
function(welmora_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    # A subsystem whose code has not landed yet: nothing to build, but its
    # dependents can already name it.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  welmora_warnings(${name})
  set(widget_libs ${ARG_LIBS})
  list(FILTER widget_libs INCLUDE REGEX "^(welmora_views|welmora_shell|Qt6::Widgets)$")
  if(widget_libs)
    welmora_pch(${name} WIDGETS)
  else()
    welmora_pch(${name} CORE)
  endif()
endfunction()

# welmora_test_code(<target>): the tests' own code is built to build quickly.
# The code under test keeps the build's optimisation; the tests, their
# support and their mains take -Og in an optimised build, which compiles in
# one half to two thirds of the time of -O2 and still defines __OPTIMIZE__, so the
# precompiled headers built the same way stay valid for them.
function(welmora_test_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-Og>)
endfunction()

# The test programs are built in batches of files (a unity build): about half
# the compile time of one file at a time. The files of one folder therefore
# share their anonymous namespaces: a helper's name must be unique in its
# folder (shared helpers go to tests/support).
option(WELMORA_UNITY_TESTS "Build the test programs in batches of files" ON)

# welmora_test_folder(<folder> [CORE] LIBS <libs...>): one test program per
# folder of tests, each *Test.cpp a part of it; ctest lists every single test
# case. A CORE folder (the store, the sync server) is built on the support part
# without widgets and runs without a window system; the others on the whole
# program's support.
function(welmora_test_folder folder)
  cmake_parse_arguments(ARG "CORE" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*Test.cpp)
  if(NOT sources)
    return()
  endif()
  set(target test_${folder})
  if(ARG_CORE)
    set(support welmora_testsupport_store)
    set(main welmora_coretestmain)
    set(libs)
  else()
    set(support welmora_testsupport)
    set(main welmora_testmain)
    # The resources are an object library: linked directly, so that they register.
    set(libs welmora_assets)
  endif()
  add_executable(${target} ${sources})
  if(WELMORA_UNITY_TESTS)
    # Eight test files to a compiler run: the templates they share (the test
    # framework's, the coroutines', the toolkit's) are made once per batch.
    # A fixture in an anonymous namespace then lies in an included file,
    # which GCC would warn of for a header; here it is meant.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  target_link_libraries(${target} PRIVATE ${main} ${support} ${libs} ${ARG_LIBS})
  welmora_warnings(${target})
  welmora_test_code(${target})
  # The test programs are built with the same flags as their support
  # library, so they share its precompiled header (each one would take
  # a quarter of a gigabyte).
  welmora_pch_reuse(${target} ${support})
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${target}_TESTS
    PROPERTIES TIMEOUT 300)
  # gtest_discover_tests splits a list-valued property into separate words,
  # so the environment is set by a script that ctest runs after the
  # discovered tests have been added. The same script gives the tests and
  # suites named in WELMORA_LONG_TESTS a high cost: ctest starts the costliest tests first,
  # so that none of them is left running alone at the end of a run.
  string(JOIN "|" long_tests ${WELMORA_LONG_TESTS})
  set(env_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake)
  file(WRITE ${env_script}
       "if(${target}_TESTS)\n"
       "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT "
       "\"QT_QPA_PLATFORM=offscreen;TZ=Europe/Warsaw;LC_ALL=C.UTF-8\")\n"
       "  foreach(test IN LISTS ${target}_TESTS)\n"
       "    if(test MATCHES \"^(${long_tests})(\\\\.|$)\")\n"
       "      set_tests_properties(\"\${test}\" PROPERTIES COST 100)\n"
       "    endif()\n"
       "  endforeach()\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_script})
endfunction()
