#pragma once

namespace Zesty {

class WidgetManager;

// The least of a widget that the application object needs: a rectangle, and deletion
// through the virtual destructor (deferred deletion, dialogs). The widget tree completes it.
class Widget {
public:
    Widget() = default;
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;
    virtual ~Widget() = default;

    virtual void Resize(int x, int y, int width, int height)
    {
        mX = x;
        mY = y;
        mWidth = width;
        mHeight = height;
    }

    int mX = 0;
    int mY = 0;
    int mWidth = 0;
    int mHeight = 0;
    WidgetManager* mWidgetManager = nullptr;
};

} // namespace Zesty
