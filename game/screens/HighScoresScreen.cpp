#include "game/screens/HighScoresScreen.h"

// FILLED BY THE SCORE SCREENS WORK.
namespace quarn::lexorb {

std::unique_ptr<Screen> create_high_scores_screen(const HighScores&, int, int) { return nullptr; }

} // namespace quarn::lexorb
