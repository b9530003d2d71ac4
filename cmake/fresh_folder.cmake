# cmake -DFOLDER=<path> -P fresh_folder.cmake: FOLDER empty (made if missing).
if(NOT FOLDER)
  message(FATAL_ERROR "fresh_folder.cmake needs -DFOLDER=<path>")
endif()
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
