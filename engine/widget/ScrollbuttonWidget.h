#pragma once
#include "engine/widget/ButtonWidget.h"

namespace Zesty {

// The arrow button of a scroll bar.
class ScrollbuttonWidget : public ButtonWidget {
public:
    // Arrow types: the direction follows the id, always up, a forced vertical arrow,
    // always left, a forced horizontal arrow.
    static constexpr int ARROW_BY_ID = 0;
    static constexpr int ARROW_UP = 1;
    static constexpr int ARROW_VERTICAL = 2;
    static constexpr int ARROW_LEFT = 3;
    static constexpr int ARROW_HORIZONTAL = 4;

    ScrollbuttonWidget(int id, ButtonListener* listener, int arrowType);

    void Paint(Graphics* graphics) override;

    bool mHorizontal = false;
    int mArrowType = ARROW_BY_ID;
};

} // namespace Zesty
