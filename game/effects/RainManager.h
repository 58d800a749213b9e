#pragma once
#include "game/core/GameEventListener.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quarn::io {
class IStream;
class OStream;
} // namespace quarn::io

namespace quarn::lexorb {

class Game;
class RainInterfaceHint;

// The pieces of a ";"-separated list: blanks after a ";" are skipped, blanks before
// one stay, two ";" in a row give an empty piece, and an empty last piece is dropped.
std::vector<std::string> split_list(const std::string& text);

// Starts a rain shower when one of the local settings file's rain words is submitted:
// the rain swells for 25 seconds, stays for 10 and fades for 25, and the bottle drains
// at half speed meanwhile.
class RainManager : public GameEventListener {
public:
    enum State { idle = 0, starting = 1, swelling = 2, fading = 3, full = 4 };
    static constexpr float start_timer = 1.0f;

    // Reads the words from the game's local settings file.
    explicit RainManager(Game* game);
    // Reads them from the given file; a missing file gives no words.
    RainManager(Game* game, const std::string& settings_file);
    ~RainManager() override;
    RainManager(const RainManager&) = delete;
    RainManager& operator=(const RainManager&) = delete;

    void on_word_submitted(Word* word) override;
    void on_tick(float seconds) override;

    // Written inside the game's own record: version 0, the timer (f32), the state (i32).
    void save(io::OStream& out) const;
    // A shower in progress shows its rain again (from no intensity) and slows the bottle.
    void load(io::IStream& in);

    void set_game(Game* game) { game_ = game; }
    const std::set<std::string>& words() const { return words_; }
    int state() const { return state_; }
    float timer() const { return timer_; }
    const std::shared_ptr<RainInterfaceHint>& rain() const { return rain_; }

private:
    void start_rain();
    void slow_bottle();

    Game* game_;
    std::shared_ptr<RainInterfaceHint> rain_;
    std::set<std::string> words_;
    float timer_ = start_timer;
    int state_ = idle;
};

} // namespace quarn::lexorb
