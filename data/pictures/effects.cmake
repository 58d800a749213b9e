# Effects over the game: the digits of the flying points, the pieces and the path of a
# breaking cell, the path of a finished task's blocks and the tooltip frame.
list(APPEND LEXORB_PICTURES images/tooltip/frame)
list(APPEND LEXORB_SHEETS
  cell_broke_top_left=6 cell_broke_top_right=6 cell_broke_down_left=6 cell_broke_down_right=6
  cell_broke_center=6)

# Every digit style from one template: a row of the table per picture, named
# <style>/<character>.
set(effects_digit_dir "${G}/data/images/floating_points")
set(effects_digit_template "${CMAKE_CURRENT_SOURCE_DIR}/pictures/images/floating_points/digit.svg")
set(effects_digit_table "${CMAKE_CURRENT_SOURCE_DIR}/pictures/images/floating_points/digits.tsv")
set(effects_digit_outputs "")
set(effects_digit_dirs "")
foreach(style jewel_1 jewel_2 jewel_3 submit tasks water_2 water_3)
  list(APPEND effects_digit_dirs "${effects_digit_dir}/${style}")
  foreach(piece n0 n1 n2 n3 n4 n5 n6 n7 n8 n9 plus)
    list(APPEND effects_digit_outputs "${effects_digit_dir}/${style}/${piece}.png")
  endforeach()
endforeach()
add_custom_command(OUTPUT ${effects_digit_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${effects_digit_dirs}
  COMMAND svgrender set "${effects_digit_template}" "${effects_digit_table}" "${effects_digit_dir}"
  DEPENDS svgrender "${effects_digit_template}" "${effects_digit_table}"
  COMMENT "Pictures: data/images/floating_points"
  VERBATIM)
lexorb_game_file(${effects_digit_outputs})

# Path pictures: the first polyline of each source, walked pixel by pixel.
set(effects_path_outputs "")
foreach(name cell_broke task_complete_block)
  set(src "${CMAKE_CURRENT_SOURCE_DIR}/pictures/images/paths/${name}.svg")
  set(out "${G}/data/images/paths/${name}.png")
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${G}/data/images/paths"
    COMMAND svgrender path "${src}" "${out}"
    DEPENDS svgrender "${src}"
    COMMENT "Path picture: data/images/paths/${name}.png"
    VERBATIM)
  list(APPEND effects_path_outputs "${out}")
endforeach()
lexorb_game_file(${effects_path_outputs})
