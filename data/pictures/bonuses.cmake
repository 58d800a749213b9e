# Bonus icons (looping badges of 32 x 32 that sit on a cell's lower left corner) and the
# lightning ball's flash across the band of a line.
list(APPEND LEXORB_SHEETS
  bonus_bomb=4
  bonus_freeze=6
  bonus_jewel_1=5
  bonus_jewel_2=5
  bonus_jewel_3=5
  bonus_lightning_ball=4
  bonus_new_row=4
  bonus_sota=6
  bonus_x2=5
  lightning_ball_effect=5)
