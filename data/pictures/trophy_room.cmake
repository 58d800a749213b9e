# The trophy room: the wall with the medals' display cases, the cup and the back plate.
list(APPEND LEXORB_PICTURES images/trophy_room/wall)
