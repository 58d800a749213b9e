#pragma once
// Test doubles of the game's seams: a game whose every part is absent, the profile
// manager's view of the active game, and a stand-in exit dialog.
#include "game/app/AppSeams.h"
#include "game/core/EventsManager.h"
#include "game/core/Game.h"
#include "tinbox/gui/Screen.h"

#include <functional>
#include <memory>

namespace gametest {

// A game without parts: the accessors give null, except the events manager and the
// freeze setting, which it has; can_close answers the flag.
class StubGame : public quarn::lexorb::Game {
public:
    quarn::lexorb::GameBoard* board() override { return nullptr; }
    quarn::lexorb::RPGLevelManager* rpg_level_manager() override { return nullptr; }
    quarn::lexorb::SkillsManager* skills() override { return nullptr; }
    quarn::lexorb::VocabularySymbolStat* symbol_stat() override { return nullptr; }
    quarn::lexorb::ValueGenerator* letter_generator() override { return nullptr; }
    quarn::lexorb::FloatingPointsList* floating_points() override { return nullptr; }
    quarn::lexorb::BonusManager* bonus_manager() override { return nullptr; }
    const quarn::lexorb::BonusManager* bonus_manager() const override { return nullptr; }
    quarn::lexorb::LevelTime* level_time() override { return nullptr; }
    const quarn::lexorb::LevelTime* level_time() const override { return nullptr; }
    quarn::lexorb::GameStat* game_stat() override { return nullptr; }
    const quarn::lexorb::GameStat* game_stat() const override { return nullptr; }
    quarn::lexorb::LevelData* level_data() override { return nullptr; }
    quarn::lexorb::Lives* lives() override { return nullptr; }
    const quarn::lexorb::Lives* lives() const override { return nullptr; }
    quarn::lexorb::Bottle* bottle() override { return nullptr; }
    const quarn::lexorb::Bottle* bottle() const override { return nullptr; }
    quarn::lexorb::InterfaceHintList* interface_hints() override { return nullptr; }
    quarn::lexorb::EventsManager* events() override { return &events_; }
    quarn::lexorb::MedalsVisualizer* medals_visualizer() override { return nullptr; }
    quarn::lexorb::FreezeSetting* freeze_setting() override { return &freeze_; }
    int high_score_place() override { return place_; }
    bool is_level_record_beaten() override { return false; }
    void mark_level_record_medal() override {}
    bool level_record_medal_given() override { return false; }
    quarn::lexorb::LevelProgress* level_progress() override { return nullptr; }
    bool can_close() override { return closable; }
    float snowfall_seconds() override { return 0.0f; }
    void set_snowfall_seconds(float) override {}
    void submit_word() override {}
    void restart_level() override {}
    void next_level() override {}
    void set_high_score_place(int place) override { place_ = place; }
    void update(float) override {}

    bool closable = true;

private:
    quarn::lexorb::EventsManager events_;
    quarn::lexorb::FreezeSetting freeze_;
    int place_ = -1;
};

// The profile manager as the application sees it: the game of the active profile.
class StubProfiles : public quarn::lexorb::ProfileGameSource {
public:
    explicit StubProfiles(quarn::lexorb::Game** game) : game_(game) {}
    quarn::lexorb::Game* active_game() override { return *game_; }

private:
    quarn::lexorb::Game** game_;
};

// A screen standing for the close-confirmation dialog: it keeps the answer callback.
class StubExitScreen : public quarn::screens::Screen {
public:
    StubExitScreen(quarn::screens::ScreenSystem& system, std::function<void(bool)> answer)
        : Screen(system), answer(std::move(answer))
    {
        ++alive;
    }
    ~StubExitScreen() override { --alive; }

    std::function<void(bool)> answer;
    static inline int alive = 0;
};

} // namespace gametest
