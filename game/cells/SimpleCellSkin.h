#pragma once
#include "game/board/CellSkin.h"

#include <array>

namespace Zesty {
class Image;
}

namespace quarn::lexorb {

// The pieces of the skin's "root/game/cell_skin", looked up when the skin is made (a
// missing picture throws the skin's "Image resource not found"). The letters come from
// the application's letter images.
class SimpleCellSkin : public CellSkin {
public:
    static constexpr const char* root = "root/game/cell_skin";

    // Through the process-wide skin; throws when there is none.
    SimpleCellSkin();

    // Record version 0 only: the pictures are taken from the skin again.
    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;

    Zesty::Image* normal() override { return normal_; }
    Zesty::Image* active() override { return active_; }
    Zesty::Image* valid() override { return valid_; }
    Zesty::Image* invalid() override { return invalid_; }
    Zesty::Image* selected() override { return selected_; }
    // Null without an application or letter images.
    Zesty::Image* glyph(char letter) override;
    // Null for a group outside 0 to 2.
    Zesty::Image* price_mark(int group) override;
    Zesty::Image* star() override { return star_; }

private:
    Zesty::Image* normal_ = nullptr;
    Zesty::Image* active_ = nullptr;
    Zesty::Image* valid_ = nullptr;
    Zesty::Image* invalid_ = nullptr;
    Zesty::Image* selected_ = nullptr;
    Zesty::Image* star_ = nullptr;
    std::array<Zesty::Image*, 3> price_marks_{};
};

} // namespace quarn::lexorb
