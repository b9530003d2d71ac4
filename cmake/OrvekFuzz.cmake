# Fuzz targets.
#
#   option ORVEK_FUZZ (OFF): build with clang and libFuzzer. Every library gets
#   coverage instrumentation and AddressSanitizer/UndefinedBehaviorSanitizer,
#   and each fuzz target becomes a libFuzzer binary in <build>/fuzz/<name>.
#   scripts/run-fuzz.sh configures such a build (build-fuzz, clang-14) and
#   runs every target it finds there for a bounded time.
#
#   orvek_add_fuzz_target(NAME n SOURCES a.cpp ... LIBS lib ... CORPUS dir)
#       SOURCES define the entry
#           extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
#       which aborts on a fault. In every build a replay driver
#       (fuzz_replay_<n>) runs the entry over every file of CORPUS; it is
#       registered as a unit test. With ORVEK_FUZZ the libFuzzer binary
#       <build>/fuzz/<n> is built too; its seed corpus is CORPUS.

option(ORVEK_FUZZ "Build the fuzz targets as libFuzzer binaries (needs clang)" OFF)

if(ORVEK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ORVEK_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

set(ORVEK_FUZZ_REPLAY_MAIN ${CMAKE_CURRENT_LIST_DIR}/fuzz_replay_main.cpp)

function(orvek_add_fuzz_target)
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_NAME OR NOT F_SOURCES OR NOT F_CORPUS)
    message(FATAL_ERROR "orvek_add_fuzz_target needs NAME, SOURCES and CORPUS")
  endif()
  get_filename_component(corpus ${F_CORPUS} ABSOLUTE)

  add_executable(fuzz_replay_${F_NAME} ${ORVEK_FUZZ_REPLAY_MAIN} ${F_SOURCES})
  target_link_libraries(fuzz_replay_${F_NAME} PRIVATE ${F_LIBS})
  if(ORVEK_TESTS)
    add_test(NAME fuzz_replay_${F_NAME} COMMAND fuzz_replay_${F_NAME} ${corpus})
    set_tests_properties(fuzz_replay_${F_NAME} PROPERTIES LABELS unit TIMEOUT 120)
  endif()

  if(ORVEK_FUZZ)
    add_executable(fuzz_${F_NAME} ${F_SOURCES})
    target_link_libraries(fuzz_${F_NAME} PRIVATE ${F_LIBS})
    target_link_options(fuzz_${F_NAME} PRIVATE -fsanitize=fuzzer)
    set_target_properties(fuzz_${F_NAME} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz
      OUTPUT_NAME ${F_NAME})
    # Where run-fuzz.sh finds the seed corpus of each target.
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz/${F_NAME}.corpus "${corpus}\n")
  endif()
endfunction()
