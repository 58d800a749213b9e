#pragma once
#include "engine/widget/ButtonWidget.h"

namespace Zesty {

// The button of a Dialog: its face is the dialog's button image stretched as a
// nine-slice box; without that image it draws as a ButtonWidget.
class DialogButton : public ButtonWidget {
public:
    DialogButton(Image* boxImage, int id, ButtonListener* listener);

    void Paint(Graphics* graphics) override;

    Image* mBoxImage = nullptr;
    int mPressOffsetX = 1;
    int mPressOffsetY = 1;
    int mLabelOffsetX = 0;
    int mLabelOffsetY = 0;
};

} // namespace Zesty
