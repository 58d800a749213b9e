#pragma once
#include "engine/widget/Widget.h"

namespace Zesty {

class Image;
class SliderListener;

// A horizontal or vertical slider drawn from a track image cut in three (start cap,
// repeated middle, end cap) and a thumb image; its value runs from 0.0 to 1.0.
class Slider : public Widget {
public:
    Slider(Image* trackImage, Image* thumbImage, int id, SliderListener* listener);

    void Paint(Graphics* graphics) override;
    void MouseLeft() override;
    void MouseMoved(int x, int y) override;
    void MouseDownButton(int x, int y, int button, int count) override;
    void MouseDownCode(int x, int y, int clickCode) override;
    void MouseUpButton(int x, int y, int button, int count) override;
    void MouseUpAt(int x, int y) override;
    void MouseDragged(int x, int y) override;
    virtual void SetValue(double value);
    virtual bool AnswersTrue();

    SliderListener* mListener = nullptr;
    double mValue = 0.0;
    int mId = 0;
    Image* mTrackImage = nullptr;
    Image* mThumbImage = nullptr;
    bool mDragging = false;
    int mGrabX = 0;
    int mGrabY = 0;
    bool mHorizontal = true;

protected:
    int ThumbWidth() const;
    int ThumbHeight() const;
    int ThumbX() const;
    int ThumbY() const;
    bool OnThumb(int x, int y) const;
};

} // namespace Zesty
