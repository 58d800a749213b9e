#pragma once

namespace quarn {
class LogChannel;
}

namespace quarn::lexorb {

// "Lexorb", warning level: what the game's start-up and application leave out and why
// (a missing icon, music or cursor picture).
LogChannel& game_log();

} // namespace quarn::lexorb
