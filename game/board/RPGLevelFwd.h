#pragma once
// The board's parts only hold and save a link to the task manager; an empty link means
// no task words and no letter demand.
#include "game/tasks/RPGLevel.h"
