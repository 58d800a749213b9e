#pragma once
#include "core/StreamObject.h"
#include "game/core/Game.h"

#include <memory>
#include <string>
#include <vector>

namespace Zesty {
class Image;
}

namespace quarn {
class TextArguments;
}

namespace quarn::lexorb {

class BonusGenerator;
class SkillsManager;

// One upgrade the player raises between levels: a level (0 = not owned) over a table of
// values, one per level.
class Skill : public io::Object {
public:
    // Takes the links it uses from the manager.
    virtual void attach(SkillsManager& manager) = 0;
    virtual void level_up() = 0;
    virtual void level_down() = 0;
    // The skill's effect on the running game, once per playing step.
    virtual void apply(float seconds) = 0;
    // Forgets that the skill acted in the current level.
    virtual void reset() {}
    // Asked only of skills at level 1 or more; null without a skin.
    virtual Zesty::Image* icon() = 0;
    virtual std::string description() = 0;
    virtual bool is_max_level() const = 0;
    virtual bool is_owned() const = 0;
};

using SkillRef = std::shared_ptr<Skill>;
using SkillList = std::vector<SkillRef>;

// Every skill of a running game: made from the tasks file, offered for level-ups, run
// every playing step; it also holds the points multiplier word submission applies.
class SkillsManager {
public:
    SkillsManager() = default;

    void set_game(GameLink game) { game_ = std::move(game); }
    void set_bonus_generator(std::weak_ptr<BonusGenerator> generator) { generator_ = std::move(generator); }
    void set_board(std::weak_ptr<GameBoard> board) { board_ = std::move(board); }
    void set_bonus_manager(std::weak_ptr<BonusManager> manager) { bonus_manager_ = std::move(manager); }
    GameLink game() const { return game_; }
    std::weak_ptr<BonusGenerator> bonus_generator() const { return generator_; }
    std::weak_ptr<GameBoard> board() const { return board_; }
    std::weak_ptr<BonusManager> bonus_manager() const { return bonus_manager_; }

    // Makes the skills from the game's tasks file (or the given one) when there are none;
    // a file that cannot be read leaves no skills and is logged.
    void load_skills();
    void load_skills(const std::string& file);

    void apply(float seconds);
    void reset_owned();
    int count_owned() const;
    void owned_skills(SkillList& out) const;
    // Up to four distinct candidates for the next level-up, in the order drawn.
    void choose_level_up(SkillList& out) const;

    float points_multiplier() const { return points_multiplier_; }
    void set_points_multiplier(float k) { points_multiplier_ = k; }

    const SkillList& skills() const { return skills_; }

    // Saved inline in the game's record.
    void save(io::OStream& out) const;
    void load(io::IStream& in);

private:
    SkillList skills_;
    GameLink game_;
    std::weak_ptr<BonusGenerator> generator_;
    std::weak_ptr<GameBoard> board_;
    std::weak_ptr<BonusManager> bonus_manager_;
    float points_multiplier_ = 1.0f;
};

} // namespace quarn::lexorb
