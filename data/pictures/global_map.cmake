# The global map: the map picture (the screen's background), the gold and silver marks, and
# the points pictures of the level places and the trail's road legs.
list(APPEND LEXORB_PICTURES
  images/global_map/map
  images/global_map/mark
  images/global_map/mark_silver)

foreach(points_name levels_pos masks_pos)
  set(points_source "${CMAKE_CURRENT_SOURCE_DIR}/pictures/images/global_map/${points_name}.svg")
  set(points_out "${G}/data/images/global_map/${points_name}.png")
  add_custom_command(OUTPUT "${points_out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${G}/data/images/global_map"
    COMMAND svgrender points "${points_source}" "${points_out}"
    DEPENDS svgrender "${points_source}"
    COMMENT "Points picture: data/images/global_map/${points_name}.png"
    VERBATIM)
  lexorb_game_file("${points_out}")
endforeach()
