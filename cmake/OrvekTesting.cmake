# Test helpers shared by every tests/<subsystem>/CMakeLists.txt.
#
#   orvek_add_unit_test(NAME name SOURCES a.cpp ... LIBS lib ... [SLOW] [EACH_TEST_ALONE]
#                       [CASE_TIMEOUT seconds])
#       A GoogleTest binary that needs no window. Label "unit"; runs in the
#       sanitizer build too, there as one test a binary. SLOW: it takes half a
#       minute or more under the sanitizers, which start it first.
#       EACH_TEST_ALONE: its few tests each take many seconds there, and run
#       each in a process of its own, spread over the cores, as elsewhere.
#       CASE_TIMEOUT: each of its cases may take this long, for a binary with
#       a case that really needs more than the default (the time measured
#       beside it).
#   orvek_add_window_test(NAME name SOURCES ... LIBS ... [OWN_DISPLAY])
#       A GoogleTest binary that opens a window or a GL context. Label "window";
#       needs DISPLAY (the dev script and CI start Xvfb). OWN_DISPLAY: its
#       tests need a display of their own and run only through the rows of
#       orvek_add_own_display_test.
#   orvek_add_own_display_test(NAME name BINARY target SIZE WxH [WM program] [FILTER pattern])
#       Runs the window test binary (the tests FILTER picks) on an Xvfb of
#       its own at that screen size (tests/shell/on_own_display.sh), with
#       the window manager program running first when given. Label "window".
#   orvek_add_benchmark(NAME name SOURCES ... LIBS ... [WINDOW])
#       An executable that prints figures. Registered with label "bench";
#       `./dev bench` runs them and shows what they print, `./dev test` and CI
#       leave them out (ctest -LE bench).
#
#   orvek_add_unit_test and orvek_unit_test_needs(target ...) also add to
#       the target `orvek_unit_tests`, which builds everything the "unit"
#       label runs and nothing else (the sanitizer build builds only that).
#
# Every test runs with ORVEK_TEST_ENVIRONMENT: the silent sound driver, the
# software rasteriser held to two threads (the window tests behave the same
# on a 2-core CI machine as on a large one), and one Mesa shader cache for
# the whole test run, ORVEK_TEST_SHADER_CACHE in the build folder. The test
# `shader_cache_fresh` (fixture orvek_shader_cache, which every window test
# requires) empties it at the start of each run, so a run never sees the
# programs of an earlier one, and the first window test to compile a program
# saves the others from compiling it again (on llvmpipe most of a window
# test's time). Benchmarks measure a first frame's cost: they keep the cache
# off and the machine's own thread count (ORVEK_BENCH_ENVIRONMENT).

if(ORVEK_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

set(ORVEK_TEST_SHADER_CACHE ${CMAKE_BINARY_DIR}/test-shader-cache)
# ORVEK_NO_SESSION_BUS: SDL asks D-Bus for a real-time audio thread, and
# without a session bus libdbus forks to start one; a fork in a threaded test
# under the sanitizers can hang in the child. A bus address that does not
# exist makes that ask fail at once.
set(ORVEK_NO_SESSION_BUS "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/orvek-test-bus")
set(ORVEK_TEST_ENVIRONMENT
  "MESA_SHADER_CACHE_DISABLE=false;MESA_SHADER_CACHE_DIR=${ORVEK_TEST_SHADER_CACHE};SDL_AUDIODRIVER=dummy;LP_NUM_THREADS=2;${ORVEK_NO_SESSION_BUS}")
set(ORVEK_BENCH_ENVIRONMENT "MESA_SHADER_CACHE_DISABLE=true;SDL_AUDIODRIVER=dummy")
set(ORVEK_SHADER_CACHE_FIXTURE orvek_shader_cache)

set(ORVEK_FRESH_FOLDER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/fresh_folder.cmake)

# Every test has a time limit of its own (CTest's TIMEOUT), so that a test
# that hangs, or whose child spins, fails within minutes and names itself
# instead of holding a core until CTest's default of 1500 s; the test
# `TestTimeLimits.EveryTestOfThisBuildHasALimitOfItsOwn` fails when one has
# none. Each helper below gives its tests a default; a scripted test sets its
# own beside its add_test. Each limit sits well clear of the slowest time
# measured for its kind (some 3 to 7 times it), written beside it.
# Seconds a unit test binary may take when it runs whole (the sanitizer
# build); the slowest took under three minutes there on a loaded 2-core
# machine (the level geometry's 76 s in a warm run).
set(ORVEK_WHOLE_BINARY_TIMEOUT 900)
# Seconds one unit test case may take, run by itself: the slowest of the
# plain build's unit run (two at a time on a shared 8-core machine), but for
# the one named below, took 8.7 s (forged lines against a party).
set(ORVEK_UNIT_TEST_TIMEOUT 60)
# Seconds one case of a SLOW unit test binary may take (in the sanitizer
# build, those of EACH_TEST_ALONE, each case a process of its own there):
# the slowest in the same run, the party's hour of soak, 10.3 s; a bad save
# file's start-up 6.6 s, several times that under the sanitizers.
set(ORVEK_SLOW_UNIT_TEST_TIMEOUT 300)
# Seconds one window test case may take: the walk from the title to the first
# depth took 59 s in the warm runs on two cores, 89 s before the shared
# shader cache; the next, a creature behind the savings, 36 to 55 s.
set(ORVEK_WINDOW_TEST_TIMEOUT 300)
# Seconds a benchmark may take (`./dev bench`): the longest, render_bench,
# took 175 s over its nine scenes on the 8-core machine at load 3 to 4, with
# all its cores (entering the village alone once 159 s on a loaded one); on
# two cores several times that.
set(ORVEK_BENCH_TIMEOUT 1200)
# CTest's cost of a SLOW unit test binary under the sanitizers (CTest starts
# the costliest first; the others have none until a run has timed them).
set(ORVEK_SLOW_TEST_COST 100)

# Test code builds for a quick compile: the test binaries' own files at -Og
# with line tables only (the game's libraries they link keep the build
# type's optimisation and debug information), one precompiled header of
# GoogleTest and the standard headers, built once by orvek_test_pch and
# reused by every test binary, and each test binary's files compiled as one
# unit (cmake/OrvekUnity.cmake), so the headers they share are read, and the
# templates they share made, once a binary. Parsing those headers was about
# 1.7 s of a test file's 5 s; -O2 code generation for the test macros most of
# the rest; full debug information a third of what is left (presence_test.cpp
# with the header: 8.0 s at -Og -g, 5.7 s at -Og -g1). Benchmarks keep the
# build type's flags.
# In one unit a test file reads like a header to gcc, which then warns of
# every fixture kept in an anonymous namespace (-Wsubobject-linkage).
set(ORVEK_TEST_CODE_OPTIONS -Og -g1 -Wno-subobject-linkage)
if(ORVEK_TESTS)
  add_library(orvek_test_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/test_pch.cpp)
  target_link_libraries(orvek_test_pch PRIVATE GTest::gtest)
  target_compile_options(orvek_test_pch PRIVATE ${ORVEK_TEST_CODE_OPTIONS})
  target_precompile_headers(orvek_test_pch PRIVATE ${CMAKE_CURRENT_LIST_DIR}/test_pch.h)
endif()

# The window test binaries, one a line: a build of `orvek_unit_tests` leaves
# them out on purpose, and `./dev test` fails when any other test binary is
# missing there (CTest's stand-in for a binary not built carries no label, so
# `ctest -L unit` alone would skip it without a word).
set(ORVEK_WINDOW_TEST_TARGETS ${CMAKE_BINARY_DIR}/window_test_targets.txt)
file(WRITE ${ORVEK_WINDOW_TEST_TARGETS} "")

# Everything the "unit" label runs: its test binaries and the programs its
# scripted tests start.
add_custom_target(orvek_unit_tests)
function(orvek_unit_test_needs)
  add_dependencies(orvek_unit_tests ${ARGN})
endfunction()

function(_orvek_test_target kind)
  cmake_parse_arguments(T "WINDOW;SLOW;EACH_TEST_ALONE;OWN_DISPLAY" "NAME;CASE_TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS})
  if(kind STREQUAL "bench")
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set(labels bench)
    if(T_WINDOW)
      list(APPEND labels window)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${labels}" ENVIRONMENT "${ORVEK_BENCH_ENVIRONMENT}"
      TIMEOUT ${ORVEK_BENCH_TIMEOUT})
  else()
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest GTest::gtest_main)
    target_compile_options(${T_NAME} PRIVATE ${ORVEK_TEST_CODE_OPTIONS})
    target_precompile_headers(${T_NAME} REUSE_FROM orvek_test_pch)
    if(ORVEK_UNITY_BUILD)
      orvek_compile_as_units(${T_NAME} 0)
    endif()
    # The discovered tests get their properties as one flat list, which
    # cannot carry a list of variables: the binary runs under `env` instead.
    set_property(TARGET ${T_NAME} PROPERTY CROSSCOMPILING_EMULATOR env ${ORVEK_TEST_ENVIRONMENT})
    if(kind STREQUAL "window")
      set(properties LABELS window FIXTURES_REQUIRED ${ORVEK_SHADER_CACHE_FIXTURE})
      set(case_timeout ${ORVEK_WINDOW_TEST_TIMEOUT})
      file(APPEND ${ORVEK_WINDOW_TEST_TARGETS} "${T_NAME}\n")
    else()
      set(properties LABELS ${kind})
      set(case_timeout ${ORVEK_UNIT_TEST_TIMEOUT})
      if(T_SLOW)
        set(case_timeout ${ORVEK_SLOW_UNIT_TEST_TIMEOUT})
      endif()
      if(T_CASE_TIMEOUT)
        set(case_timeout ${T_CASE_TIMEOUT})
      endif()
      add_dependencies(orvek_unit_tests ${T_NAME})
    endif()
    if(ORVEK_SANITIZE AND T_SLOW)
      # Started first: without it a long binary started last runs alone at
      # the end while the other cores wait.
      list(APPEND properties COST ${ORVEK_SLOW_TEST_COST})
    endif()
    if(T_OWN_DISPLAY)
      # Registered row by row with orvek_add_own_display_test.
    elseif(ORVEK_SANITIZE AND kind STREQUAL "unit" AND NOT T_EACH_TEST_ALONE)
      # Under the sanitizers starting a test process costs about a third of a
      # second of CPU (the shadow memory, every global registered, the leak
      # check at exit), most of what a unit test costs there: a binary runs
      # whole, all its tests in one process, and its output names any that
      # fails. The build without the sanitizers runs each test by itself.
      add_test(NAME ${T_NAME} COMMAND ${T_NAME})
      set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${ORVEK_WHOLE_BINARY_TIMEOUT} ${properties})
    else()
      gtest_discover_tests(${T_NAME}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ${properties} TIMEOUT ${case_timeout})
    endif()
  endif()
endfunction()

function(orvek_add_unit_test)
  _orvek_test_target(unit ${ARGN})
endfunction()

function(orvek_add_window_test)
  _orvek_test_target(window ${ARGN})
endfunction()

function(orvek_add_own_display_test)
  cmake_parse_arguments(T "" "NAME;BINARY;SIZE;WM;FILTER" "" ${ARGN})
  set(wm -)
  if(T_WM)
    set(wm $<TARGET_FILE:${T_WM}>)
  endif()
  set(filter)
  if(T_FILTER)
    set(filter --gtest_filter=${T_FILTER})
  endif()
  add_test(NAME ${T_NAME}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/shell/on_own_display.sh ${CMAKE_SOURCE_DIR}/scripts/start-xvfb.sh ${T_SIZE}
      ${wm} $<TARGET_FILE:${T_BINARY}> ${filter})
  set_tests_properties(${T_NAME} PROPERTIES LABELS window FIXTURES_REQUIRED ${ORVEK_SHADER_CACHE_FIXTURE}
    TIMEOUT 400 ENVIRONMENT "${ORVEK_TEST_ENVIRONMENT}")
endfunction()

function(orvek_add_benchmark)
  _orvek_test_target(bench ${ARGN})
endfunction()
