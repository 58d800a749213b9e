#include "tinbox/ConfigFile.h"

namespace {

// A user setting that no other file reads; it still writes its default at start-up.
quarn::tinbox::UserConfigValue<int> lone_setting("lone_options/@lone_value", 7);

} // namespace
