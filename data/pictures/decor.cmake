# The game screen's dressing: the ten decor pieces (gears, wheels, stones and three
# shadows), the drip's swelling drop and its falling drop, and the snowflake.
list(APPEND LEXORB_PICTURES images/decor/drop)
list(APPEND LEXORB_SHEETS
  decor_center_gear=6 decor_right_gear=6 decor_golden_wheel=6 decor_jewel_wheel=6 decor_top_two_stones=6
  decor_left_rope_wheel=6 decor_right_two_gears=6 decor_left_rope_wheel_shadow=6 decor_right_gear_shadow=6
  decor_right_two_gears_shadow=6 drip=5 snowflake=6)
