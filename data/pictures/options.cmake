# The options and the how-to screen: the options panel, the sliders' groove and knob, the
# rules page, and the check boxes from one template (one row of boxes.tsv per picture:
# unticked and ticked, each also hovered).
list(APPEND LEXORB_PICTURES
  images/options/panel
  images/options/slider_track
  images/options/slider_knob
  images/how_to/rules)
set(options_box_dir "${LEXORB_GAME_DIR}/data/images/options")
set(options_box_source_dir "${CMAKE_CURRENT_LIST_DIR}/images/options")
set(options_box_outputs "")
foreach(box box_off box_off_hover box_on box_on_hover)
  list(APPEND options_box_outputs "${options_box_dir}/${box}.png")
endforeach()
add_custom_command(OUTPUT ${options_box_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${options_box_dir}"
  COMMAND svgrender set "${options_box_source_dir}/box.svg" "${options_box_source_dir}/boxes.tsv" "${options_box_dir}"
  DEPENDS svgrender "${options_box_source_dir}/box.svg" "${options_box_source_dir}/boxes.tsv"
  COMMENT "Pictures: the check boxes of the options"
  VERBATIM)
lexorb_game_file(${options_box_outputs})
