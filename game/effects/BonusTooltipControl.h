#pragma once
#include "tinbox/gui/Control.h"

#include <memory>

namespace quarn::tinbox {
class ScreenSystem;
class TextTooltip;
} // namespace quarn::tinbox

namespace quarn::lexorb {

// A bonus's description: the tooltip shows while the cursor is over the bonus's icon.
class BonusTooltipControl : public tinbox::Control {
public:
    explicit BonusTooltipControl(std::shared_ptr<tinbox::TextTooltip> tooltip);
    ~BonusTooltipControl() override;

    const std::shared_ptr<tinbox::TextTooltip>& text_tooltip() const { return tooltip_; }
    // One bonus tooltip is shown at a time, program-wide.
    static bool is_tooltip_shown();
    // The screen system that shows the tooltip; null: the application's.
    static void set_screen_system(tinbox::ScreenSystem* system);

    // Cursor moves over the control show the tooltip below the cursor; leaving hides it.
    tinbox::EventResult accept_event(events::Event& event) override;
    tinbox::EventResult handle_event(events::Event& event) override;

private:
    std::shared_ptr<tinbox::TextTooltip> tooltip_;
};

} // namespace quarn::lexorb
