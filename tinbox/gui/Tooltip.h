#pragma once
#include "tinbox/gui/Control.h"

#include <array>
#include <memory>
#include <string>

namespace Zesty {
class MemoryImage;
}

namespace quarn::tinbox {

// A popup shown by the screen system while the cursor rests on a control: one content
// control inside a frame cut from one skin picture into nine pieces. Derived tooltips
// choose the content.
class Tooltip : public Control {
public:
    // No frame: a bare popup whose size the owner sets.
    Tooltip();
    // The frame and paddings of the skin path; throws when the frame picture is missing.
    explicit Tooltip(const std::string& skin_path);
    ~Tooltip() override;

    void draw(Zesty::Graphics* graphics) override;

    // Makes the control the tooltip's child inside the paddings and sizes the tooltip
    // around it.
    void set_content(std::shared_ptr<Control> content);

    int padding_left() const { return padding_[0]; }
    int padding_top() const { return padding_[1]; }
    int padding_right() const { return padding_[2]; }
    int padding_bottom() const { return padding_[3]; }
    int border(int side) const { return border_[static_cast<std::size_t>(side)]; }
    // Pieces in reading order: top-left, top, top-right, left, centre, right,
    // bottom-left, bottom, bottom-right. Null without a frame.
    Zesty::MemoryImage* piece(int index) const { return pieces_[static_cast<std::size_t>(index)].get(); }
    const std::string& frame_path() const { return skin_path_; }

private:
    std::array<int, 4> border_{};  // left, top, right, bottom
    std::array<int, 4> padding_{}; // left, top, right, bottom
    std::array<std::unique_ptr<Zesty::MemoryImage>, 9> pieces_;
    std::shared_ptr<Control> content_;
    std::string skin_path_;
};

} // namespace quarn::tinbox
