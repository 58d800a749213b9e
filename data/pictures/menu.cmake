# The game menu: the pause badge over its panel and the wooden stand under it (the panel
# itself is the dialogs' "images/dialogs/menu_back").
list(APPEND LEXORB_PICTURES
  images/menu/gag
  images/menu/down_back)
