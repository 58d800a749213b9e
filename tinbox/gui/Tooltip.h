#pragma once
#include "tinbox/gui/Control.h"

namespace quarn::tinbox {

// A popup shown by the screen system while the cursor rests on a control. Only what the
// screen system needs of it: a control that can be opened as the popup widget.
class Tooltip : public Control {
public:
    using Control::Control;
};

} // namespace quarn::tinbox
