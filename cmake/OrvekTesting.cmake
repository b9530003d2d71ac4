# Test helpers shared by every tests/<subsystem>/CMakeLists.txt.
#
#   orvek_add_unit_test(NAME name SOURCES a.cpp ... LIBS lib ...)
#       A GoogleTest binary that needs no window. Label "unit"; runs in the
#       sanitizer build too.
#   orvek_add_window_test(NAME name SOURCES ... LIBS ...)
#       A GoogleTest binary that opens a window or a GL context. Label "window";
#       needs DISPLAY (the dev script and CI start Xvfb).
#   orvek_add_benchmark(NAME name SOURCES ... LIBS ... [WINDOW])
#       An executable that prints figures. Registered with label "bench";
#       `./dev bench` runs them and shows what they print, `./dev test` and CI
#       leave them out (ctest -LE bench).
#
# Every test runs with ORVEK_TEST_ENVIRONMENT: no shader cache, the silent
# sound driver, and the software rasteriser held to two threads, so the
# window tests behave the same on a 2-core CI machine as on a large one.
# Benchmarks keep the machine's own thread count (ORVEK_BENCH_ENVIRONMENT).

if(ORVEK_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

set(ORVEK_TEST_ENVIRONMENT "MESA_SHADER_CACHE_DISABLE=true;SDL_AUDIODRIVER=dummy;LP_NUM_THREADS=2")
set(ORVEK_BENCH_ENVIRONMENT "MESA_SHADER_CACHE_DISABLE=true;SDL_AUDIODRIVER=dummy")

function(_orvek_test_target kind)
  cmake_parse_arguments(T "WINDOW" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS})
  if(kind STREQUAL "bench")
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set(labels bench)
    if(T_WINDOW)
      list(APPEND labels window)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${labels}" ENVIRONMENT "${ORVEK_BENCH_ENVIRONMENT}")
  else()
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest GTest::gtest_main)
    # The discovered tests get their properties as one flat list, which
    # cannot carry a list of variables: the binary runs under `env` instead.
    set_property(TARGET ${T_NAME} PROPERTY CROSSCOMPILING_EMULATOR env ${ORVEK_TEST_ENVIRONMENT})
    gtest_discover_tests(${T_NAME}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS ${kind})
  endif()
endfunction()

function(orvek_add_unit_test)
  _orvek_test_target(unit ${ARGN})
endfunction()

function(orvek_add_window_test)
  _orvek_test_target(window ${ARGN})
endfunction()

function(orvek_add_benchmark)
  _orvek_test_target(bench ${ARGN})
endfunction()
