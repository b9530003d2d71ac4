# Compiling a target's files in batches, each batch as one unit.
#
#   orvek_compile_as_units(<target> <files a batch>)
#       Replaces the target's .cpp files from the source folder with batch
#       files in the build folder, each including up to <files a batch> of
#       them (0: all in one). Sources made in the build folder and other
#       files stay as they are.
#
# The headers a batch shares are read, and the templates it shares made, once.
# The batch files name their sources relative to the source folder (which is
# on every target's include path): two clones of the repository make the same
# batch files, so ccache finds one clone's objects from the other (CMake's own
# unity build writes absolute paths: in a second clone a test binary's batch
# missed the cache, and the libraries' hit only by the slower preprocessed lookup).
#
# Which files are batched never depends on what the build has made so far: a
# source made in the build folder stays out of the batches whether it is there
# yet or not (batched once it existed, the first build's next configure moved
# it into a batch, and a fresh clone's second build recompiled two batches).

function(orvek_compile_as_units target batch)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(kept)
  set(units)
  foreach(source IN LISTS sources)
    if(IS_ABSOLUTE "${source}")
      set(path "${source}")
    else()
      set(path "${source_dir}/${source}")
    endif()
    file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${path}")
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${path}" NORMALIZE made_in_build)
    if(source MATCHES "\\.cpp$" AND NOT relative MATCHES "^\\.\\./" AND NOT made_in_build)
      list(APPEND units "${relative}")
    else()
      list(APPEND kept "${path}")
    endif()
  endforeach()
  list(LENGTH units count)
  if(count LESS 2)
    return()
  endif()
  if(batch LESS 1)
    set(batch ${count})
  endif()
  set(batch_files)
  set(first 0)
  while(first LESS count)
    list(SUBLIST units ${first} ${batch} members)
    list(TRANSFORM members REPLACE "(.+)" "#include \"\\1\"\n")
    list(JOIN members "" content)
    math(EXPR index "${first} / ${batch}")
    set(file "${CMAKE_BINARY_DIR}/units/${target}_${index}.cpp")
    file(CONFIGURE OUTPUT "${file}" CONTENT "// Made by cmake/OrvekUnity.cmake.\n${content}" @ONLY)
    list(APPEND batch_files "${file}")
    math(EXPR first "${first} + ${batch}")
  endwhile()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${batch_files})
endfunction()
