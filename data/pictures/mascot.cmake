# The level progress bar and the mascot: emblems, lift, closing panel, the mascot's body and
# balloons; the star blick, blink and mouth sheets; the closing emblem's path picture.
list(APPEND LEXORB_PICTURES
  images/level_progress/mask_small
  images/level_progress/mask_large
  images/level_progress/mask_small_silver
  images/level_progress/mask_large_silver
  images/level_progress/elevator
  images/level_progress/gag
  images/level_progress/background_down
  images/chameleon/body
  images/chameleon/baloon
  images/chameleon/baloon_large)
list(APPEND LEXORB_SHEETS star_blick=6 chameleon_eye=5 chameleon_mouth=4)

set(mask_path_source "${CMAKE_CURRENT_SOURCE_DIR}/pictures/images/level_progress/mask_path.svg")
set(mask_path_out "${G}/data/images/level_progress/mask_path.png")
add_custom_command(OUTPUT "${mask_path_out}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${G}/data/images/level_progress"
  COMMAND svgrender path "${mask_path_source}" "${mask_path_out}"
  DEPENDS svgrender "${mask_path_source}"
  COMMENT "Path picture: data/images/level_progress/mask_path.png"
  VERBATIM)
lexorb_game_file("${mask_path_out}")
