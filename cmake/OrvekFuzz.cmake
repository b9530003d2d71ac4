# Fuzz targets.
#
#   orvek_add_fuzz_target(NAME n SOURCES a.cpp ... LIBS lib ... CORPUS dir)
#       SOURCES define `LLVMFuzzerTestOneInput`. Every build makes `n_replay`,
#       which runs that function over every file of the corpus folder, and
#       registers it as the unit test `n_corpus`: the kept corpus is a
#       regression test everywhere. With -DORVEK_FUZZ=ON (clang only) it also
#       builds the libFuzzer binary `n`, with AddressSanitizer and
#       UndefinedBehaviorSanitizer, and writes build/fuzz/n.target (binary path
#       and corpus folder, one a line) for scripts/run-fuzz.sh. The target
#       `orvek_fuzz_targets` builds every fuzzer.

option(ORVEK_FUZZ "Build the libFuzzer targets (needs clang and libFuzzer)" OFF)

set(ORVEK_FUZZ_REPLAY_MAIN ${CMAKE_CURRENT_LIST_DIR}/fuzz_replay_main.cpp)

if(ORVEK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ORVEK_FUZZ needs clang (CC=clang-14 CXX=clang++-14)")
  endif()
  # Coverage instrumentation and the sanitizers for all code a fuzzer links,
  # with line tables only (as ORVEK_SANITIZE).
  add_compile_options(-g1 -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

function(orvek_add_fuzz_target)
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_NAME OR NOT F_SOURCES OR NOT F_CORPUS)
    message(FATAL_ERROR "orvek_add_fuzz_target needs NAME, SOURCES and CORPUS")
  endif()
  get_filename_component(corpus ${F_CORPUS} ABSOLUTE)

  add_executable(${F_NAME}_replay ${F_SOURCES} ${ORVEK_FUZZ_REPLAY_MAIN})
  target_link_libraries(${F_NAME}_replay PRIVATE ${F_LIBS})
  add_test(NAME ${F_NAME}_corpus COMMAND ${F_NAME}_replay ${corpus})
  set_tests_properties(${F_NAME}_corpus PROPERTIES LABELS unit TIMEOUT 120)
  orvek_unit_test_needs(${F_NAME}_replay)

  if(ORVEK_FUZZ)
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    if(NOT TARGET orvek_fuzz_targets)
      add_custom_target(orvek_fuzz_targets)
    endif()
    add_dependencies(orvek_fuzz_targets ${F_NAME})
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz/${F_NAME}.target
         CONTENT "$<TARGET_FILE:${F_NAME}>\n${corpus}\n")
  endif()
endfunction()
