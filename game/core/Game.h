#pragma once
#include "core/StreamObject.h"

#include <memory>

namespace quarn::lexorb {

class Bonus;
class BonusManager;
class Bottle;
class EventsManager;
class FloatingPointsList;
class Game;
class GameBoard;
class GameStat;
class InterfaceHintList;
class LevelData;
class LevelProgress;
class LevelTime;
class Lives;
class MedalsVisualizer;
class RPGLevelManager;
class SkillsManager;
class ValueGenerator;
class VocabularySymbolStat;

// The weak link to a running game: the game owns its holder, every part of the game
// keeps a weak reference to the holder, so no part keeps the game alive and every link
// expires with it. Saved as its record version alone; the game points it at itself
// when it is built and when it is loaded.
class GameHolder : public io::Object {
public:
    GameHolder() = default;
    explicit GameHolder(Game* game) : game_(game) {}

    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;

    Game* game() const { return game_; }
    void set_game(Game* game) { game_ = game; }

private:
    Game* game_ = nullptr;
};

using GameLink = std::weak_ptr<GameHolder>;

// The game behind a link; null once the game is gone or while it is being destroyed.
Game* linked_game(const GameLink& link);

// Seconds a freeze adds to the level clock's freeze.
class FreezeSetting {
public:
    static constexpr float default_seconds = 10.5f;

    float seconds() const { return seconds_; }
    void set_seconds(float seconds) { seconds_ = seconds; }

    // Saved inline: record version 0, then the seconds as a 32-bit float.
    void save(io::OStream& out) const;
    void load(io::IStream& in);

private:
    float seconds_ = default_seconds;
};

// The running game as its parts see it. The accessors hand out objects the game keeps
// alive; callers never own them.
class Game : public io::Object {
public:
    // The new game's holder points at it.
    Game();
    // From here on the links yield no game (see unlink for the parts of a derived game).
    ~Game() override;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Record version 0, then the holder as a shared reference; loading points the holder
    // read at this game.
    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;

    const std::shared_ptr<GameHolder>& holder() const { return holder_; }
    GameLink link() const { return holder_; }

    virtual GameBoard* board() = 0;
    virtual RPGLevelManager* rpg_level_manager() = 0;
    virtual SkillsManager* skills() = 0;
    virtual VocabularySymbolStat* symbol_stat() = 0;
    virtual ValueGenerator* letter_generator() = 0;
    virtual FloatingPointsList* floating_points() = 0;
    virtual BonusManager* bonus_manager() = 0;
    virtual const BonusManager* bonus_manager() const = 0;
    virtual LevelTime* level_time() = 0;
    virtual const LevelTime* level_time() const = 0;
    virtual GameStat* game_stat() = 0;
    virtual const GameStat* game_stat() const = 0;
    virtual LevelData* level_data() = 0;
    virtual Lives* lives() = 0;
    virtual const Lives* lives() const = 0;
    virtual Bottle* bottle() = 0;
    virtual const Bottle* bottle() const = 0;
    virtual InterfaceHintList* interface_hints() = 0;
    virtual EventsManager* events() = 0;
    virtual MedalsVisualizer* medals_visualizer() = 0;
    virtual FreezeSetting* freeze_setting() = 0;
    virtual int high_score_place() = 0;
    virtual bool is_level_record_beaten() = 0;
    virtual void mark_level_record_medal() = 0;
    virtual bool level_record_medal_given() = 0;
    virtual LevelProgress* level_progress() = 0;
    // False while the end of a level is being processed; the application then holds a
    // close request back.
    virtual bool can_close() = 0;
    virtual float snowfall_seconds() = 0;
    virtual void set_snowfall_seconds(float seconds) = 0;
    virtual void submit_word() = 0;
    virtual void restart_level() = 0;
    virtual void next_level() = 0;
    virtual void set_high_score_place(int place) = 0;
    virtual void update(float seconds) = 0;
    virtual void on_screen_activated() {}
    virtual void on_screen_deactivated() {}

protected:
    // A concrete game calls this first in its destructor: its parts, destroyed before
    // this base, then find no game behind their links.
    void unlink() { holder_->set_game(nullptr); }

private:
    std::shared_ptr<GameHolder> holder_;
};

} // namespace quarn::lexorb
