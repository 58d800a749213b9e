#pragma once
#include "tinbox/gui/ListBox.h"
#include "tinbox/gui/ScrollBar.h"

#include <string>

namespace Zesty {
class WidgetContainer;
}

namespace quarn::lexorb {

// The list scroll bar of the game's list screens: shorter track, arrow buttons 20 pixels
// high.
class ScrollBarControl : public tinbox::ScrollBar {
public:
    explicit ScrollBarControl(const std::string& skin_path);
    ~ScrollBarControl() override;

    // The bar's height less the up button and 12 pixels at the bottom.
    int GetTrackSize() override;
    // Below the up button, moved along the rest of the track by the value.
    int GetThumbPosition() override;
    // A dragged thumb's top measured from the up button's bottom, where the thumb starts.
    void MoveThumbTo(int position) override;
    // Attaches as the base does, then gives the up button its 20-pixel height.
    void attach(Zesty::ListWidget* list) override;

    static constexpr int up_button_height = 20;
    static constexpr int bottom_margin = 12;
};

// A skin list box whose scroll bar is a ScrollBarControl from the list's path +
// "/scrollbar".
class ListBoxControl : public tinbox::ListBox {
public:
    ListBoxControl(Zesty::WidgetContainer* parent, const std::string& skin_path);
    ~ListBoxControl() override;

    tinbox::ScrollBar* create_scroll_bar() override;
};

} // namespace quarn::lexorb
