#pragma once
#include "engine/graphics/Point.h"
#include "engine/graphics/Rect.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace Zesty {
class Graphics;
class Image;
} // namespace Zesty

namespace quarn::tinbox {
class AnimationSpot;
class TextSpot;
} // namespace quarn::tinbox

namespace quarn::lexorb {

// The mascot beside the board: it blinks at random, moves its mouth while it speaks and
// shows queued phrases one at a time in a speech balloon, each for its seconds (none
// means until stopped), optionally with an icon. Its pictures and layout come from the
// process-wide skin under "root/chameleon" when it is made; a missing picture or font
// throws the skin's error.
class Chameleon {
public:
    static const std::string& root();
    static const std::string& phrase_root();

    struct Phrase {
        std::shared_ptr<tinbox::TextSpot> text;
        std::shared_ptr<tinbox::AnimationSpot> icon;
        float seconds_left = 0.0f;
        bool large = false;
    };
    using PhraseRef = std::shared_ptr<Phrase>;

    Chameleon();
    ~Chameleon();
    Chameleon(const Chameleon&) = delete;
    Chameleon& operator=(const Chameleon&) = delete;

    void show() { visible_ = true; }
    bool is_visible() const { return visible_; }
    // Lays the phrase out and queues it; the icon is cloned, the caller keeps its own.
    // Seconds not above 0 keep the phrase until it is stopped.
    void say(const std::string& text, float seconds, const tinbox::AnimationSpot* icon = nullptr);
    // Drops the current phrase; the queued ones stay.
    void stop_phrase();
    void clear_phrases();
    bool is_talking() const { return current_ != nullptr; }
    bool is_busy() const { return current_ != nullptr || !queue_.empty(); }

    void update(float seconds);
    // The body and its eyes and mouth; the balloon with the current phrase too unless
    // with_balloon is false (the board it lies over is hidden).
    void draw(Zesty::Graphics& graphics, bool with_balloon = true);

    // Screen areas the balloon must leave in view (the cells the player is asked to find).
    // The balloon slides up or down to the nearest place, inside the game area, where it
    // covers none of them; where there is no such place, or none is given, it stays at its
    // own place.
    void keep_clear(const std::vector<Zesty::Rect>& areas);
    // How far the balloon is moved down (negative: up) from its own place.
    int balloon_shift() const { return balloon_shift_; }
    // Where the balloon of the current phrase is drawn, its shift included; empty when the
    // mascot is silent.
    Zesty::Rect balloon_rect() const;

    Zesty::Point position() const { return position_; }
    Zesty::Point balloon_origin() const;
    const PhraseRef& current_phrase() const { return current_; }
    const std::list<PhraseRef>& queue() const { return queue_; }
    const tinbox::AnimationSpot* eye() const { return eye_.get(); }
    const tinbox::AnimationSpot* mouth() const { return mouth_.get(); }
    const std::vector<float>& eye_delays() const { return eye_delays_; }
    const std::vector<float>& mouth_delays() const { return mouth_delays_; }

private:
    void update_eyes(float seconds);
    void update_mouth(float seconds);
    void update_phrase(float seconds);
    std::unique_ptr<tinbox::AnimationSpot> start_animation(const std::string& path) const;
    Zesty::Image* balloon_image() const;
    void place_balloon();

    Zesty::Point position_;
    Zesty::Point balloon_offset_;
    int balloon_shift_ = 0;
    std::vector<Zesty::Rect> keep_clear_;
    bool visible_ = false;
    Zesty::Image* body_ = nullptr;
    Zesty::Image* balloon_ = nullptr;
    Zesty::Image* large_balloon_ = nullptr;
    std::unique_ptr<tinbox::AnimationSpot> eye_;
    std::vector<float> eye_delays_;
    std::unique_ptr<tinbox::AnimationSpot> mouth_;
    std::vector<float> mouth_delays_;
    PhraseRef current_;
    std::list<PhraseRef> queue_;
};

} // namespace quarn::lexorb

namespace quarn::lexorb {

// The mascot's phrases and bonus descriptions take no events while the player is in
// tutorial mode.
bool mascot_listens();

} // namespace quarn::lexorb
