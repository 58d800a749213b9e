// Surface images: making, locking, adopting and releasing the surface, keeping it in
// step with the memory copies, and the choice of back end for every drawing call.
#include "engine/graphics/DDImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/graphics/D3DInterface.h"
#include "engine/graphics/DDSurfacePixels.h"

namespace Zesty {

using namespace ddpixels;

namespace {

// White is the colour that leaves a source untouched, so only untinted normal blits may take the
// plain surface-to-surface copy.
bool IsUntinted(const Color& c) { return c == Color::White; }

} // namespace

DDImage::DDImage(DDInterface* display) : MemoryImage(display->GetHost()), mDisplay(display) {}

// Destruction goes through ReleaseSurface, so a surface that is still locked is unlocked before it
// is dropped.
DDImage::~DDImage() { ReleaseSurface(); }

bool DDImage::IsScreen3D() const {
    // True only when the display draws through the renderer and this image's surface is the
    // display's draw surface. Every drawing call then hands its work to the renderer instead of
    // touching pixels.
    return mDisplay->Is3D() && mSurface != nullptr && mSurface == mDisplay->GetDrawSurface();
}

bool DDImage::IsCursorAreaImage() const {
    // These are the display's two cursor-area images. Blit lets them keep the surface path even on
    // a 3D display.
    return this == mDisplay->mOldAreaImage.get() || this == mDisplay->mNewAreaImage.get();
}

bool DDImage::NeedsMemoryDrawing(bool anyTransparency) const {
    // Memory drawing is needed in four cases: drawing is forced into the bits; the picture has
    // partial alpha; the display is 3D; or transparent pixels could not be kept by the surface's
    // single colour key. For the last case, anyTransparency counts any transparency at all, and
    // otherwise only a missing first-pixel key counts.
    return mDrawToBits || mHasTranslucent || (mHasTransparent && (anyTransparency || !mFirstPixelKey)) ||
           mDisplay->Is3D();
}

// ---------------------------------------------------------------------------------------
// The surface and its lock.

void DDImage::ReleaseSurface() {
    // Only an open lock is undone. The count and lock description are cleared even without a
    // surface, so a later OpenSurfaceLock starts a fresh lock.
    if (mSurface && mLockCount > 0) mSurface->unlock();
    mLockCount = 0;
    mLockDesc = DDLockDesc{};
    mSurface.reset();
}

bool DDImage::OpenSurfaceLock() {
    // The 3D draw surface belongs to the renderer and is never locked here.
    if (IsScreen3D()) return false;
    // Locks nest by count. Only the first call opens the surface and fills mLockDesc, later calls
    // only count, and CloseSurfaceLock unlocks when the count falls back to zero.
    if (mLockCount == 0) {
        mLockDesc = DDLockDesc{};
        // BuildSurface sets mSurface before it opens its own lock, so this call does not recurse.
        // A failed build or lock leaves the count unchanged.
        if (!mSurface && !BuildSurface()) return false;
        if (!mSurface) return false;
        platform::SurfaceLock lock;
        if (mSurface->lock(lock) != platform::SurfaceResult::Ok) return false;
        mLockDesc.mBits = lock.pixels;
        mLockDesc.mPitch = lock.pitch;
        mLockDesc.mWidth = lock.width;
        mLockDesc.mHeight = lock.height;
        mLockDesc.mBitCount = lock.format.bits;
        mLockDesc.mRedMask = lock.format.red_mask;
        mLockDesc.mGreenMask = lock.format.green_mask;
        mLockDesc.mBlueMask = lock.format.blue_mask;
    }
    ++mLockCount;
    return true;
}

bool DDImage::CloseSurfaceLock() {
    if (IsScreen3D()) return false;
    if (mLockCount <= 0) return false;
    // Each open is matched by one close. An extra close returns false and leaves the count at
    // zero.
    if (--mLockCount == 0 && mSurface) mSurface->unlock();
    return true;
}

void DDImage::AdoptSurface(const DDSurface& surface) {
    // Any earlier surface and lock are dropped first. The adopted flag then keeps FreePixels,
    // FreeNativeData and FreeCaches from letting this surface go.
    ReleaseSurface();
    mSurfaceAdopted = true;
    mSurface = surface;
    if (mSurface) {
        // The image takes its size from the surface, so pixels read back later match it.
        mWidth = mSurface->width();
        mHeight = mSurface->height();
    }
    mNoLock = false;
}

// Writes the memory pixels into the locked surface in the display's format. With
// transparency the transparent pixels get a colour key that no visible pixel uses.
bool DDImage::WritePixelsToSurface(const uint32_t* pixels, bool keyed) {
    if (pixels == nullptr || mLockDesc.mBits == nullptr) return false;
    const NativeDisplay& nd = *mDisplay;
    // Rows and columns beyond the smaller of the image and lock sizes are not written, while the
    // source stride stays mWidth.
    const int w = std::min(mWidth, mLockDesc.mWidth);
    const int h = std::min(mHeight, mLockDesc.mHeight);
    const bool is16 = mLockDesc.mBitCount == 16;
    const std::size_t n = GetPixelCount();

    uint32_t key = 0;
    if (keyed) {
        bool found = false;
        // The first pixel below full alpha gives the candidate key, packed as the display stores
        // it.
        for (std::size_t i = 0; i < n && !found; ++i)
            if ((pixels[i] >> 24) < 255) {
                key = PackNative(pixels[i], nd);
                found = true;
            }
        bool clash = false;
        for (std::size_t i = 0; i < n && !clash; ++i)
            if ((pixels[i] >> 24) == 255 && PackNative(pixels[i], nd) == key) clash = true;
        if (clash) {
            // Any value no visible pixel uses keeps the picture as it is.
            const std::size_t range = is16 ? (std::size_t{1} << 16) : (std::size_t{1} << 24);
            std::vector<bool> used(range, false);
            for (std::size_t i = 0; i < n; ++i)
                if ((pixels[i] >> 24) > 0) used[PackNative(pixels[i], nd) & (range - 1)] = true;
            for (std::size_t v = 0; v < range; ++v)
                if (!used[v]) {
                    key = static_cast<uint32_t>(v);
                    break;
                }
        }
    }
    for (int y = 0; y < h; ++y) {
        const uint32_t* from = pixels + static_cast<std::size_t>(y) * mWidth;
        // Without keying every pixel is packed. With keying, every pixel below full alpha,
        // half-transparent ones included, is written as the key value.
        if (is16) {
            uint16_t* row = Row16(mLockDesc, y);
            for (int x = 0; x < w; ++x)
                row[x] = static_cast<uint16_t>((!keyed || (from[x] >> 24) == 255) ? PackNative(from[x], nd) : key);
        } else {
            uint32_t* row = Row32(mLockDesc, y);
            for (int x = 0; x < w; ++x) row[x] = (!keyed || (from[x] >> 24) == 255) ? PackNative(from[x], nd) : key;
        }
    }
    // The key is set or cleared on every write, so a rewrite without transparency leaves no old
    // key behind.
    if (keyed)
        mSurface->set_color_key(key);
    else
        mSurface->clear_color_key();
    return true;
}

bool DDImage::BuildSurface() {
    if (mSurface) return true;
    // The alpha flags decide whether a surface may exist at all, so they are refreshed before the
    // test.
    UpdateAlphaFlags();
    // A single colour key cannot show partial alpha, so such images stay in memory only.
    if (mHasTranslucent) return false;
    if (GetPixelCount() == 0) return false;
    // This is set before the surface is made, so Restore and FreePixels treat the image as
    // surface-backed from now on.
    mSurfaceBacked = true;
    // A palettised image gets its ARGB pixels made before the display lock is taken, because
    // WritePixelsToSurface needs them.
    if (mPalette) GetPixels();

    // The display's lock is held for the whole of making and filling the surface.
    platform::LockGuard guard(mDisplay->GetLock());
    DDSurfaceDesc desc;
    desc.mWidth = mWidth;
    desc.mHeight = mHeight;
    desc.mVideoMemory = mVideoMemory;
    DDSurface surface;
    if (mDisplay->MakeSurface(desc, surface) != DD_OK || !surface) return false;
    mSurface = surface;
    if (!OpenSurfaceLock()) {
        // Never leave a surface behind that holds no picture.
        ReleaseSurface();
        return false;
    }
    // Transparent images are written keyed, so their transparent pixels drop out when the surface
    // is blitted with its key.
    const bool ok = WritePixelsToSurface(GetPixels(), mHasTransparent);
    CloseSurfaceLock();
    if (!ok) {
        ReleaseSurface();
        return false;
    }
    return true;
}

void DDImage::DiscardSurface() {
    if (!mSurface) return;
    // The surface is read back into memory first unless a palette, pixels or texture data still
    // hold the picture. GetPixels reads from the surface here because mSurface is still set.
    if (!mPalette && !mPixels && mTextureData == nullptr) GetPixels();
    ReleaseSurface();
}

DDSurface DDImage::ObtainSurface() {
    // A failed build leaves the result empty, and callers test for that.
    if (!mSurface) BuildSurface();
    return mSurface;
}

void DDImage::DropMemoryData() {
    // After drawing onto the surface the memory copies show the old picture, so all of them go and
    // the surface becomes the only copy. Without a surface nothing is dropped.
    if (!mSurface) return;
    mPixels.reset();
    mNativeData.reset();
    mAlphaRuns.reset();
    mColorRuns.reset();
    mPalette.reset();
    mIndices.reset();
}

void DDImage::UseVideoMemory(bool videoMemory) {
    if (videoMemory == mVideoMemory) return;
    mVideoMemory = videoMemory;
    // The picture is read back before the surface is discarded, so the next BuildSurface remakes
    // it from these pixels in the other kind of memory.
    GetPixels();
    DiscardSurface();
}

bool DDImage::EnsureKeyedSurface() {
    if (!BuildSurface()) return false;
    // The result is mNoLock, not the build's success: a built surface with mNoLock clear gives
    // false.
    return mNoLock;
}

// ---------------------------------------------------------------------------------------
// Memory copies.

uint32_t* DDImage::GetPremultipliedNativeData(const NativeDisplay* display) {
    // Only a native copy made by this call may replace the pixels.
    const bool made = mNativeData == nullptr;
    uint32_t* native = MemoryImage::GetPremultipliedNativeData(display);
    // The ARGB pixels give way to the native copy only under these conditions: a file-loaded,
    // unpalettised, unlocked image on a 2D display with 8 bits per channel, converted for this
    // display. mKeepPixels stops this once the pixels have been needed again.
    if (made && native != nullptr && mPixels && !mPalette && !mKeepPixels && !mFilePath.empty() &&
        mLockCount == 0 && mDisplay != nullptr && !mDisplay->Is3D() && mDisplay->mRedBits == 8 &&
        mDisplay->mGreenBits == 8 && mDisplay->mBlueBits == 8 && (display == nullptr || display == mDisplay)) {
        mPixels.reset();
        mPixelsInNative = true;
    }
    return native;
}

uint32_t* DDImage::GetPixels() {
    if (mPixels) return mPixels.get();
    // The pixels are needed after being dropped for the native copy. Setting mKeepPixels stops
    // GetPremultipliedNativeData from dropping them a second time.
    if (mPixelsInNative) {
        mPixelsInNative = false;
        mKeepPixels = true;
    }
    // Without a surface, the memory image makes or returns its own pixels.
    if (!mSurface) return MemoryImage::GetPixels();
    // An image that may not be locked gives no pixels back from its surface.
    if (mNoLock || !OpenSurfaceLock()) return nullptr;
    const std::size_t n = GetPixelCount();
    if (n == 0) {
        CloseSurfaceLock();
        return nullptr;
    }
    // The extra word at the end holds a guard word. The zero fill leaves every pixel outside the
    // lock, or of a bit depth other than 16 or 32, as transparent black. For example, a 100 x 50
    // image locked as 96 x 50 gets zeros in columns 96 to 99.
    auto pixels = std::make_unique<uint32_t[]>(n + 1);
    std::fill_n(pixels.get(), n, 0u);
    pixels[n] = kGuardWord;
    const NativeDisplay& nd = *mDisplay;
    const int w = std::min(mWidth, mLockDesc.mWidth);
    const int h = std::min(mHeight, mLockDesc.mHeight);
    for (int y = 0; y < h; ++y) {
        uint32_t* to = pixels.get() + static_cast<std::size_t>(y) * mWidth;
        if (mLockDesc.mBitCount == 16) {
            const uint16_t* row = Row16(mLockDesc, y);
            for (int x = 0; x < w; ++x) to[x] = UnpackNative(row[x], nd);
        } else if (mLockDesc.mBitCount == 32) {
            const uint32_t* row = Row32(mLockDesc, y);
            for (int x = 0; x < w; ++x) to[x] = UnpackNative(row[x], nd);
        }
    }
    CloseSurfaceLock();
    mPixels = std::move(pixels);
    return mPixels.get();
}

bool DDImage::Palettize() {
    if (!MemoryImage::Palettize()) return false;
    if (mSurface) {
        // This uses the same read-back rule as DiscardSurface. The surface then goes, since it
        // holds the picture from before palettising.
        if (!mPalette && !mPixels && mTextureData == nullptr) GetPixels();
        ReleaseSurface();
    }
    return true;
}

void DDImage::OnPixelsChanged() {
    // The native copy about to go may be the picture's only one.
    if (mPixelsInNative && !mPixels && mNativeData) GetPixels();
    MemoryImage::OnPixelsChanged();
    if (!mSurface) return;
    // The memory pixels are the newer copy. A surface the display handed in (the screen,
    // the cursor areas) stays the image's surface and takes the new picture.
    if (mSurfaceAdopted && mPixels && mWidth == mSurface->width() && mHeight == mSurface->height() && !mNoLock) {
        if (OpenSurfaceLock()) {
            WritePixelsToSurface(mPixels.get(), false);
            CloseSurfaceLock();
        }
        return;
    }
    // Any other surface is dropped, and BuildSurface makes a new one from memory when it is next
    // needed.
    ReleaseSurface();
}

void DDImage::UpdateAlphaFlags() {
    // With a surface the memory pixels may be gone, so the flags found when the surface was made
    // are kept.
    if (mSurface) return;
    MemoryImage::UpdateAlphaFlags();
}

void DDImage::FreePixels() {
    // An adopted surface belongs to the display, so its picture is never freed here.
    if (mSurfaceAdopted) return;
    // The flag is remembered so Restore frees the pixels again.
    mPurgePixels = true;
    UpdateAlphaFlags();
    // On a 3D host the picture is read back from any surface into memory, the surface is
    // discarded, and the memory image frees its pixels its own way.
    if (mHost->IsDisplay3D()) {
        if (mSurface) {
            GetPixels();
            DiscardSurface();
        }
        MemoryImage::FreePixels();
        return;
    }
    // A surface-backed 2D image whose surface exists or can be made keeps only the surface.
    if (mSurfaceBacked && BuildSurface()) {
        // The surface is the only copy now. A palette's converted copy has one entry per
        // palette colour, so it goes with the palette.
        if (mPalette) {
            mNativeData.reset();
            mAlphaRuns.reset();
            mColorRuns.reset();
        }
        mPixels.reset();
        mIndices.reset();
        mPalette.reset();
        return;
    }
    // Images that cannot hold a surface, such as translucent ones, fall back to the memory image's
    // freeing.
    MemoryImage::FreePixels();
}

void DDImage::FreeNativeData() {
    if (mSurfaceAdopted) return;
    if (!mPixels && !mIndices) {
        // Back to its pixels for a new display; that is no second use of them.
        const bool fromNative = mPixelsInNative;
        GetPixels();
        if (fromNative) mKeepPixels = false;
    }
    mNativeData.reset();
    mColorRuns.reset();
    // The surface was made in the old display's format too, so it goes with the native copy.
    DiscardSurface();
}

void DDImage::FreeCaches() {
    if (mSurfaceAdopted) return;
    // The software caches and textures go first. The surface goes last, read back only when no
    // other copy holds the picture.
    FreeSoftwareCaches();
    FreeTextures();
    DiscardSurface();
}

void DDImage::Restore() {
    // Earlier choices are replayed in order: the palette first, then freeing the pixels, then the
    // surface for surface-backed images.
    if (mPalettised) Palettize();
    if (mPurgePixels) FreePixels();
    if (mSurfaceBacked) BuildSurface();
}

void DDImage::Create(int width, int height) {
    mPixelsInNative = false; // a new picture: the native copy of the old one is no copy of it
    mNativeData.reset();
    mPixels.reset();
    mPalette.reset();
    mIndices.reset();
    // Negative sizes become 0. OnPixelsChanged then releases any surface, since the memory pixels
    // were reset just above.
    mWidth = std::max(width, 0);
    mHeight = std::max(height, 0);
    OnPixelsChanged();
}

// ---------------------------------------------------------------------------------------
// Choice of back end.

bool DDImage::FillPolygon3D(const Point* vertices, int count, const Rect* clip, const Color& color, DrawMode mode,
                            int tx, int ty, bool) {
    // Only the renderer fills polygons; elsewhere the caller rasterises them itself.
    if (!IsScreen3D()) return false;
    Renderer().FillPolygon(vertices, count, clip, color, mode, tx, ty);
    return true;
}

D3DInterface& DDImage::Renderer() const { return *mDisplay->GetD3D(); }

void DDImage::FillRect(const Rect& rect, const Color& color, DrawMode mode) {
    if (IsScreen3D()) {
        Renderer().FillRect(rect, color, mode);
        return;
    }
    // These flags feed NeedsMemoryDrawing just below.
    UpdateAlphaFlags();
    if (NeedsMemoryDrawing(false)) {
        MemoryImage::FillRect(rect, color, mode);
        return;
    }
    // Only normal and additive fills have surface forms. After the surface path the memory copies
    // are stale, so they are dropped.
    if (mode == DRAWMODE_NORMAL)
        FillRectNormal(rect, color);
    else if (mode == DRAWMODE_ADDITIVE)
        FillRectAdditive(rect, color);
    DropMemoryData();
}

namespace {

// Horizontal and vertical lines become one-pixel-wide fills; false for any other line.
bool StraightLineRect(double x1, double y1, double x2, double y2, Rect& out) {
    // Coordinates are truncated toward zero. For example, a line from (7, 4) to (3, 4) gives lo 3
    // and hi 7, so Rect(3, 4, 5, 1); the height y2 - y1 + 1 is 1 because both ends share y.
    if (y1 == y2) {
        const int lo = static_cast<int>(std::min(x1, x2));
        const int hi = static_cast<int>(std::max(x1, x2));
        out = Rect(lo, static_cast<int>(y1), hi - lo + 1, static_cast<int>(y2 - y1 + 1.0));
        return true;
    }
    // Vertical lines work the same way with the axes swapped, giving a width of 1.
    if (x1 == x2) {
        const int lo = static_cast<int>(std::min(y1, y2));
        const int hi = static_cast<int>(std::max(y1, y2));
        out = Rect(static_cast<int>(x1), lo, static_cast<int>(x2 - x1 + 1.0), hi - lo + 1);
        return true;
    }
    return false;
}

bool CoordinatesUsable(double x1, double y1, double x2, double y2) {
    // Coordinates that are not finite, or have a magnitude of 1e9 or more, are refused, which
    // keeps the int casts in StraightLineRect in range.
    const double limit = 1e9;
    return Finite(x1, y1, x2, y2) && std::fabs(x1) < limit && std::fabs(y1) < limit && std::fabs(x2) < limit &&
           std::fabs(y2) < limit;
}

} // namespace

void DDImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color, DrawMode mode) {
    DrawAnyLine(x1, y1, x2, y2, color, mode, false);
}

void DDImage::DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, DrawMode mode) {
    DrawAnyLine(x1, y1, x2, y2, color, mode, true);
}

void DDImage::DrawAnyLine(double x1, double y1, double x2, double y2, const Color& color, DrawMode mode,
                          bool antiAliased) {
    // Unusable lines are dropped before any back end sees them.
    if (!CoordinatesUsable(x1, y1, x2, y2)) return;
    if (IsScreen3D()) {
        Renderer().DrawLine(x1, y1, x2, y2, color, mode);
        return;
    }
    // A line can cross transparent pixels anywhere, so any transparency at all forces memory
    // drawing.
    if (NeedsMemoryDrawing(true)) {
        if (antiAliased)
            MemoryImage::DrawLineAA(x1, y1, x2, y2, color, mode);
        else
            MemoryImage::DrawLine(x1, y1, x2, y2, color, mode);
        return;
    }
    Rect r;
    // Horizontal and vertical lines go through FillRect, which makes its own choice of back end.
    if (StraightLineRect(x1, y1, x2, y2, r)) {
        FillRect(r, color, mode);
        return;
    }
    UpdateAlphaFlags();
    if (mode == DRAWMODE_NORMAL) {
        if (antiAliased)
            DrawLineAANormal(x1, y1, x2, y2, color);
        else
            DrawLineNormal(x1, y1, x2, y2, color);
    } else if (mode == DRAWMODE_ADDITIVE) {
        if (antiAliased)
            DrawLineAAAdditive(x1, y1, x2, y2, color);
        else
            DrawLineAdditive(x1, y1, x2, y2, color);
    }
    DropMemoryData();
}

void DDImage::FillSpansWithCoverage(const Span* spans, int count, const Color& color, DrawMode mode,
                                    const uint8_t* coverage, int coverageX, int coverageY, int coveragePitch,
                                    int coverageHeight) {
    if (count <= 0 || spans == nullptr) return;
    if (IsScreen3D()) {
        // Drawn in memory and blitted, as the renderer takes only images. The spans are
        // moved on a copy: the caller's array stays as it was.
        int minY = spans[0].y, maxY = spans[0].y, minX = spans[0].x, maxX = spans[0].x + spans[0].width - 1;
        for (int i = 1; i < count; ++i) {
            minY = std::min(minY, spans[i].y);
            maxY = std::max(maxY, spans[i].y);
            minX = std::min(minX, spans[i].x);
            maxX = std::max(maxX, spans[i].x + spans[i].width - 1);
        }
        std::vector<Span> moved(spans, spans + count);
        for (Span& s : moved) {
            s.x -= minX;
            s.y -= minY;
        }
        MemoryImage temp(mHost);
        temp.Create(maxX - minX + 1, maxY - minY + 1);
        // Both alpha flags are set on the blank image before it is filled, as the spans leave
        // parts of it uncovered or partly covered.
        temp.ForceAlphaFlags(true, true);
        temp.OnPixelsChanged();
        // The coverage origin moves by the same offset as the spans, so each span still meets its
        // own coverage values.
        temp.MemoryImage::FillSpansWithCoverage(moved.data(), count, color, mode, coverage, coverageX - minX,
                                                coverageY - minY, coveragePitch, coverageHeight);
        Blit(&temp, minX, minY, Rect(0, 0, temp.mWidth, temp.mHeight), Color::White, mode);
        return;
    }
    // Off the renderer the spans always go to the surface routine, whatever NeedsMemoryDrawing
    // would say.
    CoverageSurface(spans, count, color, coverage, coverageX, coverageY, coveragePitch, coverageHeight);
}

bool DDImage::BlitSurfaceCopy(DDImage* src, const Rect& destRect, const Rect& srcRect) {
    DDSurface from = src->ObtainSurface();
    DDSurface to = ObtainSurface();
    if (!from || !to) return false;
    // The surface blit needs the destination unlocked. An open lock is closed around the blit and
    // reopened after it, while the count stays as it was.
    const bool wasLocked = mLockCount > 0;
    if (wasLocked) to->unlock();
    // The source's transparency decides whether its colour key is used.
    DDBlt(*to, destRect, *from, srcRect, src->mHasTransparent);
    if (wasLocked) {
        platform::SurfaceLock lock;
        if (to->lock(lock) != platform::SurfaceResult::Ok) {
            // If relocking fails the image is left with no lock at all, so later close calls see a
            // count of zero.
            mLockCount = 0;
            mLockDesc = DDLockDesc{};
            return false;
        }
        // A new lock may give different bits and pitch, so these are refreshed, while the size and
        // masks stay.
        mLockDesc.mBits = lock.pixels;
        mLockDesc.mPitch = lock.pitch;
    }
    return true;
}

void DDImage::Blit(Image* source, int x, int y, const Rect& srcRect, const Color& color, DrawMode mode) {
    if (source == nullptr) return;
    // The source is marked drawn even when nothing is drawn.
    source->mDrawn = true;
    auto* src = dynamic_cast<MemoryImage*>(source);
    if (src != nullptr) src->UpdateAlphaFlags();
    UpdateAlphaFlags();
    if (IsScreen3D()) {
        auto* dd = dynamic_cast<DDImage*>(source);
        // On the renderer, a normal untinted blit from a surface image without partial alpha is a
        // surface copy. Anything else is drawn by the renderer from the memory image.
        if (dd != nullptr && dd->mSurface && mode == DRAWMODE_NORMAL && IsUntinted(color) && !dd->mHasTranslucent)
            BlitSurfaceCopy(dd, Rect(x, y, srcRect.mWidth, srcRect.mHeight), srcRect);
        else if (src != nullptr)
            Renderer().Blit(src, static_cast<float>(x), static_cast<float>(y), srcRect, color, mode, false);
        return;
    }
    // This matches NeedsMemoryDrawing(false), except that on a 3D display the cursor-area images
    // keep the surface path.
    const bool memory = mDrawToBits || mHasTranslucent || (mHasTransparent && !mFirstPixelKey) ||
                        (mDisplay->Is3D() && !IsCursorAreaImage());
    if (memory) {
        if (mode == DRAWMODE_NORMAL || mode == DRAWMODE_ADDITIVE) MemoryImage::Blit(source, x, y, srcRect, color, mode);
        return;
    }
    // The surface path adds a multiply form that the memory path here does not take.
    if (mode == DRAWMODE_NORMAL)
        BlitNormal(source, x, y, srcRect, color);
    else if (mode == DRAWMODE_ADDITIVE)
        BlitAdditive(source, x, y, srcRect, color);
    else if (mode == DRAWMODE_MULTIPLY)
        BlitMultiply(source, x, y, srcRect, color);
    DropMemoryData();
}

void DDImage::BlitMirrored(Image* source, int x, int y, const Rect& srcRect, const Color& color, DrawMode mode) {
    if (source == nullptr) return;
    if (IsScreen3D()) {
        source->mDrawn = true;
        if (auto* src = dynamic_cast<MemoryImage*>(source))
            Renderer().BlitMirrored(src, static_cast<float>(x), static_cast<float>(y), srcRect, color, mode, false);
        return;
    }
    UpdateAlphaFlags();
    // On the surface path, modes other than normal and additive only mark the source drawn.
    if (mode == DRAWMODE_NORMAL)
        BlitMirroredNormal(source, x, y, srcRect, color);
    else if (mode == DRAWMODE_ADDITIVE)
        BlitMirroredAdditive(source, x, y, srcRect, color);
    else
        source->mDrawn = true;
    DropMemoryData();
}

void DDImage::BlitF(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                    DrawMode mode) {
    if (source == nullptr) return;
    source->mDrawn = true;
    if (IsScreen3D()) {
        auto* src = dynamic_cast<MemoryImage*>(source);
        if (src == nullptr) return;
        // The drawn area is clipped in doubles. For example, with x 10, a source width of 20 and a
        // clip from 0 with width 25, right is min(30, 25) = 25, so the blit is not whole and goes
        // to BlitClipped. A fully clipped blit draws nothing.
        const double left = std::max<double>(x, clip.mX), top = std::max<double>(y, clip.mY);
        const double right = std::min<double>(static_cast<double>(x) + srcRect.mWidth,
                                              static_cast<double>(clip.mX) + clip.mWidth);
        const double bottom = std::min<double>(static_cast<double>(y) + srcRect.mHeight,
                                               static_cast<double>(clip.mY) + clip.mHeight);
        const bool whole = left == x && top == y && right == static_cast<double>(x) + srcRect.mWidth &&
                           bottom == static_cast<double>(y) + srcRect.mHeight;
        if (whole)
            Renderer().Blit(src, x, y, srcRect, color, mode, true);
        else if (right - left > 0.0 && bottom - top > 0.0)
            Renderer().BlitClipped(src, x, y, srcRect, clip, color, mode);
        return;
    }
    // Off the renderer, a float-positioned blit is a rotation by 0 about (0, 0).
    BlitRotated(source, x, y, srcRect, clip, color, mode, 0.0, 0.0f, 0.0f);
}

void DDImage::BlitRotated(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                          DrawMode mode, double angle, float centerX, float centerY) {
    // Images that may not be locked are never drawn into by rotation, even on the renderer.
    if (source == nullptr || mNoLock) return;
    source->mDrawn = true;
    if (IsScreen3D()) {
        if (auto* src = dynamic_cast<MemoryImage*>(source))
            Renderer().BlitRotated(src, x, y, clip, color, mode, angle, centerX, centerY, srcRect);
        return;
    }
    UpdateAlphaFlags();
    // When memory drawing is needed the memory image rotates. Otherwise the source must be a
    // memory image for the surface rotation.
    if (NeedsMemoryDrawing(false)) {
        MemoryImage::BlitRotated(source, x, y, srcRect, clip, color, mode, angle, centerX, centerY);
        return;
    }
    auto* src = dynamic_cast<MemoryImage*>(source);
    if (src == nullptr) return;
    RotatedSurface(src, x, y, srcRect, clip, color, mode, angle, centerX, centerY);
}

void DDImage::BlitStretched(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                            const Color& color, DrawMode mode, bool fastStretch) {
    if (source == nullptr) return;
    source->mDrawn = true;
    UpdateAlphaFlags();
    if (IsScreen3D()) {
        if (auto* src = dynamic_cast<MemoryImage*>(source))
            Renderer().BlitStretched(src, destRect, srcRect, clip, color, mode, fastStretch, false);
        return;
    }
    FRect fsrc;
    Rect vis;
    // The stretch is clipped first. An empty source area draws nothing, and the negated tests also
    // refuse NaN widths.
    if (!MemoryImage::ClipStretch(srcRect, clip, destRect, fsrc, vis)) return;
    if (!(fsrc.mWidth > 0.0) || !(fsrc.mHeight > 0.0)) return;
    auto* src = dynamic_cast<MemoryImage*>(source);
    if (src != nullptr) src->UpdateAlphaFlags();
    if (fastStretch) {
        auto* dd = dynamic_cast<DDImage*>(source);
        if (dd != nullptr && dd->mSurface && IsUntinted(color) && mode == DRAWMODE_NORMAL && !dd->mHasTranslucent) {
            // Source coordinates are truncated: fsrc x 2.5 and width 3.2 give sx 2 and a width of
            // int(5.7) - 2 = 3.
            const int sx = static_cast<int>(fsrc.mX), sy = static_cast<int>(fsrc.mY);
            const Rect from(sx, sy, static_cast<int>(fsrc.mX + fsrc.mWidth) - sx,
                            static_cast<int>(fsrc.mY + fsrc.mHeight) - sy);
            // Whether or not the lock came back, the memory copies no longer show the
            // surface's picture.
            BlitSurfaceCopy(dd, vis, from);
            DropMemoryData();
            return;
        }
        // Any other fast stretch goes to the surface stretch routine without mirroring.
        if (src != nullptr) StretchedSurface(src, vis, fsrc, color, mode, false);
        return;
    }
    // Smooth stretches fall back to memory whenever transparency or alpha needs it.
    if (NeedsMemoryDrawing(true)) {
        MemoryImage::BlitStretched(source, destRect, srcRect, clip, color, mode, false);
        return;
    }
    if (src == nullptr) return;
    if (mode != DRAWMODE_NORMAL && mode != DRAWMODE_ADDITIVE) {
        // The stretch loop blends and adds; other modes go through an image of their own.
        MemoryImage temp(mHost);
        temp.Create(vis.mWidth, vis.mHeight);
        temp.StretchSmooth(src, Rect(0, 0, vis.mWidth, vis.mHeight), fsrc, Color::White, DRAWMODE_NORMAL);
        Blit(&temp, vis.mX, vis.mY, Rect(0, 0, vis.mWidth, vis.mHeight), color, mode);
        return;
    }
    SmoothSurface(src, vis, fsrc, color, mode);
}

void DDImage::BlitStretchedMirrored(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                    const Color& color, DrawMode mode, bool fastStretch) {
    if (source == nullptr) return;
    source->mDrawn = true;
    UpdateAlphaFlags();
    if (IsScreen3D()) {
        if (auto* src = dynamic_cast<MemoryImage*>(source))
            Renderer().BlitStretched(src, destRect, srcRect, clip, color, mode, fastStretch, true);
        return;
    }
    auto* src = dynamic_cast<MemoryImage*>(source);
    if (src == nullptr) return;
    FRect fsrc;
    Rect vis;
    // Off the renderer, mirrored stretches always use the surface routine, fast or not.
    if (!MemoryImage::ClipStretchMirrored(srcRect, clip, destRect, fsrc, vis)) return;
    if (!(fsrc.mWidth > 0.0) || !(fsrc.mHeight > 0.0)) return;
    src->UpdateAlphaFlags();
    StretchedSurface(src, vis, fsrc, color, mode, true);
}

// The code names the locked layout for the buffer blitters: 0x888 for 32 bits, or 0x565 and 0x555
// by the 16-bit masks. A code of 0 means none of these, and callers then draw nothing.
int DDImage::LockedLayoutCode() const {
    if (mLockDesc.mBitCount == 32)
        return 0x888;
    if (mLockDesc.mRedMask == 0xF800 && mLockDesc.mGreenMask == 0x7E0 && mLockDesc.mBlueMask == 0x1F)
        return 0x565;
    if (mLockDesc.mRedMask == 0x7C00 && mLockDesc.mGreenMask == 0x3E0 && mLockDesc.mBlueMask == 0x1F)
        return 0x555;
    return 0;
}

void DDImage::BlitMatrix(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip,
                         const Color& color, DrawMode mode, const Rect& srcRect, bool linearFilter) {
    if (source == nullptr) return;
    source->mDrawn = true;
    if (IsScreen3D()) {
        if (auto* src = dynamic_cast<MemoryImage*>(source))
            Renderer().BlitMatrix(src, &clip, color, mode, srcRect, matrix, linearFilter, x, y, true);
        return;
    }
    auto* src = dynamic_cast<MemoryImage*>(source);
    if (src == nullptr || mNoLock) return;
    // Matrix drawing writes straight into the locked bits, so the clip is first cut to the lock's
    // size.
    if (!OpenSurfaceLock()) return;
    const int code = LockedLayoutCode();
    if (code != 0) {
        const Rect bounded = clip.Intersection(Rect(0, 0, mLockDesc.mWidth, mLockDesc.mHeight));
        MemoryImage::MatrixBlitToBuffer(src, x, y, matrix, bounded, color, mode, srcRect, mLockDesc.mBits,
                                        mLockDesc.mPitch, code, linearFilter);
    }
    CloseSurfaceLock();
    // The memory copies are dropped once the lock closes, even when the layout allowed no drawing.
    DropMemoryData();
}

void DDImage::BlitTriangles(Image* source, const TriVertex (*triangles)[3], int count, const Rect& clip,
                            const Color& color, DrawMode mode, float tx, float ty, bool linearFilter) {
    if (source == nullptr) return;
    source->mDrawn = true;
    if (IsScreen3D()) {
        if (auto* src = dynamic_cast<MemoryImage*>(source))
            Renderer().BlitTriangles(triangles, count, color, mode, src, tx, ty, linearFilter);
        return;
    }
    auto* src = dynamic_cast<MemoryImage*>(source);
    if (src == nullptr || mNoLock) return;
    // Triangles are drawn like BlitMatrix: into the locked bits, clipped to the lock, and only for
    // a known layout.
    if (!OpenSurfaceLock()) return;
    const int code = LockedLayoutCode();
    if (code != 0) {
        const Rect bounded = clip.Intersection(Rect(0, 0, mLockDesc.mWidth, mLockDesc.mHeight));
        MemoryImage::TrianglesBlitToBuffer(src, triangles, count, bounded, color, mode, mLockDesc.mBits,
                                           mLockDesc.mPitch, code, tx, ty, linearFilter);
    }
    CloseSurfaceLock();
    DropMemoryData();
}

} // namespace Zesty
