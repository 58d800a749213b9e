#pragma once
#include <memory>
#include <string>

#include "engine/graphics/Rect.h"
#include "engine/widget/Widget.h"

namespace Zesty {

class ButtonListener;
class Font;
class Image;

// The engine's push button: a labelled bevelled box in the widget's colours, or a face
// taken from images (one per state, or source rectangles in one sheet), with a
// pointer-over highlight that can fade in and out. Reports to a ButtonListener.
class ButtonWidget : public Widget {
public:
    // Colour table entries.
    static constexpr int COLOR_LABEL = 0;
    static constexpr int COLOR_LABEL_HILITE = 1;
    static constexpr int COLOR_DARK_OUTLINE = 2;
    static constexpr int COLOR_LIGHT_OUTLINE = 3;
    static constexpr int COLOR_MEDIUM_OUTLINE = 4;
    static constexpr int COLOR_BKG = 5;

    ButtonWidget(int id, ButtonListener* listener);
    ~ButtonWidget() override;

    void Tick() override;
    int TicksUntilDue() const override;
    void Paint(Graphics* graphics) override;
    void SetDisabled(bool disabled) override;
    void MouseEntered() override;
    void MouseLeft() override;
    void MouseMoved(int x, int y) override;
    void MouseDownButton(int x, int y, int button, int count) override;
    void MouseUpButton(int x, int y, int button, int count) override;
    virtual void PaintStateFace(Graphics* graphics, Image* image, const Rect& rect, int x, int y);
    virtual void SetLabelFont(Font* font);
    virtual bool IsPressed();

    int mId = 0;
    std::string mLabel;
    int mJustification = 0;
    std::unique_ptr<Font> mFont;
    Image* mBaseImage = nullptr;
    Image* mOverImage = nullptr;
    Image* mDownImage = nullptr;
    Image* mDisabledImage = nullptr;
    Rect mNormalRect;
    Rect mOverRect;
    Rect mDownRect;
    Rect mDisabledRect;
    bool mInverted = false;
    bool mFaceHidden = false;
    bool mFrameless = false;
    ButtonListener* mListener = nullptr;
    double mOverAlpha = 0.0;
    double mFadeOutSpeed = 0.0;
    double mFadeInSpeed = 0.0;

protected:
    bool HasNormalFace() const { return mBaseImage || mNormalRect.mWidth != 0; }
    bool HasOverFace() const { return mOverImage || mOverRect.mWidth != 0; }
    bool HasDownFace() const { return mDownImage || mDownRect.mWidth != 0; }
    bool HasDisabledFace() const { return mDisabledImage || mDisabledRect.mWidth != 0; }
    void RepaintOnPointerChange();
    // Creates the label font on first use when there is a label.
    void EnsureFont(int pointSize, int charSet);
};

} // namespace Zesty
