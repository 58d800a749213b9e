#pragma once
#include "engine/widget/ButtonListener.h"
#include "engine/widget/Widget.h"

namespace Zesty {

class ScrollListener;
class ScrollbuttonWidget;

// A vertical or horizontal scroll bar with two arrow buttons, a track and a thumb sized
// to the page. Its value lies between 0 and (maximum - page size); every change is told
// to the ScrollListener.
class ScrollbarWidget : public Widget, public ButtonListener {
public:
    ScrollbarWidget(int id, ScrollListener* listener);
    ~ScrollbarWidget() override;

    void Tick() override;
    int TicksUntilDue() const override;
    void Paint(Graphics* graphics) override;
    void MouseDownButton(int x, int y, int button, int count) override;
    void MouseUpButton(int x, int y, int button, int count) override;
    void MouseDragged(int x, int y) override;
    virtual void SetHideWhenUseless(bool on);
    virtual void SetMaxValue(double max);
    virtual void SetPageSize(double page);
    virtual void SetValue(double value);
    virtual void SetHorizontal(bool on);
    virtual void ResizeBar(int x, int y, int width, int height);
    virtual bool IsAtEnd();
    virtual void GoToEnd();
    virtual void PaintThumb(Graphics* graphics, int x, int y, int width, int height);
    // The engine's own measures of the track, the thumb and the thumb's place.
    virtual int TrackLength();
    virtual int ThumbLength();
    virtual int ThumbPosition();
    // The geometry that drawing, dragging and hit tests ask for, under the names the
    // application layer and the game use; a derived bar may replace any of them. They
    // answer the engine's measures unless replaced.
    virtual int GetTrackSize() { return TrackLength(); }
    virtual int GetThumbSize() { return ThumbLength(); }
    virtual int GetThumbPosition() { return ThumbPosition(); }
    virtual void LimitValue();
    virtual void MoveThumbTo(int position);
    virtual int PartAt(int x, int y);

    using ButtonListener::ButtonPressed;
    void ButtonPressed(int id) override;
    void ButtonHeld(int id) override;

    // Owned, and children of the bar.
    ScrollbuttonWidget* mUpButton = nullptr;
    ScrollbuttonWidget* mDownButton = nullptr;
    bool mHideWhenUseless = false;
    int mId = 0;
    double mValue = 0.0;
    double mMaxValue = 0.0;
    double mPageSize = 0.0;
    bool mHorizontal = false;
    bool mThumbDragging = false;
    int mDragThumbStart = 0;
    int mDragStartX = 0;
    int mDragStartY = 0;
    int mPressedPart = 0;
    int mPageRepeatCounter = 0;
    int mArrowRepeatCounter = 0;
    int mLastX = 0;
    int mLastY = 0;
    ScrollListener* mListener = nullptr;

protected:
    // Whether the page leaves anything to scroll.
    bool IsScrollable() const;
};

} // namespace Zesty
