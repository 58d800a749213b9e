#pragma once
#include "core/StreamObject.h"
#include "game/core/GameEventListener.h"

namespace quarn::lexorb {

// The owner of the three current tasks. The board's parts only hold and save a link to
// it; an empty link means no task words and no letter demand.
class RPGLevelManager : public io::Object, public GameEventListener {};

} // namespace quarn::lexorb
