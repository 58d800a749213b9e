#pragma once
#include "core/StreamObject.h"

#include <functional>
#include <map>
#include <string>

namespace Zesty {
class Graphics;
class Image;
} // namespace Zesty

namespace quarn::tinbox {
class Skin;
}

namespace quarn::lexorb {

// The level clock: counts the level's seconds down, runs a freeze off first, runs slower
// or faster by a speed factor and draws itself with digit pictures.
class LevelTime : public io::Object {
public:
    virtual float limit() const = 0;
    virtual float elapsed() const = 0;
    virtual float frozen_total() const = 0;
    virtual void set_speed(float factor) = 0;
    virtual void set(float seconds) = 0;
    virtual void update(float seconds) = 0;
    virtual void add_freeze(float seconds) = 0;
    virtual void unfreeze() = 0;
    virtual bool is_over() const = 0;
    virtual bool is_frozen() const = 0;
    virtual void draw(Zesty::Graphics& graphics, int x, int y) = 0;
    virtual void draw_frost(Zesty::Graphics& graphics, int x, int y) = 0;
};

// The clock of "root/game/time": digits of "root/level_time/normal", "/normal_slow" while
// slowed and "/freezed" for the freeze left, the ice panel "root/level_time/freeze" and
// the frost "root/level_time/frost". Ticks "root/sounds/tick_30" and "tick_10" as the
// shown time changes in the last half minute.
class SimpleLevelTime : public LevelTime {
public:
    // Plays a skin sound path.
    using SoundPlayer = std::function<void(const std::string& skin_path)>;

    // Pictures from the process-wide skin; without a skin it counts but draws nothing.
    SimpleLevelTime();
    // Pictures from the given skin, which must outlive the clock; null draws nothing. A
    // missing picture throws the skin's error naming it.
    explicit SimpleLevelTime(tinbox::Skin* skin);

    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;

    float limit() const override { return limit_; }
    float remaining() const { return remaining_; }
    float elapsed() const override { return limit_ - remaining_; }
    float freeze_left() const { return freeze_left_; }
    float frozen_total() const override { return frozen_total_; }
    float speed() const { return speed_; }
    void set_speed(float factor) override { speed_ = factor; }
    void set(float seconds) override;
    void update(float seconds) override;
    void add_freeze(float seconds) override;
    void unfreeze() override;
    bool is_over() const override { return remaining_ == 0.0f; }
    bool is_frozen() const override { return frozen_; }
    void draw(Zesty::Graphics& graphics, int x, int y) override;
    void draw_frost(Zesty::Graphics& graphics, int x, int y) override;

    // The skin's sound by default (a random numbered variant).
    void set_sound_player(SoundPlayer player) { play_sound_ = std::move(player); }
    const std::string& last_shown_text() const { return last_shown_; }

private:
    using Digits = std::map<char, Zesty::Image*>;

    void read_skin(tinbox::Skin& skin);
    // Returns the x after the text.
    int draw_text(Zesty::Graphics& graphics, const Digits& digits, const std::string& text, int x, int y,
                  int approach) const;

    float limit_ = 0.0f;
    float remaining_ = 0.0f;
    float freeze_left_ = 0.0f;
    float frozen_total_ = 0.0f;
    float speed_ = 1.0f;
    bool frozen_ = false;
    bool frost_additive_ = false;
    bool frozen_digits_additive_ = false;
    int approach_ = 0;
    std::string last_shown_;
    Digits normal_digits_;
    Digits slow_digits_;
    Digits frozen_digits_;
    Zesty::Image* freeze_image_ = nullptr;
    Zesty::Image* frost_image_ = nullptr;
    int frost_x_ = 0;
    int frost_y_ = 0;
    int frozen_digits_x_ = 0;
    int frozen_digits_y_ = 0;
    SoundPlayer play_sound_;
    tinbox::Skin* skin_ = nullptr;
};

} // namespace quarn::lexorb
