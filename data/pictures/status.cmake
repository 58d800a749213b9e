# The level clock and the bottle.
list(APPEND LEXORB_PICTURES
  images/level_time/freeze
  images/level_time/frost
  images/bottle/glass
  images/bottle/water
  images/bottle/water_2
  images/bottle/water_3
  images/bottle/bleb
  images/bottle/bleb_2
  images/bottle/bleb_3
  images/bottle/mark_2
  images/bottle/mark_3
  images/bottle/mark_gag)
# The water surfaces of the three levels, four frames each.
list(APPEND LEXORB_SHEETS bottle_surface_1=4 bottle_surface_2=4 bottle_surface_3=4)

# The clock's digits: one template, one row of digits.tsv per picture, named
# <set>_n<digit> and <set>_separator.
set(status_digit_outputs "")
foreach(set_name normal normal_slow freezed)
  foreach(glyph n0 n1 n2 n3 n4 n5 n6 n7 n8 n9 separator)
    list(APPEND status_digit_outputs "${LEXORB_GAME_DIR}/data/images/level_time/${set_name}_${glyph}.png")
  endforeach()
endforeach()
set(status_digits_dir "${CMAKE_CURRENT_LIST_DIR}/images/level_time")
add_custom_command(OUTPUT ${status_digit_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${LEXORB_GAME_DIR}/data/images/level_time"
  COMMAND svgrender set "${status_digits_dir}/digit.svg" "${status_digits_dir}/digits.tsv"
          "${LEXORB_GAME_DIR}/data/images/level_time"
  DEPENDS svgrender "${status_digits_dir}/digit.svg" "${status_digits_dir}/digits.tsv"
  COMMENT "Pictures: the level clock's digits"
  VERBATIM)
lexorb_game_file(${status_digit_outputs})

# The bubbles' way up the bottle, a path picture.
set(status_bleb_path "${LEXORB_GAME_DIR}/data/images/bottle/bleb_path.png")
add_custom_command(OUTPUT "${status_bleb_path}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${LEXORB_GAME_DIR}/data/images/bottle"
  COMMAND svgrender path "${CMAKE_CURRENT_LIST_DIR}/images/bottle/bleb_path.svg" "${status_bleb_path}"
  DEPENDS svgrender "${CMAKE_CURRENT_LIST_DIR}/images/bottle/bleb_path.svg"
  COMMENT "Path picture: data/images/bottle/bleb_path.png"
  VERBATIM)
lexorb_game_file("${status_bleb_path}")
