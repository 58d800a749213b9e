# Sound effects and music, synthesised by tools/audiogen from the recipes beside this
# file. Outputs land in the loose game folder and are listed in LEXORB_GAME_FILES.
# Music is read by the audio library straight from the disk, so data/music/ stays loose
# in the packed variant too.
set(LEXORB_AUDIO_SOURCE "${CMAKE_CURRENT_LIST_DIR}")

function(lexorb_audio mode recipe output)
  set(out "${LEXORB_GAME_DIR}/${output}")
  get_filename_component(out_dir "${out}" DIRECTORY)
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${out_dir}"
    COMMAND audiogen ${mode} "${LEXORB_AUDIO_SOURCE}/${recipe}" "${out}"
    DEPENDS audiogen "${LEXORB_AUDIO_SOURCE}/${recipe}"
    COMMENT "Synthesising ${output}"
    VERBATIM)
  set(LEXORB_AUDIO_OUTPUTS ${LEXORB_AUDIO_OUTPUTS} "${out}" PARENT_SCOPE)
endfunction()

set(LEXORB_AUDIO_OUTPUTS "")
foreach(state selected deselected activated deactivated)
  lexorb_audio(sound sounds/button_${state}.sfx data/sounds/button_${state}.wav)
endforeach()
# Every other recipe under sounds/ becomes the WAV file of the same relative name.
file(GLOB_RECURSE sound_recipes CONFIGURE_DEPENDS RELATIVE "${LEXORB_AUDIO_SOURCE}/sounds"
     "${LEXORB_AUDIO_SOURCE}/sounds/*.sfx")
foreach(recipe IN LISTS sound_recipes)
  if(recipe MATCHES "^button_")
    continue()
  endif()
  string(REGEX REPLACE "\\.sfx$" ".wav" wav "${recipe}")
  lexorb_audio(sound sounds/${recipe} data/sounds/${wav})
endforeach()
lexorb_game_file(${LEXORB_AUDIO_OUTPUTS})

# The play list names the songs in play order, one relative path a line.
set(LEXORB_SONGS meadow lanterns)
set(LEXORB_AUDIO_OUTPUTS "")
set(music_list "")
foreach(song IN LISTS LEXORB_SONGS)
  lexorb_audio(song music/${song}.song data/music/${song}.ogg)
  string(APPEND music_list "data/music/${song}.ogg\n")
endforeach()
set(list_source "${CMAKE_CURRENT_BINARY_DIR}/music_list.txt")
file(GENERATE OUTPUT "${list_source}" CONTENT "${music_list}")
set(list_out "${LEXORB_GAME_DIR}/data/music/music_list.txt")
add_custom_command(OUTPUT "${list_out}"
  COMMAND ${CMAKE_COMMAND} -E copy "${list_source}" "${list_out}"
  DEPENDS "${list_source}"
  COMMENT "Game folder: data/music/music_list.txt"
  VERBATIM)
lexorb_game_file(${LEXORB_AUDIO_OUTPUTS} "${list_out}" ON_DISK)

# The options' volume preview: one recipe made as "data/music/slider.ogg", played as a
# sound and, by file name through the music library, as music, so it stays on the disk
# with the songs (it is in no play list).
set(LEXORB_AUDIO_OUTPUTS "")
lexorb_audio(sound options/slider.sfx data/music/slider.ogg)
lexorb_game_file(${LEXORB_AUDIO_OUTPUTS} ON_DISK)
