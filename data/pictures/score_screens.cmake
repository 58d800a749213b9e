# The score screens: the high-score panel and its running-game mark, the statistics card.
list(APPEND LEXORB_PICTURES
  images/score_screens/highscores_panel
  images/score_screens/in_game
  images/score_screens/user_info_panel)
