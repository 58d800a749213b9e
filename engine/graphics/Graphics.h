#pragma once
#include <string>
#include <vector>

#include "engine/graphics/Color.h"
#include "engine/graphics/DrawMode.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Matrix3.h"
#include "engine/graphics/Rect.h"
#include "engine/graphics/Transform.h"

namespace Zesty {

// The copyable drawing state of a Graphics.
class GraphicsState {
public:
    Image* mDestImage = nullptr;   // not owned
    float mTransX = 0.0f;
    float mTransY = 0.0f;
    float mScaleX = 1.0f;          // applied only by image region drawing
    float mScaleY = 1.0f;
    float mScaleOrigX = 0.0f;
    float mScaleOrigY = 0.0f;
    Rect mClipRect;                // destination pixels, already translated
    Color mColor = Color(0, 0, 0, 255);
    Font* mFont = nullptr;         // not owned
    DrawMode mDrawMode = DRAWMODE_NORMAL;
    bool mColorizeImages = false;  // tint images by the colour
    bool mFastStretch = false;
    bool mWriteColoredString = true; // caret colour codes in text
    bool mLinearBlend = false;     // linear filter of matrix and triangle blits
    bool mIs3D = false;
};

// The drawing context: translates and clips every call and hands it to one virtual
// operation of the destination image; it never touches pixels itself. Main thread only.
class Graphics : public GraphicsState {
public:
    // Null draws on a process-wide empty image, so every clip is empty.
    explicit Graphics(Image* destImage = nullptr);
    // The whole state, with an empty state stack.
    Graphics(const Graphics& other);
    Graphics& operator=(const Graphics&) = delete;
    virtual ~Graphics();

    Graphics* Clone() const; // the caller owns the copy

    void PushState();
    void PopState(); // nothing when the stack is empty

    void SetFont(Font* font) { mFont = font; }
    Font* GetFont() const { return mFont; }
    void SetColor(const Color& color) { mColor = color; }
    const Color& GetColor() const { return mColor; }
    void SetDrawMode(DrawMode mode) { mDrawMode = mode; }
    DrawMode GetDrawMode() const { return mDrawMode; }
    void SetTintImages(bool on) { mColorizeImages = on; }
    void SetFastStretch(bool on) { mFastStretch = on; }
    void SetLinearFilter(bool on) { mLinearBlend = on; }

    void Translate(int dx, int dy);
    // The clip only shrinks; the state stack restores it.
    void IntersectClip(int x, int y, int width, int height);

    void FillRect(int x, int y, int width, int height);
    void FillRect(const Rect& rect);
    // Outline of width + 1 by height + 1 pixels.
    void DrawRect(int x, int y, int width, int height);
    void DrawRect(const Rect& rect);
    // Clips a segment to the clip rectangle in place; false when nothing is left.
    bool ClipLine(double& x1, double& y1, double& x2, double& y2) const;
    void DrawLine(int x1, int y1, int x2, int y2);
    // y is the baseline; nothing without a font.
    void DrawString(const std::string& text, int x, int y);

    // Images are drawn with the colour when tinting is on, else with white.
    void DrawImage(Image* image, int x, int y);
    void DrawImageRegion(Image* image, int x, int y, const Rect& srcRect);
    void DrawImageMirrored(Image* image, int x, int y, const Rect& srcRect, bool mirror);
    void DrawImageStretched(Image* image, int x, int y, int width, int height);
    void DrawImageStretchedRegion(Image* image, const Rect& destRect, const Rect& srcRect);
    void DrawImageStretchedMirrored(Image* image, const Rect& destRect, const Rect& srcRect, bool mirror);
    void DrawImageF(Image* image, float x, float y);
    void DrawImageRegionF(Image* image, float x, float y, const Rect& srcRect);
    // (centerX, centerY) is relative to the source rectangle's top-left corner; a null
    // source rectangle means the whole image.
    void DrawImageRotatedAboutF(Image* image, float x, float y, double angle, float centerX, float centerY,
                                const Rect* srcRect = nullptr);
    void DrawImageRotatedF(Image* image, float x, float y, double angle, const Rect* srcRect = nullptr);
    void DrawImageRotated(Image* image, int x, int y, double angle, int centerX, int centerY,
                          const Rect* srcRect = nullptr);
    void DrawImageMatrix(Image* image, const Matrix3& matrix, const Rect& srcRect, float x, float y);
    // The source rectangle's centre is the transform's origin, placed at (x, y).
    void DrawImageTransformF(Image* image, const Transform& transform, const Rect& srcRect, float x, float y,
                             bool subPixel);
    void DrawImageTransform(Image* image, const Transform& transform, float x, float y);
    void DrawImageTransformRegion(Image* image, const Transform& transform, const Rect& srcRect, float x,
                                  float y);
    // A box of any size from the source cut in thirds: corners once, edges and centre tiled.
    void DrawNineSliceBox(const Rect& srcRect, const Rect& destRect, Image* image);
    void DrawNineSliceBoxWhole(const Rect& destRect, Image* image);

    // One line of text with caret colour codes ("^RRGGBB^", "^oldclr^", "^^" for a
    // caret); justification 0 centre, 1 right, other left. Draws the characters
    // offset .. offset + length - 1 (a negative length: to the end) when draw is set,
    // else only measures. oldColor is 0xAARRGGBB or -1 for the current colour.
    // Returns the width in pixels.
    int DrawTextLine(const std::string& text, int x, int y, int width, int justification, bool draw = true,
                     int offset = 0, int length = -1, int oldColor = -1);
    // Word-wrapped text in the rectangle, lines outside the clip skipped. lineSpacing -1
    // means the font's; maxChars negative means all. Returns the height used.
    int DrawWrappedText(const Rect& rect, const std::string& text, int lineSpacing = -1, int justification = -1,
                        int* widest = nullptr, int maxChars = -1, int* lastWidth = nullptr);
    // The height DrawWrappedText would use; draws nothing.
    int MeasureWrappedText(int width, const std::string& text, int lineSpacing = -1, int* widest = nullptr);

private:
    const Color& ImageColor() const { return mColorizeImages ? mColor : Color::White; }

    std::vector<GraphicsState> mStateStack;
};

} // namespace Zesty
