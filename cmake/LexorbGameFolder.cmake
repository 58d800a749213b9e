# The game folder: what the program reads by relative path, assembled in the build folder.
#
#   ${LEXORB_GAME_DIR}         loose files: config/, xml/, data/, with the program beside them
#   ${LEXORB_GAME_PACKED_DIR}  "main.pak" packed from the loose folder, plus the files that
#                              are read from the disk by design (configuration, dictionary,
#                              music), with the program beside them
#
# Every generator adds its outputs with lexorb_game_file(); the archive is made from them
# once all folders are read (a deferred call at the end of the top-level folder).
set(LEXORB_GAME_DIR "${CMAKE_BINARY_DIR}/game")
set(LEXORB_GAME_PACKED_DIR "${CMAKE_BINARY_DIR}/game_packed")
set_property(GLOBAL PROPERTY LEXORB_GAME_FILES "")
set_property(GLOBAL PROPERTY LEXORB_GAME_DISK_FILES "")
set_property(GLOBAL PROPERTY LEXORB_GAME_FILE_TARGETS "")

# lexorb_game_file(<output>... [ON_DISK])
# Registers files that a custom command of the calling folder writes under
# ${LEXORB_GAME_DIR}. ON_DISK files stay loose in the packed folder as well and are
# left out of "main.pak" (for readers that open files directly, not through the archive).
function(lexorb_game_file)
  cmake_parse_arguments(G "ON_DISK" "" "" ${ARGN})
  if(NOT G_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "lexorb_game_file: no files given")
  endif()
  foreach(file IN LISTS G_UNPARSED_ARGUMENTS)
    file(RELATIVE_PATH rel "${LEXORB_GAME_DIR}" "${file}")
    if(rel MATCHES "^\\.\\./" OR IS_ABSOLUTE "${rel}")
      message(FATAL_ERROR "lexorb_game_file: ${file} is not under ${LEXORB_GAME_DIR}")
    endif()
    set_property(GLOBAL APPEND PROPERTY LEXORB_GAME_FILES "${file}")
    if(G_ON_DISK)
      set_property(GLOBAL APPEND PROPERTY LEXORB_GAME_DISK_FILES "${rel}")
    endif()
  endforeach()
  # A target in the caller's folder, so that its custom commands run before the archive.
  get_property(targets GLOBAL PROPERTY LEXORB_GAME_FILE_TARGETS)
  list(LENGTH targets count)
  set(target game_files_${count})
  add_custom_target(${target} DEPENDS ${G_UNPARSED_ARGUMENTS})
  set_property(GLOBAL APPEND PROPERTY LEXORB_GAME_FILE_TARGETS ${target})
endfunction()

# lexorb_copy_game_files(<source folder> <destination folder> <file>... [ON_DISK])
# Copies authored files as they are: <source folder>/<file> to
# ${LEXORB_GAME_DIR}/<destination folder>/<file>.
function(lexorb_copy_game_files source_dir dest_dir)
  cmake_parse_arguments(G "ON_DISK" "" "" ${ARGN})
  set(outputs "")
  foreach(file IN LISTS G_UNPARSED_ARGUMENTS)
    set(out "${LEXORB_GAME_DIR}/${dest_dir}/${file}")
    add_custom_command(OUTPUT "${out}"
      COMMAND ${CMAKE_COMMAND} -E copy "${source_dir}/${file}" "${out}"
      DEPENDS "${source_dir}/${file}"
      COMMENT "Game folder: ${dest_dir}/${file}"
      VERBATIM)
    list(APPEND outputs "${out}")
  endforeach()
  if(G_ON_DISK)
    lexorb_game_file(${outputs} ON_DISK)
  else()
    lexorb_game_file(${outputs})
  endif()
endfunction()

# The program's map file, made from its symbol table once per link: the crash reporter
# reads it from the working folder to name the functions of a report.
set(LEXORB_MAP_FILE "${CMAKE_BINARY_DIR}/lexorb.map")

# Hard links (copies where linking fails) of the program, its map file, its JPEG 2000
# decode helper and its music libraries into a game folder: the program finds its
# configuration folder, the helper and the music libraries beside its own file.
function(_lexorb_program_links folder out_var)
  set(outputs "")
  if(TARGET lexorb)
    add_custom_command(OUTPUT "${folder}/lexorb.map"
      COMMAND sh -c "ln -f \"$1\" \"$2\" 2>/dev/null || cp -f \"$1\" \"$2\"" link "${LEXORB_MAP_FILE}" "${folder}/lexorb.map"
      DEPENDS "${LEXORB_MAP_FILE}"
      COMMENT "Game folder: ${folder}/lexorb.map"
      VERBATIM)
    list(APPEND outputs "${folder}/lexorb.map")
  endif()
  foreach(target lexorb lexorb_audiolib lexorb_audiolib_second j2kdecode)
    if(NOT TARGET ${target})
      continue()
    endif()
    set(name "$<TARGET_FILE_NAME:${target}>")
    if(target STREQUAL "lexorb")
      set(out "${folder}/lexorb")
    elseif(target STREQUAL "j2kdecode")
      set(out "${folder}/j2kdecode")
    elseif(target STREQUAL "lexorb_audiolib")
      set(out "${folder}/bass.so")
    else()
      set(out "${folder}/fmod.so")
    endif()
    add_custom_command(OUTPUT "${out}"
      COMMAND sh -c "ln -f \"$1\" \"$2\" 2>/dev/null || cp -f \"$1\" \"$2\"" link "$<TARGET_FILE:${target}>" "${out}"
      DEPENDS ${target} "$<TARGET_FILE:${target}>"
      COMMENT "Game folder: ${out}"
      VERBATIM)
    list(APPEND outputs "${out}")
  endforeach()
  set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()

# Writes (at generation time) the list of files that belong in folder: first, then the
# given files as paths relative to folder, one per line.
function(_lexorb_write_keep_list list folder first)
  set(keep "${first}")
  foreach(file IN LISTS ARGN)
    file(RELATIVE_PATH rel "${folder}" "${file}")
    string(APPEND keep "${rel}\n")
  endforeach()
  file(GENERATE OUTPUT "${list}" CONTENT "${keep}")
endfunction()

function(lexorb_finish_game_folder)
  get_property(files GLOBAL PROPERTY LEXORB_GAME_FILES)
  get_property(disk_files GLOBAL PROPERTY LEXORB_GAME_DISK_FILES)
  get_property(file_targets GLOBAL PROPERTY LEXORB_GAME_FILE_TARGETS)

  if(TARGET lexorb)
    add_custom_command(OUTPUT "${LEXORB_MAP_FILE}"
      COMMAND sh "${PROJECT_SOURCE_DIR}/cmake/LexorbMapFile.sh" "$<TARGET_FILE:lexorb>" "${LEXORB_MAP_FILE}"
      DEPENDS lexorb "$<TARGET_FILE:lexorb>" "${PROJECT_SOURCE_DIR}/cmake/LexorbMapFile.sh"
      COMMENT "Map file of the program"
      VERBATIM)
  endif()
  _lexorb_program_links("${LEXORB_GAME_DIR}" loose_programs)
  _lexorb_program_links("${LEXORB_GAME_PACKED_DIR}" packed_programs)

  # The archive holds everything but the configuration, the disk files and the program.
  set(excludes --exclude config --exclude lexorb --exclude lexorb.map --exclude bass.so --exclude fmod.so --exclude j2kdecode)
  foreach(rel IN LISTS disk_files)
    list(APPEND excludes --exclude "${rel}")
  endforeach()
  # What belongs in the loose folder; anything else there is stale and removed first.
  set(keep_list "${CMAKE_BINARY_DIR}/game_files.txt")
  _lexorb_write_keep_list("${keep_list}" "${LEXORB_GAME_DIR}" "" ${files} ${loose_programs})
  set(pak "${LEXORB_GAME_PACKED_DIR}/main.pak")
  add_custom_command(OUTPUT "${pak}"
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${LEXORB_GAME_DIR} -DLIST=${keep_list}
            -P "${PROJECT_SOURCE_DIR}/cmake/LexorbPruneGameFolder.cmake"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${LEXORB_GAME_PACKED_DIR}"
    COMMAND pakbuild "${LEXORB_GAME_DIR}" "${pak}" ${excludes}
    DEPENDS pakbuild ${files} "${keep_list}" "${PROJECT_SOURCE_DIR}/cmake/LexorbPruneGameFolder.cmake"
    COMMENT "Game folder: main.pak"
    VERBATIM)

  set(packed_copies "")
  set(config_files "")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH rel "${LEXORB_GAME_DIR}" "${file}")
    if(rel MATCHES "^config/")
      list(APPEND disk_files "${rel}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES disk_files)
  foreach(rel IN LISTS disk_files)
    set(out "${LEXORB_GAME_PACKED_DIR}/${rel}")
    add_custom_command(OUTPUT "${out}"
      COMMAND ${CMAKE_COMMAND} -E copy "${LEXORB_GAME_DIR}/${rel}" "${out}"
      DEPENDS "${LEXORB_GAME_DIR}/${rel}"
      COMMENT "Game folder (packed): ${rel}"
      VERBATIM)
    list(APPEND packed_copies "${out}")
  endforeach()

  # The same for the packed folder: the archive, the disk files and the program.
  set(keep_packed_list "${CMAKE_BINARY_DIR}/game_packed_files.txt")
  _lexorb_write_keep_list("${keep_packed_list}" "${LEXORB_GAME_PACKED_DIR}" "main.pak\n"
    ${packed_copies} ${packed_programs})
  set(pruned "${CMAKE_BINARY_DIR}/game_packed_pruned.stamp")
  add_custom_command(OUTPUT "${pruned}"
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${LEXORB_GAME_PACKED_DIR} -DLIST=${keep_packed_list}
            -P "${PROJECT_SOURCE_DIR}/cmake/LexorbPruneGameFolder.cmake"
    COMMAND ${CMAKE_COMMAND} -E touch "${pruned}"
    DEPENDS "${pak}" ${packed_copies} ${packed_programs} "${keep_packed_list}"
    VERBATIM)

  add_custom_target(game_folder ALL
    DEPENDS "${pak}" "${pruned}" ${packed_copies} ${loose_programs} ${packed_programs} ${files})
  if(file_targets)
    add_dependencies(game_folder ${file_targets})
  endif()
endfunction()

cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL lexorb_finish_game_folder)
