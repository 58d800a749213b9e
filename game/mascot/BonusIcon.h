#pragma once
#include "tinbox/gui/AnimationSpot.h"

#include <memory>

namespace quarn::lexorb {

// A bonus's icon centred on a cell background, for the mascot's balloon. The spot's
// rectangle is the whole icon area; the inner icon plays on its own.
class BonusIcon : public tinbox::AnimationSpot {
public:
    // The inner icon is a started copy of the bonus's icon; the background is the skin's
    // "root/game/cell_skin/normal" (a missing picture throws the skin's error).
    explicit BonusIcon(const tinbox::AnimationSpot& icon);
    ~BonusIcon() override;

    void on_draw(Zesty::Graphics* graphics) override;
    bool update(float seconds) override;
    void on_position_changed() override;
    // Shares the inner icon and keeps the size.
    AnimationSpot* clone() const override;

    const tinbox::AnimationSpot& inner() const { return *inner_; }
    Zesty::Image* background() const { return background_; }

private:
    BonusIcon(std::shared_ptr<tinbox::AnimationSpot> inner, Zesty::Image* background);
    void place_inner();

    std::shared_ptr<tinbox::AnimationSpot> inner_;
    Zesty::Image* background_ = nullptr;
};

} // namespace quarn::lexorb
