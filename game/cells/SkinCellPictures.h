#pragma once
#include "game/board/BoardServices.h"

namespace quarn::tinbox {
class Skin;
}

namespace quarn::lexorb {

// Cells drawn with the composed pictures of the process-wide cache, and the landing
// puff and the hint pointer taken from the skin's animations.
class SkinCellPictures : public CellPictures {
public:
    static constexpr const char* fall_path = "root/cell_fall_anim";
    static constexpr const char* hint_path = "root/hint";

    // Null: the process-wide skin at the time an animation is made. A given skin must
    // outlive the animations.
    explicit SkinCellPictures(const tinbox::Skin* skin = nullptr) : skin_(skin) {}

    // Null for a cell without a cell skin.
    Zesty::Image* compose(const Cell& cell) override;
    void draw_cell(Zesty::Graphics& graphics, Cell& cell) override;
    // Null without a skin; a skin without the animation throws its error.
    std::unique_ptr<CellAnimation> fall_animation(const Cell& cell) override;
    std::unique_ptr<CellAnimation> hint_animation(const Cell& cell) override;

private:
    const tinbox::Skin* skin() const;

    const tinbox::Skin* skin_;
};

} // namespace quarn::lexorb
