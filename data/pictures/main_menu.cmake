# The main menu: the room's background, wooden frame and ornaments (also read as files by
# the loading screen), the title sign, the button board and the two small logo marks.
list(APPEND LEXORB_PICTURES
  game/game_background
  game/game_foreground
  game/decor
  images/main_menu/background_up
  images/main_menu/background_down
  images/main_menu/publisher_small
  images/main_menu/developer_small)
