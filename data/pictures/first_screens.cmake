# The first screens and the dialogs: the publisher's and the developer's logos, the
# loading screen's covers and bar (read by file name before the resources are loaded; the
# lower cover is the main menu's too), and the dialogs' panels and backdrop.
list(APPEND LEXORB_PICTURES
  logo/quarnworks
  logo/emberglass
  loading/gag_up
  loading/progress
  main_menu/gag
  images/dialogs/continue_game
  images/dialogs/menu_exit
  images/dialogs/close_panel
  images/dialogs/menu_back
  images/dialogs/backdrop)
