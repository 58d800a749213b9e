// The display: set-up for a window or full screen, presentation with the software
// cursor, the screen image, and the small surface utilities the images use.
#include "engine/graphics/DDInterface.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/graphics/D3DInterface.h"
#include "engine/graphics/D3DTester.h"
#include "engine/graphics/DDImage.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/ImageHost.h"
#include "engine/misc/DirectXErrorName.h"
#include "platform/system/debug.h"
#include "platform/window/window.h"

namespace Zesty {

// MakeSurface refreshes this each time it creates a surface. It is true when the primary's masks
// order blue below green below red. It is static, so every instance shares it.
std::atomic<bool> DDInterface::sRGBOrder{false};

namespace {

// Converts an origin and size into edges: {10, 20, 30, 40} becomes left 10, top 20, right 40,
// bottom 60.
platform::SurfaceRect ToSurfaceRect(const Rect& r) {
    return platform::SurfaceRect{r.mX, r.mY, r.mX + r.mWidth, r.mY + r.mHeight};
}

// Formats up to four integers into a 128-byte buffer, where snprintf cuts longer text short.
// Callers pass 0 for the values a format does not use.
void DebugPrint(const char* format, int a, int b, int c, int d) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    platform::debug_output(text);
}

} // namespace

// Any result not listed here, such as DisplayModeFailed, becomes DDERR_GENERIC.
DDResult ToDDResult(platform::SurfaceResult result) {
    using R = platform::SurfaceResult;
    switch (result) {
    case R::Ok: return DD_OK;
    case R::InvalidRect: return DDERR_INVALIDRECT;
    case R::InvalidPixelFormat: return DDERR_INVALIDPIXELFORMAT;
    case R::SurfaceLost: return DDERR_SURFACELOST;
    case R::NotLocked: return DDERR_NOTLOCKED;
    case R::OutOfMemory: return DDERR_OUTOFMEMORY;
    case R::NotAvailable: return DDERR_CURRENTLYNOTAVAIL;
    default: return DDERR_GENERIC;
    }
}

// Both rectangles go from origin and size to edges before the platform blit. Its result is mapped
// to a DD code.
DDResult DDBlt(platform::Surface& dest, const Rect& destRect, platform::Surface& source, const Rect& srcRect,
               bool useSourceKey) {
    return ToDDResult(dest.blt(ToSurfaceRect(destRect), source, ToSurfaceRect(srcRect), useSourceKey));
}

// A null host falls back to the global host. The display lock belongs to the host, so the host
// must outlive this object. The D3D interface is created at once, while the tester exists only
// after RunD3DTest.
DDInterface::DDInterface(ImageHost* host, const DDDisplaySettings& settings)
    : mHost(host != nullptr ? host : ImageHost::GetGlobal()), mSettings(settings),
      mD3D(std::make_unique<D3DInterface>()) {}

// Cleanup runs first so that the D3D interface's own cleanup happens before it is destroyed.
DDInterface::~DDInterface() {
    Cleanup();
    mD3D.reset();
    mTester.reset();
}

platform::RecursiveLock& DDInterface::GetLock() { return mHost->GetDisplayLock(); }

// GetLock is not const, hence the cast. The lock keeps the copy consistent with CheckError writes
// from other threads.
std::string DDInterface::GetLastError() const {
    platform::LockGuard guard(const_cast<DDInterface*>(this)->GetLock());
    return mLastError;
}

// Non-negative results count as success and leave the previous message untouched. On failure it
// returns true, so callers can write "if (CheckError(...)) return".
bool DDInterface::CheckError(DDResult result, const char* call) {
    if (result >= 0) return false;
    platform::LockGuard guard(GetLock());
    mLastError = std::string(call) + ": " + DirectXErrorName(result);
    return true;
}

// A null image, or one that is not a DDImage, gives false.
bool DDInterface::IsScreen3D(const Image* image) const {
    const auto* dd = dynamic_cast<const DDImage*>(image);
    return dd != nullptr && dd->IsScreen3D();
}

// Each table maps the sum of two channel values, 0 to 2*max, onto that sum capped at max. For
// example, 5 bits give max 31 and 63 entries, with table[20] = 20 and table[40] = 31. The bit
// count is clamped to 0..16, so 0 bits give a one-entry table holding 0. InitLocked calls this
// right after SetPixelFormat.
void DDInterface::BuildSaturationTables() {
    auto make = [](int bits) {
        bits = std::clamp(bits, 0, 16);
        const int max = (1 << bits) - 1;
        std::vector<int> table(static_cast<std::size_t>(2 * max + 1));
        for (int i = 0; i <= 2 * max; ++i) table[static_cast<std::size_t>(i)] = std::min(i, max);
        return table;
    };
    mRedTable = make(mRedBits);
    mGreenTable = make(mGreenBits);
    mBlueTable = make(mBlueBits);
}

// The test runs at most once per object: once mTester exists, later calls return false and the
// earlier results stay. It also returns false when neither the test nor automatic 3D is enabled. A
// true return means the test ran during this call.
bool DDInterface::RunD3DTest(platform::Window* window) {
    if (mTester || (!mSettings.mRun3DTest && !mSettings.mAuto3D)) return false;
    mTester = std::make_unique<D3DTester>();
    mTester->mAppRegKey = mSettings.mRegistryKey;
    mTester->mMinVidMemory = mSettings.mMinVideoMemory3D;
    mTester->mRecVidMemory = mSettings.mRecVideoMemory3D;
    mTester->Run(window, mDisplay.get());
    // A clean result has neither a failure reason nor a warning. Automatic 3D is switched on only
    // when the result is clean and 3D is recommended. Any failure switches 3D off, as does a
    // warning on a fresh, uncached result. In every other case mIs3D keeps its previous value.
    const bool clean = mTester->mFailureReason.empty() && mTester->mWarning.empty();
    // Automatic 3D also waits for the device to be fast enough, so that a player's
    // default stays the faster path.
    if (mSettings.mAuto3D && clean && Is3DRecommended())
        mIs3D.store(true);
    else if (!mTester->mFailureReason.empty())
        mIs3D.store(false);
    else if (mTester->mNoMatchingCache && !clean)
        mIs3D.store(false);
    return true;
}

// True only when a test ran and found no matching cached result.
bool DDInterface::Is3DTestResultNew() const { return mTester && mTester->mNoMatchingCache; }

// Empty when no test has run.
std::string DDInterface::Get3DFailureReason() const { return mTester ? mTester->mFailureReason : std::string(); }

std::string DDInterface::Get3DWarning() const { return mTester ? mTester->mWarning : std::string(); }

// Without a test, 3D counts as unavailable.
bool DDInterface::Is3DAvailable() const { return mTester && mTester->mFailureReason.empty(); }

bool DDInterface::Is3DRecommended() const { return Recommends3D(Is3DAvailable(), kSoftware3DFrameCost); }

// Does nothing once mD3D is gone; ReadTextureData below likewise returns false then.
void DDInterface::RemoveTextureData(MemoryImage* image) {
    if (mD3D) mD3D->RemoveTextureData(image);
}

bool DDInterface::ReadTextureData(MemoryImage* image, uint32_t* pixels) {
    return mD3D && mD3D->ReadBackTexture(image, pixels);
}

void DDInterface::FlipToGDISurface() {
    // The window system shows its own dialogs over the presented picture.
}

void DDInterface::RestoreDisplayMode() {
    // Full screen does not change the desktop's mode here.
}

// Both values are a fixed 256 << 20 = 268435456 bytes, whatever has been allocated.
void DDInterface::GetAvailableVideoMemory(std::uint64_t& total, std::uint64_t& free) const {
    // Video-memory surfaces live in ordinary memory.
    total = free = std::uint64_t{256} << 20;
}

// The two loads are separate, so a read taken during a move can pair the old x with the new y.
void DDInterface::GetCursorPosition(int& x, int& y) const {
    x = mCursorX.load();
    y = mCursorY.load();
}

// ---------------------------------------------------------------------------------------
// Surfaces.

DDResult DDInterface::MakeSurface(const DDSurfaceDesc& desc, DDSurface& out) {
    // The output is cleared first, so on any failure the caller holds an empty surface.
    platform::LockGuard guard(GetLock());
    out.reset();
    if (!mDisplay) return DDERR_CURRENTLYNOTAVAIL;
    platform::SurfaceResult result = platform::SurfaceResult::Ok;
    DDSurface surface = mDisplay->create_surface(
        desc.mWidth, desc.mHeight, desc.mVideoMemory ? platform::SurfaceMemory::Video : platform::SurfaceMemory::System,
        &result);
    // The format comes from the primary, not from the new surface. An unsupported depth therefore
    // drops a surface that was created successfully.
    const platform::PixelFormat& f = mDisplay->primary()->format();
    sRGBOrder.store(f.blue_mask < f.green_mask && f.green_mask < f.red_mask);
    if (f.bits != 16 && f.bits != 32) return DDERR_INVALIDPIXELFORMAT;
    // Running out of memory is reported as out of video memory only for video-memory requests.
    if (!surface && result == platform::SurfaceResult::OutOfMemory && desc.mVideoMemory) return DDERR_OUTOFVIDEOMEMORY;
    // A missing surface whose result still reads Ok counts as a generic error.
    if (!surface) return result == platform::SurfaceResult::Ok ? DDERR_GENERIC : ToDDResult(result);
    out = std::move(surface);
    return DD_OK;
}

// A null surface counts as success. Only width times bytes per pixel is cleared in each row,
// leaving any pitch padding alone; a 640-pixel 32-bit row clears 2560 bytes. A failed lock returns
// its mapped error without calling unlock.
DDResult DDInterface::ZeroSurface(const DDSurface& surface) {
    if (!surface) return DD_OK;
    platform::SurfaceLock lock;
    const platform::SurfaceResult r = surface->lock(lock);
    if (r != platform::SurfaceResult::Ok) return ToDDResult(r);
    const std::size_t bytes = static_cast<std::size_t>(lock.width) * static_cast<std::size_t>(lock.format.bits / 8);
    for (int y = 0; y < lock.height; ++y) std::memset(lock.pixels + static_cast<std::ptrdiff_t>(y) * lock.pitch, 0, bytes);
    return ToDDResult(surface->unlock());
}

// Returns whether the image changed. Nothing is repainted here; the next Redraw or cursor move
// paints the new image. The image is only referenced, not owned.
bool DDInterface::ChangeCursorImage(MemoryImage* image) {
    platform::LockGuard guard(GetLock());
    if (image == mCursorImage) return false;
    mCursorImage = image;
    return true;
}

// ---------------------------------------------------------------------------------------
// Set-up.

int DDInterface::Init(platform::Window* window, bool windowed) {
    // InitLocked expects the lock to be held already. The lock is recursive, so the Cleanup and
    // MakeSurface calls inside it can lock again.
    platform::LockGuard guard(GetLock());
    return InitLocked(window, windowed);
}

int DDInterface::InitLocked(platform::Window* window, bool windowed) {
    // Clearing the flag first makes Redraw and MoveSoftwareCursor do nothing while the display is
    // rebuilt. Every failure return leaves it false, with partial state that the next Cleanup
    // releases.
    mInitialised.store(false);
    Cleanup();
    if (window == nullptr) {
        mLastError = "DirectDrawCreate: no window";
        return RESULT_DD_CREATE_FAIL;
    }

    // The callback fires only when the test ran during this call and its result is not from the
    // cache.
    if (RunD3DTest(window) && mTester->mNoMatchingCache && mSettings.mOnNew3DTest) mSettings.mOnNew3DTest();

    mWindow = window;
    mDrawWidth = mSettings.mWidth;
    mDrawHeight = mSettings.mHeight;
    // The game area size comes only from the settings.
    if (mDrawWidth <= 0 || mDrawHeight <= 0) {
        mLastError = "DirectDrawCreate: invalid game area size";
        return RESULT_DD_CREATE_FAIL;
    }
    mDrawAspect.Assign(mDrawWidth, mDrawHeight);
    platform::Desktop desktop;
    platform::query_desktop(desktop);
    mDesktopWidth = desktop.width;
    mDesktopHeight = desktop.height;
    // The height is kept at least 1 so the fraction never gets a zero denominator. If Assign still
    // fails, the desktop takes the game's aspect.
    if (!mDesktopAspect.Assign(mDesktopWidth, std::max(mDesktopHeight, 1))) mDesktopAspect = mDrawAspect;
    // The defaults are no letterboxing, a display the size of the draw buffer, and presentation
    // over the whole draw area.
    mDisplayWidth = mDrawWidth;
    mDisplayHeight = mDrawHeight;
    mDisplayAspect = mDrawAspect;
    mLetterboxed = false;
    mPresentationRect = Rect(0, 0, mDrawWidth, mDrawHeight);
    mFullScreenDepth = mSettings.mFullScreenDepth;
    mWindowed = windowed;
    mCursorPainted = false;
    DebugPrint("Application requests %4d x %4d [%2d:%2d]\n", mDrawWidth, mDrawHeight, mDrawAspect.Numerator(),
               mDrawAspect.Denominator());

    platform::DisplayOptions options;
    options.windowed = windowed;
    options.full_screen_bits = mFullScreenDepth;
    if (windowed) {
        Fraction requested;
        // A requested aspect counts only when it is enabled, both terms are positive and the
        // fraction accepts them.
        const bool asked = mSettings.mRequestAspect && mSettings.mAspectX > 0 && mSettings.mAspectY > 0 &&
                           requested.Assign(mSettings.mAspectX, mSettings.mAspectY);
        if (asked) {
            DebugPrint("Hack aspect is                   [%2d:%2d]\n", requested.Numerator(), requested.Denominator(), 0, 0);
            // Letterboxing applies only when the game is narrower than the requested aspect. For
            // 800x600 with 16:9, the window becomes 16*600/9 = 1066 by 600. With stretching, the
            // draw buffer grows to 1066x600 and fills the window. Without it, the 800-wide picture
            // sits at x = (1066-800)/2 = 133. The long long product keeps large sizes from
            // overflowing.
            if (mDrawAspect.IsLessThan(requested)) {
                mLetterboxed = true;
                mDisplayWidth = static_cast<int>(static_cast<long long>(mSettings.mAspectX) * mDrawHeight / mSettings.mAspectY);
                mDisplayHeight = mDrawHeight;
                mDisplayAspect = requested;
                if (mSettings.mStretchInWindow) {
                    mDrawWidth = mDisplayWidth;
                    mDrawHeight = mDisplayHeight;
                    mDrawAspect = mDisplayAspect;
                    mPresentationRect = Rect(0, 0, mDisplayWidth, mDisplayHeight);
                } else {
                    mPresentationRect = Rect((mDisplayWidth - mDrawWidth) / 2, 0, mDrawWidth, mDrawHeight);
                }
            }
        }
        DebugPrint("Window is            %4d x %4d [%2d:%2d]\n", mDisplayWidth, mDisplayHeight,
                   mDisplayAspect.Numerator(), mDisplayAspect.Denominator());
        options.width = mDisplayWidth;
        options.height = mDisplayHeight;
        options.back_buffer = false;
        platform::SurfaceResult result = platform::SurfaceResult::Ok;
        std::string why;
        mDisplay = platform::Display::open(*window, options, result, &why);
        if (!mDisplay) {
            // A pixel-format failure has its own result code, separate from a general creation
            // failure.
            if (result == platform::SurfaceResult::InvalidPixelFormat) {
                CheckError(DDERR_INVALIDPIXELFORMAT, "CreateSurface Windowed Primary");
                return RESULT_INVALID_COLORDEPTH;
            }
            CheckError(ToDDResult(result), "DirectDrawCreate");
            // The platform's reason, when it gives one, is appended to the message.
            if (!why.empty()) mLastError += " (" + why + ")";
            return RESULT_DD_CREATE_FAIL;
        }
        mPrimarySurface = mDisplay->primary();
        // The draw surface asks for video memory only when 3D is on.
        DDSurfaceDesc desc{mDrawWidth, mDrawHeight, mIs3D.load()};
        if (CheckError(MakeSurface(desc, mDrawSurface), "CreateSurface Windowed DrawSurface")) return RESULT_SURFACE_FAIL;
    } else {
        DebugPrint("Desktop is           %4d x %4d [%2d:%2d]\n", mDesktopWidth, mDesktopHeight,
                   mDesktopAspect.Numerator(), mDesktopAspect.Denominator());
        // Full-screen letterboxing happens only in 3D and only when the game is narrower than the
        // desktop; the display then takes the desktop's size. With a 1920x1080 desktop and an
        // 800x600 game, stretching widens the draw buffer to 1920*600/1080 = 1066 (the fraction's
        // terms give the same result). Without stretching, the picture is p = 1080*800/600 = 1440
        // wide at x = (1920-1440)/2 = 240.
        if (mIs3D.load() && mDrawAspect.IsLessThan(mDesktopAspect)) {
            mLetterboxed = true;
            mDisplayWidth = mDesktopWidth;
            mDisplayHeight = mDesktopHeight;
            mDisplayAspect = mDesktopAspect;
            if (mSettings.mStretchInWindow) {
                mDrawAspect = mDesktopAspect;
                mDrawWidth = static_cast<int>(static_cast<long long>(mDesktopAspect.Numerator()) * mDrawHeight /
                                              mDesktopAspect.Denominator());
                mPresentationRect = Rect(0, 0, mDesktopWidth, mDesktopHeight);
            } else {
                const int p = static_cast<int>(static_cast<long long>(mDesktopHeight) * mDrawWidth / mDrawHeight);
                mPresentationRect = Rect((mDesktopWidth - p) / 2, 0, p, mDesktopHeight);
            }
        }
        DebugPrint("Display is           %4d x %4d [%2d:%2d]\n", mDisplayWidth, mDisplayHeight,
                   mDisplayAspect.Numerator(), mDisplayAspect.Denominator());
        options.width = mDisplayWidth;
        options.height = mDisplayHeight;
        options.back_buffer = true;
        platform::SurfaceResult result = platform::SurfaceResult::Ok;
        std::string why;
        mDisplay = platform::Display::open(*window, options, result, &why);
        if (!mDisplay) {
            // Mode-change and parameter failures report a display-change failure; every other
            // failure reports a creation failure.
            const bool modeFailed =
                result == platform::SurfaceResult::DisplayModeFailed || result == platform::SurfaceResult::InvalidParams;
            CheckError(ToDDResult(result), modeFailed ? "SetDisplayMode FullScreen" : "DirectDrawCreate");
            if (!why.empty()) mLastError += " (" + why + ")";
            return modeFailed ? RESULT_DISPCHANGE_FAIL : RESULT_DD_CREATE_FAIL;
        }
        mPrimarySurface = mDisplay->primary();
        if (mPrimarySurface->back_buffer() == nullptr) {
            CheckError(DDERR_GENERIC, "GetAttachedSurface");
            return RESULT_SURFACE_FAIL;
        }
        // The back buffer lives as long as its primary.
        mBackSurface = DDSurface(mPrimarySurface, mPrimarySurface->back_buffer());
        // Both buffers are cleared so the bars outside the presentation rectangle start black.
        // Errors from clearing are ignored.
        if (mLetterboxed) {
            ZeroSurface(mPrimarySurface);
            ZeroSurface(mBackSurface);
        }
        DDSurfaceDesc desc{mDrawWidth, mDrawHeight, mIs3D.load()};
        if (CheckError(MakeSurface(desc, mDrawSurface), "CreateSurface FullScreen DrawSurface"))
            return RESULT_SURFACE_FAIL;
        // FlipToGDISurface has an empty body here.
        if (!mSettings.mAllowPageFlip) FlipToGDISurface();
    }
    DebugPrint("Draw buffer is       %4d x %4d [%2d:%2d]\n", mDrawWidth, mDrawHeight, mDrawAspect.Numerator(),
               mDrawAspect.Denominator());

    // The rate is clamped to 60..100 and any clamp is flagged. For example, 144 becomes 100 with
    // mFrameTime 10 ms, and a rate below 60 becomes 60 with 1000/60 = 16 ms.
    int rate = mDisplay->refresh_rate();
    mRefreshTimingBroken = false;
    if (rate < 60) {
        rate = 60;
        mRefreshTimingBroken = true;
    } else if (rate > 100) {
        rate = 100;
        mRefreshTimingBroken = true;
    }
    mRefreshRate = rate;
    mFrameTime = 1000 / rate;

    // Two system-memory surfaces the size of the cursor area. The old one keeps what lies under
    // the painted cursor, and the new one is scratch space for composing the next cursor picture.
    // The DDImage wrappers let Graphics draw the cursor into them, with the alpha flags forced
    // off.
    DDSurfaceDesc area{mCursorAreaWidth, mCursorAreaHeight, false};
    if (CheckError(MakeSurface(area, mOldAreaSurface), "CreateSurface OldCursorArea")) return RESULT_SURFACE_FAIL;
    if (CheckError(MakeSurface(area, mNewAreaSurface), "CreateSurface NewCursorArea")) return RESULT_SURFACE_FAIL;
    mOldAreaImage = std::make_unique<DDImage>(this);
    mOldAreaImage->AdoptSurface(mOldAreaSurface);
    mOldAreaImage->ForceAlphaFlags(false, false);
    mNewAreaImage = std::make_unique<DDImage>(this);
    mNewAreaImage->AdoptSurface(mNewAreaSurface);
    mNewAreaImage->ForceAlphaFlags(false, false);

    const platform::PixelFormat& format = mPrimarySurface->format();
    if (format.bits != 16 && format.bits != 32) {
        CheckError(DDERR_INVALIDPIXELFORMAT, "GetSurfaceDesc");
        return RESULT_INVALID_COLORDEPTH;
    }
    // The channel masks set here determine the bit counts that BuildSaturationTables reads.
    SetPixelFormat(format.bits, format.red_mask, format.green_mask, format.blue_mask);
    BuildSaturationTables();

    // The choice of extra surface from before the rebuild is carried over.
    CreateScreenImage(mUseExtraSurface);

    // 3D starts only after every surface and the screen image exist. Its failure message comes
    // from D3DInterface, and mInitialised stays false.
    if (mIs3D.load() && !mD3D->InitFromDisplay(*this, window)) {
        mLastError = "3D init error: " + D3DInterface::LastErrorText;
        return RESULT_3D_FAIL;
    }
    mInitialised.store(true);
    return RESULT_OK;
}

// Images are released before the surfaces they adopted, and the back surface before the primary it
// belongs to. The display goes last.
void DDInterface::Cleanup() {
    platform::LockGuard guard(GetLock());
    mInitialised.store(false);
    if (mD3D) mD3D->Cleanup();
    mOldAreaImage.reset();
    mNewAreaImage.reset();
    mOldAreaSurface.reset();
    mNewAreaSurface.reset();
    mScreenImage.reset();
    mDrawSurface.reset();
    mBackSurface.reset();
    mPrimarySurface.reset();
    mCursorPainted = false;
    mDisplay.reset();
}

// In full screen, mBackSurface is already the primary's back buffer, so nothing new is made. In a
// window, a video-memory surface the size of the draw buffer is created even when useExtraSurface
// is false; if creation fails, the extra surface is turned off. The screen image then adopts
// either that surface or the draw surface, and only the extra surface is marked no-lock and video
// memory.
void DDInterface::CreateScreenImage(bool useExtraSurface) {
    platform::LockGuard guard(GetLock());
    mUseExtraSurface = useExtraSurface;
    if (!mBackSurface && mDisplay) {
        DDSurfaceDesc desc{mDrawWidth, mDrawHeight, true};
        if (MakeSurface(desc, mBackSurface) != DD_OK) mUseExtraSurface = false;
    }
    if (!mBackSurface) mUseExtraSurface = false;
    mScreenImage.reset();
    const DDSurface& surface = mUseExtraSurface ? mBackSurface : mDrawSurface;
    if (!surface) return;
    mScreenImage = std::make_unique<DDImage>(this);
    mScreenImage->AdoptSurface(surface);
    mScreenImage->mNoLock = mUseExtraSurface;
    mScreenImage->mVideoMemory = mUseExtraSurface;
    mScreenImage->ForceAlphaFlags(false, false);
}

// ---------------------------------------------------------------------------------------
// Presentation and the software cursor.

Rect DDInterface::CursorArea(int cx, int cy) const {
    // Centres the area on the point, halving with integer division: a 64x64 area at (100, 100)
    // gives (68, 68, 64, 64).
    return Rect(cx - mCursorAreaWidth / 2, cy - mCursorAreaHeight / 2, mCursorAreaWidth, mCursorAreaHeight);
}

// Does nothing without a target image or a cursor image; otherwise the cursor's top-left corner
// lands at x, y in the image.
void DDInterface::DrawCursorInto(DDImage* image, int x, int y) {
    if (image == nullptr || mCursorImage == nullptr) return;
    Graphics g(image);
    g.DrawImage(mCursorImage, x, y);
}

// Returns false when the display is not initialised or when any copy, flip or present fails. While
// mInRedraw is set, MoveSoftwareCursor only stores the position and leaves painting to this
// method.
bool DDInterface::Redraw(const Rect* dirty) {
    platform::LockGuard guard(GetLock());
    if (!mInitialised.load() || !mDisplay || !mPrimarySurface || !mDrawSurface) return false;
    mInRedraw.store(true);
    if (mIs3D.load()) {
        // LastErrorText is static, so an error left by any 3D call stops 3D here.
        if (!D3DInterface::LastErrorText.empty()) {
            // A 3D call failed while drawing: 2D from now on; the application rebuilds
            // the display.
            mInRedraw.store(false);
            mIs3D.store(false);
            return false;
        }
        mD3D->Flush();
    }

    // By default the whole draw area goes onto the presentation rectangle.
    Rect src(0, 0, mDrawWidth, mDrawHeight);
    Rect dest = mPresentationRect;
    // A part is copied only onto a primary that holds the previous frame: not onto a
    // back buffer that a flip exchanges, nor with a software cursor painted wherever
    // it is.
    const bool flips = !mWindowed && !mPopupShown.load() && mSettings.mAllowPageFlip;
    if (dirty != nullptr && !mLetterboxed && mCursorImage == nullptr && !flips) {
        // The dirty rectangle is clipped to the draw area and copied to the same place; for
        // example, (-10, 0, 50, 50) becomes (0, 0, 40, 50). An empty result falls back to the
        // whole frame.
        src = dirty->Intersection(Rect(0, 0, mDrawWidth, mDrawHeight));
        dest = src;
        if (src.mWidth <= 0 || src.mHeight <= 0) {
            src = Rect(0, 0, mDrawWidth, mDrawHeight);
            dest = mPresentationRect;
        }
    }

    bool failed = false;
    if (mWindowed) {
        // The cursor is painted at its latest stored position, which is also recorded as the
        // painted position.
        mPaintedX = mCursorX.load();
        mPaintedY = mCursorY.load();
        if (!mUseExtraSurface) {
            // The cursor goes into the draw surface, the frame is copied, and the background is
            // put back. The next frame thus draws on a clean buffer. Setting mCursorPainted again
            // lets MoveSoftwareCursor shift the cursor that is still on the primary.
            PaintCursor(mDrawSurface, false);
            const DDResult r = DDBlt(*mPrimarySurface, dest, *mDrawSurface, src, false);
            if (mCursorPainted) {
                // The primary keeps showing the cursor; the old area keeps what lies under it.
                PutBackCursorBackground(mDrawSurface, false);
                mCursorPainted = true;
            }
            mInRedraw.store(false);
            failed = CheckError(r, "Redraw Windowed");
        } else {
            // The cursor goes onto the back surface at surface coordinates.
            PaintCursor(mBackSurface, false);
            const DDResult r = DDBlt(*mPrimarySurface, dest, *mBackSurface, src, false);
            mInRedraw.store(false);
            failed = CheckError(r, "Redraw Windowed");
        }
    } else if (mPopupShown.load() || !mSettings.mAllowPageFlip) {
        // This full-screen path makes a plain copy and paints no software cursor.
        const DDResult r = DDBlt(*mPrimarySurface, dest, *mDrawSurface, src, false);
        mInRedraw.store(false);
        failed = CheckError(r, "Redraw FullScreen Blt");
    } else {
        // The draw surface is copied into the back buffer unless the screen image already draws
        // straight into it, and the result of that copy is ignored. The cursor is then painted
        // onto the back buffer before the flip.
        if (!mUseExtraSurface && mBackSurface) DDBlt(*mBackSurface, dest, *mDrawSurface, src, false);
        mPaintedX = mCursorX.load();
        mPaintedY = mCursorY.load();
        if (mBackSurface) PaintCursor(mBackSurface, true);
        const DDResult r = ToDDResult(mPrimarySurface->flip());
        mInRedraw.store(false);
        failed = CheckError(r, "Redraw FullScreen Flip");
    }
    // Present is called only after the copy or flip succeeded.
    if (failed) return false;
    return !CheckError(ToDDResult(mDisplay->present()), "Present");
}

// Saves the surface pixels under the cursor area into the old-area surface, clipped to the
// presentation rectangle. For example, area (-20, 10, 64, 64) with presentation (0, 0, 800, 600)
// clips to (0, 10, 44, 64), which is (20, 0, 44, 64) inside the area. The bool parameter is
// unused.
void DDInterface::PaintCursor(const DDSurface& surface, bool) {
    platform::LockGuard guard(GetLock());
    if (mCursorImage == nullptr || !mPrimarySurface || !surface || !mOldAreaSurface || !mNewAreaSurface) {
        mCursorPainted = false;
        return;
    }
    // The primary is the window's client area, so no window origin is added.
    const Rect screen(0, 0, mPrimarySurface->width(), mPrimarySurface->height());
    const Rect area = CursorArea(mPaintedX, mPaintedY);
    Rect clipped = area.Intersection(mPresentationRect);
    Rect inside(clipped.mX - area.mX, clipped.mY - area.mY, clipped.mWidth, clipped.mHeight);
    // Starting one below DD_OK makes an empty clip count as a failure, so the retry clipped to the
    // primary's own size runs.
    DDResult r = DD_OK - 1;
    if (clipped.mWidth > 0 && clipped.mHeight > 0) r = DDBlt(*mOldAreaSurface, inside, *surface, clipped, false);
    if (r != DD_OK) {
        clipped = clipped.Intersection(screen);
        inside = Rect(clipped.mX - area.mX, clipped.mY - area.mY, clipped.mWidth, clipped.mHeight);
        r = (clipped.mWidth > 0 && clipped.mHeight > 0) ? DDBlt(*mOldAreaSurface, inside, *surface, clipped, false)
                                                         : DDERR_INVALIDRECT;
    }
    mCursorPainted = r == DD_OK;
    if (!mCursorPainted) return;
    const int iw = mCursorImage->mWidth, ih = mCursorImage->mHeight;
    // When painting the draw surface in 2D, the cursor is drawn straight through the screen image,
    // centred in the area, since the old-area surface already holds the background.
    if (surface == mDrawSurface && !mIs3D.load() && mScreenImage) {
        DrawCursorInto(mScreenImage.get(), area.mX + (mCursorAreaWidth - iw) / 2, area.mY + (mCursorAreaHeight - ih) / 2);
        return;
    }
    // On other surfaces, the saved background is copied into the scratch surface, the cursor is
    // drawn over it centred, and the clipped result is copied back.
    DDBlt(*mNewAreaSurface, inside, *mOldAreaSurface, inside, false);
    DrawCursorInto(mNewAreaImage.get(), (mCursorAreaWidth - iw) / 2, (mCursorAreaHeight - ih) / 2);
    DDBlt(*surface, clipped, *mNewAreaSurface, inside, false);
}

// Moves a painted cursor from the painted position to (x, y) without redrawing the frame. Whatever
// is captured from the surface at the new area may include part of the old cursor. The bool
// parameter is unused.
void DDInterface::ShiftCursor(const DDSurface& surface, bool, int x, int y) {
    platform::LockGuard guard(GetLock());
    if (mCursorImage == nullptr || !mPrimarySurface || !surface || !mOldAreaSurface || !mNewAreaSurface) {
        mCursorPainted = false;
        return;
    }
    const Rect screen(0, 0, mPrimarySurface->width(), mPrimarySurface->height());
    const Rect oldArea = CursorArea(mPaintedX, mPaintedY);
    const Rect oldClip = oldArea.Intersection(mPresentationRect);
    const Rect oldIn(oldClip.mX - oldArea.mX, oldClip.mY - oldArea.mY, oldClip.mWidth, oldClip.mHeight);
    const Rect newArea = CursorArea(x, y);
    Rect newClip = newArea.Intersection(mPresentationRect);
    Rect newIn(newClip.mX - newArea.mX, newClip.mY - newArea.mY, newClip.mWidth, newClip.mHeight);
    auto valid = [](const Rect& r) { return r.mWidth > 0 && r.mHeight > 0; };

    // Captures the new area's current pixels; if that fails, it retries clipped to the primary's
    // size.
    DDResult r = valid(newClip) ? DDBlt(*mNewAreaSurface, newIn, *surface, newClip, false) : DDERR_INVALIDRECT;
    if (r != DD_OK) {
        newClip = newClip.Intersection(screen);
        newIn = Rect(newClip.mX - newArea.mX, newClip.mY - newArea.mY, newClip.mWidth, newClip.mHeight);
        if (valid(newClip)) DDBlt(*mNewAreaSurface, newIn, *surface, newClip, false);
    }
    const int iw = mCursorImage->mWidth, ih = mCursorImage->mHeight;
    const Rect whole(0, 0, mCursorAreaWidth, mCursorAreaHeight);
    // ov is where the new area overlaps the old one, in old-area coordinates, and there is the
    // same overlap in new-area coordinates. The overlap in the scratch surface is replaced with
    // the clean saved background. The new cursor is drawn into the old-area copy, so restoring the
    // old area also shows the new cursor's share of the overlap.
    const Rect ov = Rect(x - mPaintedX, y - mPaintedY, mCursorAreaWidth, mCursorAreaHeight).Intersection(whole);
    if (valid(ov)) {
        const Rect there(ov.mX + mPaintedX - x, ov.mY + mPaintedY - y, ov.mWidth, ov.mHeight);
        DDBlt(*mNewAreaSurface, there, *mOldAreaSurface, ov, false);
        DrawCursorInto(mOldAreaImage.get(), (mCursorAreaWidth - iw) / 2 + x - mPaintedX,
                       (mCursorAreaHeight - ih) / 2 + y - mPaintedY);
    }
    // The old area is restored on the surface, and the clean new background becomes the saved one.
    // The cursor is then composed in the scratch surface and copied to its new place.
    if (valid(oldClip)) DDBlt(*surface, oldClip, *mOldAreaSurface, oldIn, false);
    DDBlt(*mOldAreaSurface, whole, *mNewAreaSurface, whole, false);
    DrawCursorInto(mNewAreaImage.get(), (mCursorAreaWidth - iw) / 2, (mCursorAreaHeight - ih) / 2);
    if (valid(newClip)) DDBlt(*surface, newClip, *mNewAreaSurface, newIn, false);
    mPaintedX = x;
    mPaintedY = y;
}

// The position is stored before any lock, so a presentation under way picks it up.
void DDInterface::MoveSoftwareCursor(int x, int y) {
    mCursorX.store(x);
    mCursorY.store(y);
    // A presentation under way paints the cursor at this position itself.
    if (mInRedraw.load()) return;
    platform::LockGuard guard(GetLock());
    if (!mInitialised.load() || !mPrimarySurface) return;
    // A cursor already on the primary is shifted; otherwise it is painted fresh at the new
    // position.
    if (mCursorPainted) {
        ShiftCursor(mPrimarySurface, true, x, y);
    } else {
        mPaintedX = x;
        mPaintedY = y;
        PaintCursor(mPrimarySurface, true);
    }
}

// Copies the saved background back over the cursor area, clipped to the draw area rather than the
// presentation rectangle, and marks the cursor as not painted. This method takes no lock; its
// caller in Redraw already holds it. The bool parameter is unused.
void DDInterface::PutBackCursorBackground(const DDSurface& surface, bool) {
    if (!mCursorPainted || !mPrimarySurface || !surface || !mOldAreaSurface) return;
    const Rect area = CursorArea(mPaintedX, mPaintedY);
    const Rect clipped = area.Intersection(Rect(0, 0, mDrawWidth, mDrawHeight));
    if (clipped.mWidth > 0 && clipped.mHeight > 0)
        DDBlt(*surface, clipped, *mOldAreaSurface,
              Rect(clipped.mX - area.mX, clipped.mY - area.mY, clipped.mWidth, clipped.mHeight), false);
    mCursorPainted = false;
}

} // namespace Zesty
