#pragma once
#include "engine/graphics/Point.h"

#include <functional>
#include <string>
#include <vector>

namespace quarn::lexorb {

class CellBonusApplier;
class FloatingPointsList;
class Game;
class GlobalBonusProbability;
class InterfaceHintList;
class PointsCalculator;
class SimpleBonusGenerator;
struct User;

// What the submission takes from the application: sounds, places and floating numbers by
// skin path, the pause and the cursor. By default the skin, the sound manager and the
// application; tests install their own.
struct SubmissionServices {
    std::function<void(const std::string& sound_skin_path)> play_sound;
    std::function<Zesty::Point(const std::string& skin_path)> skin_position;
    std::function<void(FloatingPointsList* list, const std::string& style, int points, Zesty::Point position)>
        show_points;
    // A breaking cell at the position on the list (which may be null).
    std::function<void(InterfaceHintList* hints, Zesty::Point position)> break_cell;
    std::function<bool()> is_paused;
    std::function<void()> set_arrow_cursor;
};

SubmissionServices& submission_services();
void reset_submission_services();

// The game's parts a submission works on that the game interface does not hand out.
struct SubmissionParts {
    Game& game;
    PointsCalculator& calculator;
    CellBonusApplier& applier;
    SimpleBonusGenerator& generator;
    const GlobalBonusProbability& probability;
    // The bottle bonus factor by bottle level (1.0 pays nothing).
    const std::vector<float>& bottle_factors;
    // The active profile; null for none.
    User* user = nullptr;
};

// Submits the board's current word: validates it, fills the bottle, updates the profile,
// fires the bonuses of its cells, scores and pays it (with the bottle bonus), removes the
// cells and places new bonuses, raising the game events in their fixed order. An invalid
// word or a paused application changes nothing. False when nothing was submitted.
bool submit_word(const SubmissionParts& parts);

} // namespace quarn::lexorb
