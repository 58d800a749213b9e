// The score tables' end, handed to the application through its seams.
#include "game/app/AppSeams.h"
#include "game/records/HighScores.h"
#include "game/records/LevelRecords.h"

namespace quarn::lexorb {

namespace {

[[maybe_unused]] const bool installed = [] {
    installed_game_seams().close_score_tables = [] {
        HighScores::reset_instance();
        LevelRecords::reset_instance();
    };
    return true;
}();

} // namespace

} // namespace quarn::lexorb
