# The profile screens: the player list's panel and scroll rail, the new player's panel; the
# rail's thumb and arrows come from two templates (scroll_thumbs.tsv, scroll_arrows.tsv).
list(APPEND LEXORB_PICTURES
  images/profiles/select_panel
  images/profiles/new_user_panel
  images/profiles/scroll_rail)

set(profiles_picture_dir "${LEXORB_GAME_DIR}/data/images/profiles")
set(profiles_source_dir "${CMAKE_CURRENT_LIST_DIR}/images/profiles")
set(profiles_scroll_outputs "")
foreach(state normal active selected)
  list(APPEND profiles_scroll_outputs "${profiles_picture_dir}/thumb_${state}.png")
  foreach(direction up down)
    list(APPEND profiles_scroll_outputs "${profiles_picture_dir}/buttons/${direction}/${state}.png")
  endforeach()
endforeach()
add_custom_command(OUTPUT ${profiles_scroll_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${profiles_picture_dir}/buttons/up" "${profiles_picture_dir}/buttons/down"
  COMMAND svgrender set "${profiles_source_dir}/scroll_thumb.svg" "${profiles_source_dir}/scroll_thumbs.tsv"
          "${profiles_picture_dir}"
  COMMAND svgrender set "${profiles_source_dir}/scroll_arrow.svg" "${profiles_source_dir}/scroll_arrows.tsv"
          "${profiles_picture_dir}"
  DEPENDS svgrender "${profiles_source_dir}/scroll_thumb.svg" "${profiles_source_dir}/scroll_thumbs.tsv"
          "${profiles_source_dir}/scroll_arrow.svg" "${profiles_source_dir}/scroll_arrows.tsv"
  COMMENT "Pictures: the list's scroll thumb and arrows"
  VERBATIM)
lexorb_game_file(${profiles_scroll_outputs})
