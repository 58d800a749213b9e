# The level end: the panel and selection frame of the skill choice and level summary, and
# the ribbon, panel and hourglass of the level-failed sign.
list(APPEND LEXORB_PICTURES
  images/level_end/skills_panel
  images/level_end/skill_frame
  images/level_end/failed_up
  images/level_end/failed_down
  images/level_end/failed_gag)
