#pragma once
#include "game/screens/Screen.h"

#include <memory>

namespace quarn::lexorb {

class HighScores;

// The high-score table as a screen; the opener pushes it modal.
std::unique_ptr<Screen> create_high_scores_screen(const HighScores& scores, int highlighted, int extra_points);

} // namespace quarn::lexorb
