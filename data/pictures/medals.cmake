# The medals: seventy pictures from one template and a table (bronze, silver and gold by
# level, one motif per kind), and the two path pictures of a medal's flight.
set(medals_dir "${LEXORB_GAME_DIR}/data/images/medals")
set(medals_template "${CMAKE_CURRENT_LIST_DIR}/images/medals/medal.svg")
set(medals_table "${CMAKE_CURRENT_LIST_DIR}/images/medals/medals.tsv")
file(STRINGS "${medals_table}" medals_rows REGEX "^[a-z]")
set(medals_outputs "")
foreach(row IN LISTS medals_rows)
  string(REGEX MATCH "^[a-z0-9_]+" medals_name "${row}")
  if(NOT medals_name STREQUAL "name")
    list(APPEND medals_outputs "${medals_dir}/${medals_name}.png")
  endif()
endforeach()
add_custom_command(OUTPUT ${medals_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${medals_dir}"
  COMMAND svgrender set "${medals_template}" "${medals_table}" "${medals_dir}"
  DEPENDS svgrender "${medals_template}" "${medals_table}"
  COMMENT "Pictures: data/images/medals"
  VERBATIM)
lexorb_game_file(${medals_outputs})

set(medals_path_outputs "")
foreach(name medal_show_path medal_away_path)
  set(src "${CMAKE_CURRENT_LIST_DIR}/images/medals/${name}.svg")
  set(out "${medals_dir}/${name}.png")
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${medals_dir}"
    COMMAND svgrender path "${src}" "${out}"
    DEPENDS svgrender "${src}"
    COMMENT "Path picture: data/images/medals/${name}.png"
    VERBATIM)
  list(APPEND medals_path_outputs "${out}")
endforeach()
lexorb_game_file(${medals_path_outputs})
