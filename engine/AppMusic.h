#pragma once

// The music interface the application object creates and drives (volume, the call per
// update, stopping at shutdown).
#include "engine/sound/MusicInterface.h"
