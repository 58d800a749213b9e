# The game screen's controls: the score counter's digit strip, the life icon and the task
# rows' dials (frames and the seven progress eighths).
list(APPEND LEXORB_PICTURES
  images/controls/counter
  images/controls/life
  images/controls/task_not_complete
  images/controls/task_complete
  images/controls/task_progress_1
  images/controls/task_progress_2
  images/controls/task_progress_3
  images/controls/task_progress_4
  images/controls/task_progress_5
  images/controls/task_progress_6
  images/controls/task_progress_7)
