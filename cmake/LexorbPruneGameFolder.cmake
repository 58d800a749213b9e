# Removes from a game folder every file that no generator registers any more (a renamed
# picture, a dropped font layer), so that "main.pak" never packs a stale file.
#   cmake -DFOLDER=<game folder> -DLIST=<file of registered paths, one per line> -P <this>
cmake_minimum_required(VERSION 3.25)
file(STRINGS "${LIST}" keep)
file(GLOB_RECURSE present RELATIVE "${FOLDER}" "${FOLDER}/*")
foreach(rel IN LISTS present)
  if(NOT rel IN_LIST keep)
    message(STATUS "Game folder: removing stale ${rel}")
    file(REMOVE "${FOLDER}/${rel}")
  endif()
endforeach()
