/*
 * Draws text with a platform system font by one of two routes, chosen by the destination. On a
 * surface image, the text is rendered into a 32-bit copy of the affected area, converted from and
 * back to the display's pixel layout under a surface lock. On any other image, the text is
 * rendered once on white and once on black, each pixel pair is turned into ARGB with coverage
 * alpha, and the result is drawn as an image. In both routes the shadow passes run before the main
 * pass, and the simulated-bold passes repeat each pass one pixel to the right.
 */
#include "engine/graphics/SysFont.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/ZestyAppBase.h"
#include "engine/graphics/D3DInterface.h"
#include "engine/graphics/DDImage.h"
#include "engine/graphics/DDInterface.h"
#include "engine/graphics/DDSurfacePixels.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "platform/fonts/system_font.h"

namespace Zesty {

namespace {

// Truncates toward zero, mapping NaN and infinities to 0 and out-of-range values to the int
// limits, so the cast is always defined.
int TruncToInt(double value)
{
    if (!std::isfinite(value))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(value);
}

// At most 2^26 pixels per drawn string, so each buffer holds at most 256 MiB of 32-bit pixels.
constexpr long long kMaxTextPixels = 1LL << 26;

// The destination of a Graphics made without an image.
const Image* EmptyDestination()
{
    // Built once; its destination is what a Graphics made from nullptr holds, and DrawThroughImage
    // compares against it to skip drawing onto nothing.
    static const Graphics empty(nullptr);
    return empty.mDestImage;
}

} // namespace

int SysFont::PixelHeight(int pointSize, int resolution)
{
    // Rounds pointSize * resolution / 72 to the nearest integer, with halves away from zero, in 64
    // bits: 11 pt at 96 dpi gives (1056 + 36) / 72 = 15, and -11 gives -15.
    const long long product = static_cast<long long>(pointSize) * resolution;
    const long long rounded = product >= 0 ? (product + 36) / 72 : -((-product + 36) / 72);
    // The clamp stops at -2147483647, so the int minimum is never returned.
    return static_cast<int>(std::clamp<long long>(rounded, -2147483647LL, 2147483647LL));
}

// Recovers one ARGB pixel from the same pixel drawn on white and on black. Per channel, coverage a
// = bc - wc + 255, and the colour is bc * 255 / a. For example, red 200 at coverage 128 gives bc
// 100 and wc 227, so a = 128 and the red value is 199.
std::uint32_t SysFont::DerivePixel(std::uint32_t onWhite, std::uint32_t onBlack)
{
    const std::uint32_t w = onWhite & 0xFFFFFF;
    const std::uint32_t b = onBlack & 0xFFFFFF;
    // Identical results on both pages mean the text fully covers the pixel, so it is opaque in
    // that colour.
    if (w == b)
        return 0xFF000000 | w;
    // White left white and black left black is untouched background, which becomes fully
    // transparent.
    if (w == 0xFFFFFF && b == 0)
        return 0;
    int alpha = 255;
    std::uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const int wc = static_cast<int>((w >> shift) & 0xFF);
        const int bc = static_cast<int>((b >> shift) & 0xFF);
        const int a = bc - wc + 255;
        // A channel that is lighter on black than on white cannot come from greyscale
        // coverage; it keeps the value 0 rather than divide by zero or go negative.
        const int value = a > 0 ? std::min(255, bc * 255 / a) : 0;
        // The pixel's alpha is the smallest coverage of its three channels.
        alpha = std::min(alpha, std::max(a, 0));
        out |= static_cast<std::uint32_t>(value) << shift;
    }
    return (static_cast<std::uint32_t>(std::min(alpha, 255)) << 24) | out;
}

SysFont::SysFont(ZestyAppBase* app, const std::string& face, int pointSize, int charSet, bool bold, bool italic,
                 bool underline)
{
    // This form uses the given app and the screen's pixels per inch.
    CreateGdiFont(app, face, pointSize, charSet, bold, italic, underline, true);
}

SysFont::SysFont(const std::string& face, int pointSize, bool bold, bool italic, bool underline)
{
    // This form uses the global app and a fixed 96 per inch.
    CreateGdiFont(gZestyApp, face, pointSize, 0, bold, italic, underline, false);
}

// The copy clones the platform font, so the two objects never share it; a source without a font
// gives a copy without one.
SysFont::SysFont(const SysFont& other)
    : Font(other), mFont(other.mFont ? other.mFont->clone() : nullptr), mApp(other.mApp),
      mDrawShadow(other.mDrawShadow), mSimulateBold(other.mSimulateBold)
{
}

SysFont::~SysFont() = default;

Font* SysFont::Clone() { return new SysFont(*this); }

void SysFont::CreateGdiFont(ZestyAppBase* app, const std::string& face, int pointSize, int /*charSet*/, bool bold,
                            bool italic, bool underline, bool useScreenResolution)
{
    mApp = app;
    const int resolution = useScreenResolution ? platform::screen_pixels_per_inch() : 96;
    const int pixelHeight = PixelHeight(pointSize, resolution);
    mFont = platform::SystemFont::create(face, pixelHeight, bold, italic, underline);
    // Font creation can fail; a null mFont leaves ascent and height at 0, and drawing and
    // measuring then do nothing or return 0.
    mAscent = mFont ? mFont->ascent() : 0;
    mHeight = mFont ? mFont->height() : 0;
    mAscentPadding = 0;
    mLineSpacingOffset = 0;
    mDrawShadow = false;
    mSimulateBold = false;
}

int SysFont::GetStringWidth(const std::string& text)
{
    return mFont ? mFont->text_width(text) : 0;
}

void SysFont::DrawString(Graphics* graphics, int x, int y, const std::string& text, const Color& color,
                         const Rect& clip)
{
    if (graphics == nullptr || !mFont)
        return;
    // Surface-backed images are drawn into directly; every other destination goes through a
    // temporary image.
    if (auto* surfaceImage = dynamic_cast<DDImage*>(graphics->mDestImage))
        DrawOnSurface(graphics, surfaceImage, x, y, text, color, clip);
    else
        DrawThroughImage(graphics, x, y, text, color);
}

void SysFont::DrawOnSurface(Graphics* graphics, DDImage* image, int x, int y, const std::string& text,
                            const Color& color, const Rect& clip)
{
    if (!image->ObtainSurface())
        return;
    // The text goes into the locked surface; a lock the image holds already is used as
    // it stands, since the surface is the same either way.
    const bool screen3D = image->IsScreen3D();
    // lockedBefore matters only on the 2D path; the 3D path always takes and releases its own
    // platform lock.
    const bool lockedBefore = !screen3D && image->mLockCount > 0;
    DDLockDesc ld = image->mLockDesc;
    if (screen3D) {
        // The renderer's pending drawing goes onto the surface first. A failure recorded
        // in this frame stays recorded, so the present still falls back to 2D.
        if (D3DInterface* renderer = image->mDisplay->GetD3D()) {
            // Flush can overwrite LastErrorText, so the text from before the flush is put back
            // afterwards.
            const std::string pendingError = D3DInterface::LastErrorText;
            renderer->Flush();
            D3DInterface::LastErrorText = pendingError;
        }
        platform::SurfaceLock lock;
        if (image->mSurface->lock(lock) != platform::SurfaceResult::Ok)
            return;
        // The lock descriptor is rebuilt from the platform lock, since the image's own descriptor
        // does not describe this lock.
        ld = DDLockDesc{lock.pixels, lock.pitch, lock.width, lock.height, lock.format.bits,
                        lock.format.red_mask, lock.format.green_mask, lock.format.blue_mask};
    } else {
        if (!lockedBefore && !image->OpenSurfaceLock())
            return;
        ld = image->mLockDesc;
    }
    // Every exit after a successful lock goes through this lambda, which releases only what this
    // call took.
    auto unlock = [&] {
        if (screen3D)
            image->mSurface->unlock();
        else if (!lockedBefore)
            image->CloseSurfaceLock();
    };
    // Only 16- and 32-bit surfaces with pixels are drawn on; anything else just releases the lock.
    if (ld.mBits == nullptr || (ld.mBitCount != 16 && ld.mBitCount != 32)) {
        unlock();
        return;
    }
    // The surface is in the display's layout, as for every surface loop of the image.
    const NativeDisplay& layout = *image->mDisplay;

    // y is the baseline, so the glyph box starts mAscent - 1 above it; the translation is added in
    // double and truncated.
    const int top = y - mAscent + 1;
    const int baseX = TruncToInt(x + static_cast<double>(graphics->mTransX));
    const int baseY = TruncToInt(top + static_cast<double>(graphics->mTransY));
    const int textWidth = mFont->text_width(text);
    // The area any pass can touch: the text box, the shadow and bold passes one or two
    // pixels further, inside the clip and the surface.
    const Rect box(baseX, baseY, textWidth + 3, mHeight + 2);
    // An all-zero clip means no clipping beyond the surface itself.
    const Rect bounds(0, 0, ld.mWidth, ld.mHeight);
    // The box is cut to the clip, or to the surface when the clip is all zero, and then to the
    // surface again, so no row or column outside it is read or written.
    const Rect area = box.Intersection(clip == Rect() ? bounds : clip).Intersection(bounds);
    if (area.mWidth > 0 && area.mHeight > 0) {
        // Work on a 32-bit copy of the area so that 16-bit surfaces take the same path.
        std::vector<std::uint32_t> work(static_cast<std::size_t>(area.mWidth) * area.mHeight);
        for (int row = 0; row < area.mHeight; ++row) {
            const std::uint8_t* src = ld.mBits + static_cast<std::ptrdiff_t>(area.mY + row) * ld.mPitch;
            for (int col = 0; col < area.mWidth; ++col) {
                std::uint32_t pixel;
                if (ld.mBitCount == 16)
                    pixel = reinterpret_cast<const std::uint16_t*>(src)[area.mX + col];
                else
                    pixel = reinterpret_cast<const std::uint32_t*>(src)[area.mX + col];
                // Each surface pixel is widened to ARGB in the display's layout so that every pass
                // works on 32-bit pixels.
                work[static_cast<std::size_t>(row) * area.mWidth + col] = ddpixels::UnpackNative(pixel, layout);
            }
        }
        const platform::FontRect all{0, 0, area.mWidth, area.mHeight};
        // Pass positions are converted to coordinates within the work area; the font clip covers
        // the whole area because it is already clipped.
        auto pass = [&](int px, int py, std::uint32_t rgb) {
            mFont->draw_text(work.data(), area.mWidth, area.mHeight, area.mWidth * 4, px - area.mX, py - area.mY,
                             text, rgb, all);
        };
        // The black shadow passes go first so that the coloured text is drawn over them.
        if (mDrawShadow) {
            pass(TruncToInt(x + static_cast<double>(graphics->mTransX) + 1.0),
                 TruncToInt(top + static_cast<double>(graphics->mTransY) + 1.0), 0);
            if (mSimulateBold)
                pass(TruncToInt(x + static_cast<double>(graphics->mTransX) + 2.0),
                     TruncToInt(top + static_cast<double>(graphics->mTransY) + 1.0), 0);
        }
        // Only the colour's RGB goes to the font; its alpha is not used on this route.
        const std::uint32_t rgb = (static_cast<std::uint32_t>(color.mRed & 0xFF) << 16) |
                                  (static_cast<std::uint32_t>(color.mGreen & 0xFF) << 8) |
                                  static_cast<std::uint32_t>(color.mBlue & 0xFF);
        pass(baseX, baseY, rgb);
        if (mSimulateBold)
            pass(baseX + 1, baseY, rgb);
        // The work area is packed back into the surface format and written over the same rows and
        // columns it was read from.
        for (int row = 0; row < area.mHeight; ++row) {
            std::uint8_t* dst = ld.mBits + static_cast<std::ptrdiff_t>(area.mY + row) * ld.mPitch;
            for (int col = 0; col < area.mWidth; ++col) {
                const std::uint32_t pixel =
                    ddpixels::PackNative(work[static_cast<std::size_t>(row) * area.mWidth + col], layout);
                if (ld.mBitCount == 16)
                    reinterpret_cast<std::uint16_t*>(dst)[area.mX + col] = static_cast<std::uint16_t>(pixel);
                else
                    reinterpret_cast<std::uint32_t*>(dst)[area.mX + col] = pixel;
            }
        }
    }
    unlock();
    // The surface now holds the only up-to-date picture.
    image->DropMemoryData();
}

void SysFont::DrawThroughImage(Graphics* graphics, int x, int y, const std::string& text, const Color& color)
{
    // A Graphics without an image has nothing to draw on.
    if (graphics->mDestImage == EmptyDestination())
        return;
    const int w = mFont->text_width(text);
    const int h = mHeight;
    // Two pages of the text's size are made; a text too large for any image is not drawn.
    if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > kMaxTextPixels)
        return;
    const std::size_t count = static_cast<std::size_t>(w) * h;
    // Opaque white and opaque black backgrounds, on which identical passes are drawn, so the two
    // pages differ only where glyph coverage lets the background show through.
    std::vector<std::uint32_t> white(count, 0xFFFFFFFF);
    std::vector<std::uint32_t> black(count, 0xFF000000);
    const platform::FontRect all{0, 0, w, h};
    const std::uint32_t rgb = (static_cast<std::uint32_t>(color.mRed & 0xFF) << 16) |
                              (static_cast<std::uint32_t>(color.mGreen & 0xFF) << 8) |
                              static_cast<std::uint32_t>(color.mBlue & 0xFF);
    for (std::vector<std::uint32_t>* page : {&white, &black}) {
        if (mDrawShadow) {
            // The shadow is offset by (1, 1), or (2, 1) for bold, and both offsets fall inside the
            // w by h page, so its rightmost or bottom pixels can be cut off.
            mFont->draw_text(page->data(), w, h, w * 4, 1, 1, text, 0, all);
            if (mSimulateBold)
                mFont->draw_text(page->data(), w, h, w * 4, 2, 1, text, 0, all);
        }
        mFont->draw_text(page->data(), w, h, w * 4, 0, 0, text, rgb, all);
        if (mSimulateBold)
            mFont->draw_text(page->data(), w, h, w * 4, 1, 0, text, rgb, all);
    }
    std::vector<std::uint32_t> pixels(count);
    for (std::size_t i = 0; i < count; ++i)
        pixels[i] = DerivePixel(white[i], black[i]);
    // The derived pixels become a temporary image whose top is mAscent above y, drawn through the
    // Graphics with its translation and blending.
    MemoryImage image;
    image.SetPixels(pixels.data(), w, h, false);
    image.ForceAlphaFlags(true, true);
    graphics->DrawImage(&image, x, y - mAscent);
}

} // namespace Zesty
