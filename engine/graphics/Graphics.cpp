/*
 * Draws into a destination Image through a context that holds a translation, clip rectangle,
 * colour, draw mode, font and scale in its GraphicsState base. Each drawing call offsets its
 * coordinates by the translation, truncates them to pixels and intersects them with the clip. It
 * then forwards the rest to the Image's fill and blit methods, choosing among plain, stretched,
 * mirrored, rotated and matrix blits. PushState and PopState save and restore that state, and
 * copies of a context serve as scratch contexts with narrower clips. DrawTextLine handles caret
 * colour codes, and DrawWrappedText breaks text into lines on top of it.
 */
#include "engine/graphics/Graphics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/graphics/ImageHost.h"

namespace Zesty {

namespace {

// Truncation toward zero. A value that is not finite or lies outside int (only bad
// input gets there) is clamped instead of reaching an undefined conversion.
int Trunc(double value) {
    // NaN maps to 0, and infinities fall into the two clamp branches. For example, 2.9 gives 2 and
    // -2.9 gives -2.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// The destination of contexts built without an image: 0 x 0, draws nothing.
Image& EmptyImage() {
    // One shared static image serves every context built from null.
    static Image empty;
    return empty;
}

// A source rectangle that lies inside the image (negative origins would have the
// blitters read outside it).
bool SourceInside(const Image* image, const Rect& src) {
    // The sums are widened to long long so that a large origin plus a width cannot overflow int.
    return src.mX >= 0 && src.mY >= 0 && static_cast<long long>(src.mX) + src.mWidth <= image->mWidth &&
           static_cast<long long>(src.mY) + src.mHeight <= image->mHeight;
}

// Any character that is not a hex digit counts as 0.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

} // namespace

// A null destination gets the empty image and a zero clip, so every draw is clipped away.
// Otherwise the clip starts as the whole image.
Graphics::Graphics(Image* destImage) {
    if (destImage == nullptr) {
        mDestImage = &EmptyImage();
        mClipRect = Rect(0, 0, 0, 0);
        mIs3D = false;
        return;
    }
    mDestImage = destImage;
    mClipRect = Rect(0, 0, destImage->mWidth, destImage->mHeight);
    mIs3D = ImageHost::GetGlobal()->IsScreen3D(destImage);
}

// Copies only the GraphicsState part of other.
Graphics::Graphics(const Graphics& other) : GraphicsState(other) {}

Graphics::~Graphics() = default;

Graphics* Graphics::Clone() const { return new Graphics(*this); }

// Saves a copy of the current state. PopState restores the most recent copy, and a pop with
// nothing saved does nothing.
void Graphics::PushState() { mStateStack.push_back(static_cast<const GraphicsState&>(*this)); }

void Graphics::PopState() {
    if (mStateStack.empty())
        return;
    static_cast<GraphicsState&>(*this) = mStateStack.back();
    mStateStack.pop_back();
}

// Offsets accumulate in float and apply to every later coordinate.
void Graphics::Translate(int dx, int dy) {
    mTransX += static_cast<float>(dx);
    mTransY += static_cast<float>(dy);
}

// The rectangle is translated like drawing coordinates, and the new clip is its overlap with the
// current one. The clip can therefore only shrink; PopState is the way to widen it again.
void Graphics::IntersectClip(int x, int y, int width, int height) {
    mClipRect = mClipRect.Intersection(Rect(Trunc(x + mTransX), Trunc(y + mTransY), width, height));
}

// A fully transparent colour draws nothing. Otherwise the translated rectangle, cut to the clip,
// goes to the image even when the overlap is empty.
void Graphics::FillRect(int x, int y, int width, int height) {
    if (mColor.mAlpha == 0)
        return;
    const Rect rect = Rect(Trunc(x + mTransX), Trunc(y + mTransY), width, height).Intersection(mClipRect);
    mDestImage->FillRect(rect, mColor, mDrawMode);
}

void Graphics::FillRect(const Rect& rect) { FillRect(rect.mX, rect.mY, rect.mWidth, rect.mHeight); }

// The outline covers width+1 by height+1 pixels, including the right and bottom edges. When all of
// it lies inside the clip, the image draws it in one call. Otherwise it is drawn as four one-pixel
// strips through FillRect, each clipped on its own. For width 10 and height 5 those are rows of 11
// pixels at y and y+5, and columns of 4 pixels at x and x+10.
void Graphics::DrawRect(int x, int y, int width, int height) {
    if (mColor.mAlpha == 0)
        return;
    const int destX = Trunc(x + mTransX);
    const int destY = Trunc(y + mTransY);
    const Rect outline(destX, destY, width + 1, height + 1);
    if (outline.Intersection(mClipRect) == outline) {
        mDestImage->DrawRect(Rect(destX, destY, width, height), mColor, mDrawMode);
        return;
    }
    FillRect(x, y, width + 1, 1);
    FillRect(x, y + height, width + 1, 1);
    FillRect(x, y + 1, 1, height - 1);
    FillRect(x + width, y + 1, 1, height - 1);
}

void Graphics::DrawRect(const Rect& rect) { DrawRect(rect.mX, rect.mY, rect.mWidth, rect.mHeight); }

// Clips the segment to mClipRect in place, treating the right and bottom edges as exclusive, and
// returns false when nothing remains. The endpoints are first ordered by x for the left and right
// cuts, then by y for the top and bottom cuts, so they may come back swapped. A cut happens only
// when the endpoints lie on opposite sides of that edge, so its divisor is never zero.
bool Graphics::ClipLine(double& x1, double& y1, double& x2, double& y2) const {
    const double left = mClipRect.mX;
    const double right = static_cast<double>(mClipRect.mX) + mClipRect.mWidth;
    const double top = mClipRect.mY;
    const double bottom = static_cast<double>(mClipRect.mY) + mClipRect.mHeight;

    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (x1 < left) {
        if (x2 < left)
            return false;
        y1 += (y2 - y1) / (x2 - x1) * (left - x1);
        x1 = left;
    }
    if (x2 >= right) {
        if (x1 >= right)
            return false;
        // Moves the end back onto right - 1, the last column inside the clip, and adjusts y along
        // the line's slope.
        y2 += (y2 - y1) / (x2 - x1) * (right - 1 - x2);
        x2 = right - 1;
    }
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (y1 < top) {
        if (y2 < top)
            return false;
        x1 += (x2 - x1) / (y2 - y1) * (top - y1);
        y1 = top;
    }
    if (y2 >= bottom) {
        if (y1 >= bottom)
            return false;
        x2 += (x2 - x1) / (y2 - y1) * (bottom - 1 - y2);
        y2 = bottom - 1;
    }
    return true;
}

void Graphics::DrawLine(int x1, int y1, int x2, int y2) {
    // After translation the coordinates stay in double, so a fractional translation still reaches
    // the line.
    double ax = x1 + static_cast<double>(mTransX);
    double ay = y1 + static_cast<double>(mTransY);
    double bx = x2 + static_cast<double>(mTransX);
    double by = y2 + static_cast<double>(mTransY);
    if (ClipLine(ax, ay, bx, by))
        mDestImage->DrawLine(ax, ay, bx, by, mColor, mDrawMode);
}

void Graphics::DrawString(const std::string& text, int x, int y) {
    // Does nothing without a font. The font draws through this context and its clip.
    if (mFont != nullptr)
        mFont->DrawString(this, x, y, text, mColor, mClipRect);
}

void Graphics::DrawImage(Image* image, int x, int y) {
    if (image == nullptr)
        return;
    // When a scale is in effect, the whole image goes through DrawImageRegion's scaling path.
    if (mScaleX != 1.0f || mScaleY != 1.0f) {
        DrawImageRegion(image, x, y, Rect(0, 0, image->mWidth, image->mHeight));
        return;
    }
    const Rect dest(Trunc(x + mTransX), Trunc(y + mTransY), image->mWidth, image->mHeight);
    const Rect visible = dest.Intersection(mClipRect);
    if (visible.mWidth < 1 || visible.mHeight < 1)
        return;
    // The source origin is how far the visible part is cut into the destination. An image placed
    // at x = -5, with the clip starting at 0, is read from source column 5.
    const Rect src(visible.mX - dest.mX, visible.mY - dest.mY, visible.mWidth, visible.mHeight);
    mDestImage->Blit(image, visible.mX, visible.mY, src, ImageColor(), mDrawMode);
}

void Graphics::DrawImageRegion(Image* image, int x, int y, const Rect& srcRect) {
    // A source region that does not lie inside the image draws nothing.
    if (image == nullptr || !SourceInside(image, srcRect))
        return;
    const int destX = Trunc(x + mTransX);
    const int destY = Trunc(y + mTransY);
    if (mScaleX == 1.0f && mScaleY == 1.0f) {
        const Rect visible = Rect(destX, destY, srcRect.mWidth, srcRect.mHeight).Intersection(mClipRect);
        if (visible.mWidth <= 0 || visible.mHeight <= 0)
            return;
        const Rect src(srcRect.mX + visible.mX - destX, srcRect.mY + visible.mY - destY, visible.mWidth,
                       visible.mHeight);
        mDestImage->Blit(image, visible.mX, visible.mY, src, ImageColor(), mDrawMode);
        return;
    }
    // Under scaling, the position is scaled about mScaleOrigX and mScaleOrigY and the size is
    // rounded up. With scale 2, origin 100 and destX 110, the image lands at 120, and a 15-pixel
    // width becomes 30. BlitStretched does the clipping.
    const Rect dest(Trunc(std::floor((destX - mScaleOrigX) * mScaleX) + mScaleOrigX),
                    Trunc(std::floor((destY - mScaleOrigY) * mScaleY) + mScaleOrigY),
                    Trunc(std::ceil(srcRect.mWidth * mScaleX)), Trunc(std::ceil(srcRect.mHeight * mScaleY)));
    mDestImage->BlitStretched(image, dest, srcRect, mClipRect, ImageColor(), mDrawMode, mFastStretch);
}

void Graphics::DrawImageMirrored(Image* image, int x, int y, const Rect& srcRect, bool mirror) {
    if (!mirror) {
        DrawImageRegion(image, x, y, srcRect);
        return;
    }
    if (image == nullptr || !SourceInside(image, srcRect))
        return;
    const int destX = Trunc(x + mTransX);
    const int destY = Trunc(y + mTransY);
    // For example, a 10-pixel source drawn at x 0 with a clip 7 pixels wide keeps a visible width
    // of 7. It reads source columns 3 to 9, which appear mirrored with column 9 at the left.
    const Rect visible = Rect(destX, destY, srcRect.mWidth, srcRect.mHeight).Intersection(mClipRect);
    // Columns cut off on the left of the destination come from the right of the source.
    const Rect src(srcRect.mX + srcRect.mWidth - visible.mWidth - (visible.mX - destX),
                   srcRect.mY + (visible.mY - destY), visible.mWidth, visible.mHeight);
    if (visible.mWidth < 1 || visible.mHeight < 1)
        return;
    mDestImage->BlitMirrored(image, visible.mX, visible.mY, src, ImageColor(), mDrawMode);
}

// The whole image is stretched to width by height; BlitStretched does the clipping.
void Graphics::DrawImageStretched(Image* image, int x, int y, int width, int height) {
    if (image == nullptr)
        return;
    mDestImage->BlitStretched(image, Rect(Trunc(x + mTransX), Trunc(y + mTransY), width, height),
                              Rect(0, 0, image->mWidth, image->mHeight), mClipRect, ImageColor(), mDrawMode,
                              mFastStretch);
}

void Graphics::DrawImageStretchedRegion(Image* image, const Rect& destRect, const Rect& srcRect) {
    if (image == nullptr)
        return;
    const Rect dest(Trunc(destRect.mX + mTransX), Trunc(destRect.mY + mTransY), destRect.mWidth, destRect.mHeight);
    mDestImage->BlitStretched(image, dest, srcRect, mClipRect, ImageColor(), mDrawMode, mFastStretch);
}

// With mirroring off, this falls back to the unmirrored stretched draw.
void Graphics::DrawImageStretchedMirrored(Image* image, const Rect& destRect, const Rect& srcRect, bool mirror) {
    if (!mirror) {
        DrawImageStretchedRegion(image, destRect, srcRect);
        return;
    }
    if (image == nullptr)
        return;
    const Rect dest(Trunc(destRect.mX + mTransX), Trunc(destRect.mY + mTransY), destRect.mWidth, destRect.mHeight);
    mDestImage->BlitStretchedMirrored(image, dest, srcRect, mClipRect, ImageColor(), mDrawMode, mFastStretch);
}

// Float positions keep sub-pixel placement; only the translation is added.
void Graphics::DrawImageF(Image* image, float x, float y) {
    if (image == nullptr)
        return;
    mDestImage->BlitF(image, x + mTransX, y + mTransY, Rect(0, 0, image->mWidth, image->mHeight), mClipRect,
                      ImageColor(), mDrawMode);
}

void Graphics::DrawImageRegionF(Image* image, float x, float y, const Rect& srcRect) {
    if (image == nullptr)
        return;
    mDestImage->BlitF(image, x + mTransX, y + mTransY, srcRect, mClipRect, ImageColor(), mDrawMode);
}

void Graphics::DrawImageRotatedAboutF(Image* image, float x, float y, double angle, float centerX, float centerY,
                                      const Rect* srcRect) {
    if (image == nullptr)
        return;
    // Without srcRect, the whole image is the source.
    const Rect src = srcRect != nullptr ? *srcRect : Rect(0, 0, image->mWidth, image->mHeight);
    mDestImage->BlitRotated(image, x + mTransX, y + mTransY, src, mClipRect, ImageColor(), mDrawMode, angle, centerX,
                            centerY);
}

// The rotation centre defaults to the middle of the source region, or of the image when srcRect is
// null.
void Graphics::DrawImageRotatedF(Image* image, float x, float y, double angle, const Rect* srcRect) {
    if (image == nullptr)
        return;
    float centerX;
    float centerY;
    if (srcRect != nullptr) {
        centerX = static_cast<float>(srcRect->mWidth) * 0.5f;
        centerY = static_cast<float>(srcRect->mHeight) * 0.5f;
    } else {
        centerX = static_cast<float>(image->mWidth) * 0.5f;
        centerY = static_cast<float>(image->mHeight) * 0.5f;
    }
    DrawImageRotatedAboutF(image, x, y, angle, centerX, centerY, srcRect);
}

// Every value is converted to float and drawn through DrawImageRotatedAboutF.
void Graphics::DrawImageRotated(Image* image, int x, int y, double angle, int centerX, int centerY,
                                const Rect* srcRect) {
    DrawImageRotatedAboutF(image, static_cast<float>(x), static_cast<float>(y), angle, static_cast<float>(centerX),
                           static_cast<float>(centerY), srcRect);
}

// The matrix and the linear-blend setting pass through unchanged; only the translation is added to
// x and y.
void Graphics::DrawImageMatrix(Image* image, const Matrix3& matrix, const Rect& srcRect, float x, float y) {
    if (image == nullptr)
        return;
    mDestImage->BlitMatrix(image, x + mTransX, y + mTransY, matrix, mClipRect, ImageColor(), mDrawMode, srcRect,
                           mLinearBlend);
}

// Draws srcRect of image through transform, positioned at x, y. Matrix-form transforms, and
// sub-pixel draws on a 3D destination, use the full matrix. Other transforms are broken down by
// their flags into a rotated, scaled or plain offset blit, each placing the centre of srcRect at
// the transformed point.
void Graphics::DrawImageTransformF(Image* image, const Transform& transform, const Rect& srcRect, float x, float y,
                                   bool subPixel) {
    if (image == nullptr)
        return;
    if (transform.mMatrixForm || (subPixel && mIs3D)) {
        Transform built = transform; // building the matrix changes the transform's cache
        DrawImageMatrix(image, built.GetMatrix(), srcRect, x, y);
        return;
    }
    const float halfW = static_cast<float>(srcRect.mWidth) * 0.5f;
    const float halfH = static_cast<float>(srcRect.mHeight) * 0.5f;
    const Transform& t = transform;
    if (t.mRotated) {
        const float centerX = halfW - t.mTransX1;
        const float centerY = halfH - t.mTransY1;
        // Adding 0.5 before Trunc rounds non-negative positions to the nearest pixel.
        const float px = x + t.mTransX2 - centerX + 0.5f;
        const float py = y + t.mTransY2 - centerY + 0.5f;
        if (subPixel)
            DrawImageRotatedAboutF(image, px, py, t.mAngle, centerX, centerY, &srcRect);
        else
            DrawImageRotated(image, Trunc(px), Trunc(py), t.mAngle, Trunc(centerX), Trunc(centerY), &srcRect);
        return;
    }
    if (t.mScaled) {
        // A pure horizontal flip needs no stretching, so it uses the mirrored region blit at the
        // unscaled size.
        if (t.mScaleX == -1.0f && t.mScaleY == 1.0f) {
            DrawImageMirrored(image, Trunc(t.mTransX2 + t.mTransX1 + x - halfW + 0.5f),
                              Trunc(t.mTransY2 + t.mTransY1 + y - halfH + 0.5f), srcRect, true);
            return;
        }
        // The half-sizes, scaled by the factors, give a destination rectangle centred on x +
        // mTransX2, y + mTransY2. A horizontal scale of exactly -1 selects the mirrored stretch.
        const float w = halfW * t.mScaleX;
        const float h = halfH * t.mScaleY;
        const Rect dest(Trunc(x + t.mTransX2 - w), Trunc(y + t.mTransY2 - h), Trunc(2.0f * w), Trunc(2.0f * h));
        DrawImageStretchedMirrored(image, dest, srcRect, t.mScaleX == -1.0f);
        return;
    }
    // Translation only: both offsets are added, and the region is centred on the result.
    const float px = t.mTransX2 + t.mTransX1 + x - halfW + 0.5f;
    const float py = t.mTransY2 + t.mTransY1 + y - halfH + 0.5f;
    if (subPixel)
        DrawImageRegionF(image, px, py, srcRect);
    else
        DrawImageRegion(image, Trunc(px), Trunc(py), srcRect);
}

// Uses the whole image as the source, with integer placement.
void Graphics::DrawImageTransform(Image* image, const Transform& transform, float x, float y) {
    if (image == nullptr)
        return;
    DrawImageTransformF(image, transform, Rect(0, 0, image->mWidth, image->mHeight), x, y, false);
}

void Graphics::DrawImageTransformRegion(Image* image, const Transform& transform, const Rect& srcRect, float x,
                                        float y) {
    DrawImageTransformF(image, transform, srcRect, x, y, false);
}

// Splits srcRect into a 3 by 3 grid whose corners are a third of each side, with the middle band
// taking the remainder; a width of 32 gives 10-pixel corners and a 12-pixel middle. Corners are
// drawn unscaled at the four destination corners. Edges and centre are tiled, not stretched.
void Graphics::DrawNineSliceBox(const Rect& srcRect, const Rect& destRect, Image* image) {
    if (image == nullptr || srcRect.mWidth <= 0 || srcRect.mHeight <= 0)
        return;
    const int sx = srcRect.mX;
    const int sy = srcRect.mY;
    const int cw = srcRect.mWidth / 3;
    const int ch = srcRect.mHeight / 3;
    const int mw = srcRect.mWidth - 2 * cw;
    const int mh = srcRect.mHeight - 2 * ch;
    const int dx = destRect.mX;
    const int dy = destRect.mY;
    const int dw = destRect.mWidth;
    const int dh = destRect.mHeight;

    DrawImageRegion(image, dx, dy, Rect(sx, sy, cw, ch));
    DrawImageRegion(image, dx + dw - cw, dy, Rect(sx + cw + mw, sy, cw, ch));
    DrawImageRegion(image, dx, dy + dh - ch, Rect(sx, sy + ch + mh, cw, ch));
    DrawImageRegion(image, dx + dw - cw, dy + dh - ch, Rect(sx + cw + mw, sy + ch + mh, cw, ch));

    // This is the number of tiles needed to cover the space between the corners, rounded up. An
    // inner width of 80 with 12-pixel tiles needs (80 + 11) / 12 = 7 tiles, and the clip cuts the
    // last one.
    const int columns = (dw - 2 * cw + mw - 1) / mw;
    const int rows = (dh - 2 * ch + mh - 1) / mh;

    // Each group draws through a copy whose clip is narrowed to its band. Overhanging tiles are
    // cut off, and this context's own clip does not change.
    Graphics edges(*this);
    edges.IntersectClip(dx + cw, dy, dw - 2 * cw, dh);
    for (int i = 0; i < columns; ++i) {
        edges.DrawImageRegion(image, dx + cw + i * mw, dy, Rect(sx + cw, sy, mw, ch));
        edges.DrawImageRegion(image, dx + cw + i * mw, dy + dh - ch, Rect(sx + cw, sy + ch + mh, mw, ch));
    }

    Graphics sides(*this);
    sides.IntersectClip(dx, dy + ch, dw, dh - 2 * ch);
    for (int j = 0; j < rows; ++j) {
        sides.DrawImageRegion(image, dx, dy + ch + j * mh, Rect(sx, sy + ch, cw, mh));
        sides.DrawImageRegion(image, dx + dw - cw, dy + ch + j * mh, Rect(sx + cw + mw, sy + ch, cw, mh));
    }

    Graphics centre(*this);
    centre.IntersectClip(dx + cw, dy + ch, dw - 2 * cw, dh - 2 * ch);
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j)
            centre.DrawImageRegion(image, dx + cw + i * mw, dy + ch + j * mh, Rect(sx + cw, sy + ch, mw, mh));
}

// Uses the whole image as the nine-slice source.
void Graphics::DrawNineSliceBoxWhole(const Rect& destRect, Image* image) {
    if (image == nullptr)
        return;
    DrawNineSliceBox(Rect(0, 0, image->mWidth, image->mHeight), destRect, image);
}

// Draws text from offset for length characters and returns its width in pixels; with draw false it
// only measures. offset is clamped into the text, and a negative or too long length runs to the
// end. With mWriteColoredString set, "^^" is a literal caret. A caret followed by six hex digits
// and one more character switches the colour, and "^oldclr" plus one character selects oldColor.
// An oldColor of -1 means the colour at entry.
int Graphics::DrawTextLine(const std::string& text, int x, int y, int width, int justification, bool draw,
                           int offset, int length, int oldColor) {
    if (mFont == nullptr)
        return 0;
    if (oldColor == -1)
        oldColor = static_cast<int>(mColor.ToInt());

    const int size = static_cast<int>(text.size());
    const int begin = std::clamp(offset, 0, size);
    int end = size;
    if (length >= 0 && length <= size - begin)
        end = begin + length;

    // Justification 0 centres within width and 1 right-aligns, both by measuring first; any other
    // value leaves the text left-aligned. With width 100 and text 60 wide, x moves by 20 when
    // centred and by 40 when right-aligned.
    if (draw && (justification == 0 || justification == 1)) {
        const int measured = DrawTextLine(text, x, y, width, justification, false, offset, length, oldColor);
        x += justification == 0 ? (width - measured) / 2 : width - measured;
    }

    std::string segment;
    int xOffset = 0;
    int i = begin;
    while (i < end) {
        const char c = text[static_cast<std::size_t>(i)];
        if (c != '^' || !mWriteColoredString) {
            segment += c;
            ++i;
            continue;
        }
        if (i + 1 < end && text[static_cast<std::size_t>(i + 1)] == '^') {
            segment += '^';
            i += 2;
            continue;
        }
        // A colour code needs eight characters. A shorter tail ends the line there and is neither
        // drawn nor measured.
        if (end - i < 8)
            break;
        uint32_t code = 0;
        if (text[static_cast<std::size_t>(i + 1)] == 'o') {
            // Any word after ^o other than oldclr gives black (0).
            code = text.compare(static_cast<std::size_t>(i + 1), 6, "oldclr") == 0 ? static_cast<uint32_t>(oldColor)
                                                                                   : 0;
        } else {
            for (int k = 1; k <= 6; ++k)
                code = (code << 4) | static_cast<uint32_t>(HexDigit(text[static_cast<std::size_t>(i + k)]));
        }
        i += 8;
        // The text before the code is drawn in the old colour. Only red, green and blue change;
        // alpha is kept, and the new colour stays in mColor after return. A measuring pass leaves
        // the colour untouched.
        if (draw) {
            mFont->DrawString(this, x + xOffset, y, segment, mColor, mClipRect);
            mColor.mRed = static_cast<int>((code >> 16) & 0xFF);
            mColor.mGreen = static_cast<int>((code >> 8) & 0xFF);
            mColor.mBlue = static_cast<int>(code & 0xFF);
        }
        xOffset += mFont->GetStringWidth(segment);
        segment.clear();
    }
    if (draw)
        mFont->DrawString(this, x + xOffset, y, segment, mColor, mClipRect);
    return xOffset + mFont->GetStringWidth(segment);
}

// Word-wraps text to rect.mWidth, drawing one line at a time from rect's top-left, and returns the
// height used: the descent plus the baseline of the last line. Kerned character widths are summed,
// and a line that overflows breaks at its last space or newline, or inside the word when there is
// none. maxChars caps how many characters are drawn. lastWidth, when given, supplies the x offset
// of the first line and receives the width of the last line drawn; widest receives the widest
// line.
int Graphics::DrawWrappedText(const Rect& rect, const std::string& text, int lineSpacing, int justification,
                              int* widest, int maxChars, int* lastWidth) {
    if (mFont == nullptr)
        return 0;
    const Color entryColor = mColor;
    int oldColor = static_cast<int>(mColor.ToInt());
    if (mColor.mAlpha == 255)
        oldColor &= 0x00FFFFFF; // never -1, which would mean "the current colour"

    const int spacing = lineSpacing == -1 ? mFont->GetLineSpacing() : lineSpacing;
    const int size = static_cast<int>(text.size());
    const int limit = maxChars < 0 ? size : std::min(maxChars, size);

    // The first baseline sits below rect.mY by the ascent less its padding.
    int yOffset = mFont->GetAscent() - mFont->GetAscentPadding();
    int xOffset = lastWidth != nullptr ? *lastWidth : 0;
    long long runningWidth = xOffset; // 64 bits: a newline sets it past any width
    int lineStart = 0;
    int lastBreak = -1;
    char previous = 0;
    char lastScanned = 0;
    int widestLine = 0;
    bool stop = false;

    auto record = [&](int lineWidth) {
        widestLine = std::max(widestLine, lineWidth);
        if (lastWidth != nullptr)
            *lastWidth = lineWidth;
    };

    int i = 0;
    while (i < size && !stop) {
        char c = text[static_cast<std::size_t>(i)];
        lastScanned = c;
        // Colour codes add no width, and a doubled caret is measured as one caret.
        if (c == '^' && mWriteColoredString && i + 1 < size) {
            if (text[static_cast<std::size_t>(i + 1)] == '^') {
                ++i; // the pair counts as one caret
            } else {
                i += 8; // a colour code has no width
                continue;
            }
        }
        if (c == ' ') {
            lastBreak = i;
        } else if (c == '\n') {
            lastBreak = i;
            runningWidth = static_cast<long long>(rect.mWidth) + 1;
        }
        runningWidth += mFont->GetKernedCharWidth(c, previous);
        previous = c;
        if (runningWidth <= rect.mWidth) {
            ++i;
            continue;
        }

        if (lastBreak >= 0) {
            const int lineEnd = std::min(lastBreak, limit);
            const int count = lineEnd - lineStart;
            const int lineY = Trunc(rect.mY + yOffset + mTransY);
            // A line is drawn only when its baseline lies between the clip's top and one spacing
            // below its bottom. Other lines are only measured, but their width still counts.
            const bool visible = static_cast<long long>(lineY) >= mClipRect.mY &&
                                 static_cast<long long>(lineY) <
                                     static_cast<long long>(mClipRect.mY) + mClipRect.mHeight + spacing;
            if (count > 0) {
                const int lineWidth = DrawTextLine(text, rect.mX + xOffset, rect.mY + yOffset, rect.mWidth,
                                                   justification, visible, lineStart, count, oldColor);
                record(xOffset + lineWidth);
            }
            // Scanning resumes after the break character. After a space break, further spaces are
            // skipped so the next line does not start with them; spaces after a newline are kept.
            i = lastBreak + 1;
            if (c != '\n')
                while (i < size && text[static_cast<std::size_t>(i)] == ' ')
                    ++i;
            lineStart = i;
        } else {
            // When not even one character fits, one is taken anyway, so each line takes at least
            // one character. The overflowing character is not consumed; it starts the next line.
            if (i == lineStart)
                ++i;
            const int lineEnd = std::min(i, limit);
            // Reaching maxChars ends all drawing.
            if (lineEnd <= lineStart) {
                stop = true;
                break;
            }
            const int lineWidth = DrawTextLine(text, rect.mX + xOffset, rect.mY + yOffset, rect.mWidth,
                                               justification, true, lineStart, lineEnd - lineStart, oldColor);
            if (lineWidth < 0) {
                stop = true;
                break;
            }
            record(xOffset + lineWidth);
            lineStart = i;
        }
        // Lines after the first start at x offset 0.
        yOffset += spacing;
        xOffset = 0;
        runningWidth = 0;
        previous = 0;
        lastBreak = -1;
    }

    // The rest after the last break is drawn as a final line. Text ending in a newline adds one
    // empty line and resets lastWidth to 0.
    if (!stop) {
        if (lineStart < size) {
            const int lineEnd = limit;
            if (lineEnd > lineStart) {
                const int lineWidth = DrawTextLine(text, rect.mX + xOffset, rect.mY + yOffset, rect.mWidth,
                                                   justification, true, lineStart, lineEnd - lineStart, oldColor);
                if (lineWidth >= 0) {
                    record(xOffset + lineWidth);
                    yOffset += spacing;
                }
            }
        } else if (lastScanned == '\n') {
            yOffset += spacing;
            if (lastWidth != nullptr)
                *lastWidth = 0;
        }
    }

    // DrawTextLine leaves colour codes applied in mColor, so the entry colour is restored.
    mColor = entryColor;
    if (widest != nullptr)
        *widest = widestLine;
    return mFont->GetDescent() + yOffset - spacing;
}

// Measures through a context on no image, so draws land on the empty image. Only the font is
// carried over, and justification -1 skips the centring pass. Returns the height and, when asked,
// the widest line.
int Graphics::MeasureWrappedText(int width, const std::string& text, int lineSpacing, int* widest) {
    Graphics measure(nullptr);
    measure.SetFont(mFont);
    return measure.DrawWrappedText(Rect(0, 0, width, 0), text, lineSpacing, -1, widest, -1, nullptr);
}

} // namespace Zesty
