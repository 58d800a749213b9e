#pragma once
#include "tinbox/gui/Control.h"

#include <memory>

namespace quarn::tinbox {
class TextTooltip;
}

namespace quarn::lexorb {

// A bonus's description: the tooltip shows while the cursor is over the bonus's icon.
class BonusTooltipControl : public tinbox::Control {
public:
    explicit BonusTooltipControl(std::shared_ptr<tinbox::TextTooltip> tooltip);
    ~BonusTooltipControl() override;

    const std::shared_ptr<tinbox::TextTooltip>& text_tooltip() const { return tooltip_; }
    // One bonus tooltip is shown at a time, program-wide.
    static bool is_tooltip_shown();

private:
    std::shared_ptr<tinbox::TextTooltip> tooltip_;
};

} // namespace quarn::lexorb
