# The game screen's own pictures (the cabinet's background, face and fittings are listed with
# the main menu, which shows them too): the shadow under the ledges, the pause curtain, its hem
# and badge, the menu sign, and the submit and cancel-word buttons from two templates (one row
# of submit.tsv / cancel_word.tsv per state: normal, active, selected, disabled).
list(APPEND LEXORB_PICTURES
  images/game/shadow_over_letters
  images/game/pause
  images/game/pause_down
  images/game/pause_gag
  images/game/menu_sign)
set(game_button_dir "${LEXORB_GAME_DIR}/data/images/game")
set(game_button_source_dir "${CMAKE_CURRENT_LIST_DIR}/images/game")
foreach(button submit cancel_word)
  set(game_button_outputs "")
  foreach(state normal active selected disabled)
    list(APPEND game_button_outputs "${game_button_dir}/${button}_${state}.png")
  endforeach()
  add_custom_command(OUTPUT ${game_button_outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory "${game_button_dir}"
    COMMAND svgrender set "${game_button_source_dir}/${button}.svg" "${game_button_source_dir}/${button}.tsv" "${game_button_dir}"
    DEPENDS svgrender "${game_button_source_dir}/${button}.svg" "${game_button_source_dir}/${button}.tsv"
    COMMENT "Pictures: the game screen's ${button} button"
    VERBATIM)
  lexorb_game_file(${game_button_outputs})
endforeach()
