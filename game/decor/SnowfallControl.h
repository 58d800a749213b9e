#pragma once
#include "game/core/GameEventListener.h"
#include "tinbox/gui/Control.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quarn::tinbox {
class AnimationSpot;
}

namespace quarn::lexorb {

class Game;

// Snow over the whole game screen: one of the local settings file's snow words starts
// it, the level clock runs at half speed while it lasts, and the mouse blows the flakes
// aside. The time left lives in the game, so a saved game resumes its snowfall.
class SnowfallControl : public tinbox::Control, public GameEventListener {
public:
    struct Flake {
        std::shared_ptr<tinbox::AnimationSpot> spot;
        float velocity_x = 0.0f;
        float velocity_y = 0.0f;
    };
    struct Wind {
        float x = 0.0f;
        float y = 0.0f;
        float force_x = 0.0f;
        float force_y = 0.0f;
        float base_force_x = 0.0f;
        float base_force_y = 0.0f;
        float life = 0.0f;
    };
    // A move must be longer than this to blow; shorter ones add up.
    static constexpr float wind_threshold = 20.0f;
    // Flakes closer than this to a wind feel it.
    static constexpr float wind_reach = 30.0f;

    // Reads the words from the game's local settings file.
    SnowfallControl(tinbox::Control* parent, Game* game);
    // Reads them from the given file; a file that cannot be read gives no words.
    SnowfallControl(tinbox::Control* parent, Game* game, const std::string& settings_file);
    ~SnowfallControl() override;

    // Starts or resumes a snowfall with that much time left.
    void start(float seconds);

    tinbox::EventResult accept_event(events::Event& event) override;
    tinbox::EventResult handle_event(events::Event& event) override;
    void draw(Zesty::Graphics* graphics) override;

    void on_level_complete() override;
    void on_level_failed() override;
    void on_tick(float seconds) override;
    void on_word_submitted(Word* word) override;

    bool is_active() const;
    float remaining() const;
    const std::set<std::string>& words() const;
    const std::vector<Flake>& flakes() const;
    const std::vector<Wind>& winds() const;

private:
    struct State;

    void stop(bool drop_flakes);
    void add_flake();

    Game* game_;
    std::unique_ptr<State> snowfall_;
};

} // namespace quarn::lexorb
