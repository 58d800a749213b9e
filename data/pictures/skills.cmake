# The skill icons: one template, one row of icons.tsv per picture, named
# <skill>/level_<n> (the bonus skills as bonus_at_start/<bonus> and
# sudden_bonus_arrive/<bonus>).
set(skills_icon_dir "${LEXORB_GAME_DIR}/data/images/skills")
set(skills_icon_source_dir "${CMAKE_CURRENT_LIST_DIR}/images/skills")
set(skills_icon_names
  points_k
  freeze_time
  time_bonus
  easy_life
  star_prob
  stars_at_start
  bottle_k
  bonus_at_start/x2
  bonus_at_start/lightning_ball
  sudden_bonus_arrive/bomb
  sudden_bonus_arrive/freeze)
set(skills_icon_outputs "")
set(skills_icon_dirs "${skills_icon_dir}/bonus_at_start" "${skills_icon_dir}/sudden_bonus_arrive")
foreach(skill IN LISTS skills_icon_names)
  foreach(level 1 2 3)
    list(APPEND skills_icon_outputs "${skills_icon_dir}/${skill}/level_${level}.png")
  endforeach()
  list(APPEND skills_icon_dirs "${skills_icon_dir}/${skill}")
endforeach()
add_custom_command(OUTPUT ${skills_icon_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${skills_icon_dirs}
  COMMAND svgrender set "${skills_icon_source_dir}/icon.svg" "${skills_icon_source_dir}/icons.tsv" "${skills_icon_dir}"
  DEPENDS svgrender "${skills_icon_source_dir}/icon.svg" "${skills_icon_source_dir}/icons.tsv"
  COMMENT "Pictures: the skill icons"
  VERBATIM)
lexorb_game_file(${skills_icon_outputs})
