# The tasks: the letter block of the task icons and the new-row task's picture.
list(APPEND LEXORB_PICTURES
  images/rpg_tasks/symbol_block
  images/rpg_tasks/first_row)
