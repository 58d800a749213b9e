# The tutorial: the hand over the submit button, the sparkles that ring the bottle and the
# task rows (one sheet, placed at every point of each path picture) and the prepared words.
set(tutorial_dir "${CMAKE_CURRENT_SOURCE_DIR}/pictures/images/tutorial")
set(tutorial_out "${G}/data/images/tutorial")
set(tutorial_outputs "")
foreach(entry submit_hint=8 sparkle=6)
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 name)
  list(GET pair 1 count)
  lexorb_animation_sheet("${tutorial_dir}" "${tutorial_out}" ${name} ${count})
  list(APPEND tutorial_outputs "${tutorial_out}/${name}.png")
endforeach()
foreach(name bottle_hint_path task_hint_path)
  add_custom_command(OUTPUT "${tutorial_out}/${name}.png"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${tutorial_out}"
    COMMAND svgrender points "${tutorial_dir}/${name}.svg" "${tutorial_out}/${name}.png"
    DEPENDS svgrender "${tutorial_dir}/${name}.svg"
    COMMENT "Points picture: data/images/tutorial/${name}.png"
    VERBATIM)
  list(APPEND tutorial_outputs "${tutorial_out}/${name}.png")
endforeach()
lexorb_game_file(${tutorial_outputs})
lexorb_copy_game_files("${CMAKE_CURRENT_SOURCE_DIR}/xml" xml en/tutorial_en.xml)
