#include "engine/widget/WidgetManager.h"

#include <algorithm>
#include <cstdint>

namespace Zesty {

WidgetManager::WidgetManager(ZestyAppBase* app) : mApp(app) { mWidgetManager = this; }

WidgetManager::~WidgetManager() = default;

void WidgetManager::SetPointMapping(const Rect& dest, const Rect& source)
{
    mMappingDest = dest;
    mMappingSource = source;
    mWidth = dest.mWidth + 2 * dest.mX;
    mHeight = dest.mHeight + 2 * dest.mY;
}

void WidgetManager::MapWindowPoint(int& x, int& y) const
{
    // An unset mapping leaves the point as it is rather than divide by zero.
    if (mMappingSource.mWidth != 0)
        x = static_cast<int>(static_cast<std::int64_t>(x - mMappingSource.mX) * mMappingDest.mWidth /
                             mMappingSource.mWidth) + mMappingDest.mX;
    if (mMappingSource.mHeight != 0)
        y = static_cast<int>(static_cast<std::int64_t>(y - mMappingSource.mY) * mMappingDest.mHeight /
                             mMappingSource.mHeight) + mMappingDest.mY;
}

void WidgetManager::AddWidget(Widget* widget)
{
    if (!widget || HasWidget(widget))
        return;
    mChildren.push_back(widget);
    widget->mWidgetManager = this;
    mInvalid = true;
}

void WidgetManager::RemoveWidget(Widget* widget)
{
    auto it = std::find(mChildren.begin(), mChildren.end(), widget);
    if (it == mChildren.end())
        return;
    mChildren.erase(it);
    widget->mWidgetManager = nullptr;
    mInvalid = true;
}

bool WidgetManager::HasWidget(const Widget* widget) const
{
    return std::find(mChildren.begin(), mChildren.end(), widget) != mChildren.end();
}

void WidgetManager::PushModal(Widget* widget, const FlagMasks&)
{
    mModalStack.push_back(mModalWidget);
    mModalWidget = widget;
}

void WidgetManager::PopModal(Widget* widget)
{
    if (widget != mModalWidget || mModalStack.empty())
        return;
    mModalWidget = mModalStack.back();
    mModalStack.pop_back();
}

void WidgetManager::MarkAllDirty() { mInvalid = true; }

bool WidgetManager::TickAll() { return mInvalid; }

bool WidgetManager::TickAllFraction(float) { return mInvalid; }

bool WidgetManager::PaintScreen()
{
    if (!mInvalid || !mScreenImage)
        return false;
    mInvalid = false;
    return true;
}

void WidgetManager::SysColorChanged() {}

void WidgetManager::DispatchKeyDown(int key)
{
    if (key >= 0 && key < 255)
        mKeyDown[key] = true;
}

void WidgetManager::DispatchKeyUp(int key)
{
    if (key >= 0 && key < 255)
        mKeyDown[key] = false;
}

void WidgetManager::DispatchChar(int) {}

int WidgetManager::ButtonBit(int clickCode)
{
    if (clickCode < 0)
        return 2;
    if (clickCode == 3)
        return 4;
    return 1;
}

bool WidgetManager::DispatchMouseDown(int x, int y, int clickCode)
{
    mLastX = x;
    mLastY = y;
    mHeldButtons |= ButtonBit(clickCode);
    return true;
}

bool WidgetManager::DispatchMouseUp(int x, int y, int clickCode)
{
    mLastX = x;
    mLastY = y;
    mHeldButtons &= ~ButtonBit(clickCode);
    return true;
}

bool WidgetManager::DispatchMouseMoveOrDrag(int x, int y)
{
    if (mHeldButtons == 0)
        mPointerInWindow = true;
    mLastX = x;
    mLastY = y;
    return true;
}

void WidgetManager::DispatchMouseExit(int, int) { mPointerInWindow = false; }

void WidgetManager::DispatchWheel(int) {}

void WidgetManager::ApplicationFocusGained() { mApplicationFocused = true; }

void WidgetManager::ApplicationFocusLost()
{
    if (!mApplicationFocused)
        return;
    for (bool& down : mKeyDown)
        down = false;
    mApplicationFocused = false;
}

void WidgetManager::ReleaseHeldButtons() { mHeldButtons = 0; }

} // namespace Zesty
