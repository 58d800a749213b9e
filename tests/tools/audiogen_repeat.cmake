# Runs the synthesiser twice on a song and a sound recipe and compares the bytes.
file(MAKE_DIRECTORY "${WORK}")
# A short song with every part, so the check stays quick.
file(WRITE "${WORK}/short.song" "tempo 180\nseed 3\nrepeats 1\nscale D minor\nprogression Dm Bb\n"
  "instrument bass wave=triangle octave=2\ninstrument pad wave=saw octave=4 lowpass=1000\n"
  "instrument arp wave=square octave=5\ninstrument lead wave=sine octave=5 vibrato=0.1\ndrums 1\n")
foreach(job "song;${WORK}/short.song;song.ogg" "sound;${RECIPES}/sounds/button_selected.sfx;sound.wav" "sound;${RECIPES}/sounds/button_selected.sfx;sound.ogg")
  list(GET job 0 mode)
  list(GET job 1 recipe)
  list(GET job 2 name)
  foreach(run 1 2)
    execute_process(COMMAND "${AUDIOGEN}" ${mode} "${recipe}" "${WORK}/${run}-${name}"
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "audiogen failed on ${recipe}: ${rc}")
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/1-${name}" "${WORK}/2-${name}"
                  RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    message(FATAL_ERROR "audiogen gave different bytes for ${recipe} (${name})")
  endif()
endforeach()
# A broken recipe is refused with a message, not turned into a file.
file(WRITE "${WORK}/broken.sfx" "layer wave=sine freq=abc\n")
execute_process(COMMAND "${AUDIOGEN}" sound "${WORK}/broken.sfx" "${WORK}/broken.wav"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0 OR EXISTS "${WORK}/broken.wav" OR NOT err MATCHES "freq is not a number")
  message(FATAL_ERROR "a broken recipe was not refused: ${rc} ${err}")
endif()
