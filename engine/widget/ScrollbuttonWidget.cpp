/*
 * Paints a scroll-bar arrow button: a grey face with a raised bevel, or a flat dark outline while
 * held, then a four-row triangle. Its orientation comes from the arrow type; its direction comes
 * from the arrow type and the id.
 */
#include "engine/widget/ScrollbuttonWidget.h"

#include "engine/graphics/Graphics.h"

namespace Zesty {

// Only ARROW_LEFT sets mHorizontal; ARROW_HORIZONTAL becomes horizontal in Paint instead.
ScrollbuttonWidget::ScrollbuttonWidget(int id, ButtonListener* listener, int arrowType)
    : ButtonWidget(id, listener), mHorizontal(arrowType == ARROW_LEFT), mArrowType(arrowType)
{
}

void ScrollbuttonWidget::Paint(Graphics* graphics)
{
    const int w = mWidth;
    const int h = mHeight;
    graphics->SetColor(Color(212, 212, 212));
    graphics->FillRect(0, 0, w, h);
    int s = 0;
    if (mPressed && mPointerOver && !mDisabled) {
        graphics->SetColor(Color(132, 132, 132));
        graphics->DrawRect(0, 0, w - 1, h - 1);
        // While held, the arrow shifts one pixel right and down.
        s = 1;
    } else {
        graphics->SetColor(Color(255, 255, 255));
        graphics->FillRect(1, 1, w - 2, 1);
        graphics->FillRect(1, 1, 1, h - 2);
        graphics->SetColor(Color(0, 0, 0));
        graphics->FillRect(0, h - 1, w, 1);
        graphics->FillRect(w - 1, 0, 1, h);
        graphics->SetColor(Color(132, 132, 132));
        graphics->FillRect(1, h - 2, w - 2, 1);
        graphics->FillRect(w - 2, 1, 1, h - 2);
    }
    graphics->SetColor(mDisabled ? Color(132, 132, 132) : Color(0, 0, 0));
    const bool vertical = !mHorizontal && mArrowType != ARROW_LEFT && mArrowType != ARROW_HORIZONTAL;
    for (int k = 0; k < 4; ++k) {
        const int size = 2 * k + 1;
        if (vertical) {
            const int x = w / 2 - k - (1 - s);
            const bool down = mId != 0 && mArrowType != ARROW_UP;
            // Rows are 1, 3, 5 and 7 wide. With h = 16 and s = 0, a down arrow has its tip at y =
            // 9 and its widest row at 6; an up arrow, chosen by id 0 or ARROW_UP, has its tip at
            // 6.
            const int y = down ? (h - 4) / 2 + s - k + 3 : k + (h - 4) / 2 + s;
            graphics->FillRect(x, y, size, 1);
        } else {
            const int y = h / 2 - k - (1 - s);
            const bool right = mId != 0 && mArrowType != ARROW_LEFT;
            const int x = right ? (w - 4) / 2 + s - k + 3 : k + (w - 4) / 2 + s;
            graphics->FillRect(x, y, 1, size);
        }
    }
}

} // namespace Zesty
