#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/DisplayResult.h"
#include "engine/graphics/NativeDisplay.h"
#include "engine/graphics/Rect.h"
#include "engine/misc/Fraction.h"
#include "platform/display/display.h"
#include "platform/display/surface.h"
#include "platform/system/lock.h"

namespace platform {
class Window;
}

namespace Zesty {

class D3DInterface;
class D3DTester;
class DDImage;
class Image;
class ImageHost;
class MemoryImage;

// A display surface. Images and the display share surfaces; a surface lives while anyone
// holds it.
using DDSurface = std::shared_ptr<platform::Surface>;

// What a new surface should be: its size and the memory it lives in.
struct DDSurfaceDesc {
    int mWidth = 0;
    int mHeight = 0;
    bool mVideoMemory = false;
};

// Result codes of the display's surface operations: 0 for success, negative for failure.
using DDResult = std::int32_t;
constexpr DDResult DD_OK = 0;
constexpr DDResult DDERR_GENERIC = static_cast<DDResult>(0x80004005u);
constexpr DDResult DDERR_INVALIDPIXELFORMAT = static_cast<DDResult>(0x88760091u);
constexpr DDResult DDERR_INVALIDRECT = static_cast<DDResult>(0x88760096u);
constexpr DDResult DDERR_SURFACELOST = static_cast<DDResult>(0x887601C2u);
constexpr DDResult DDERR_NOTLOCKED = static_cast<DDResult>(0x88760248u);
constexpr DDResult DDERR_OUTOFMEMORY = static_cast<DDResult>(0x8007000Eu);
constexpr DDResult DDERR_OUTOFVIDEOMEMORY = static_cast<DDResult>(0x8876017Cu);
constexpr DDResult DDERR_CURRENTLYNOTAVAIL = static_cast<DDResult>(0x88760028u);

// A platform surface result as a display result code.
DDResult ToDDResult(platform::SurfaceResult result);

// Copies src of source onto dest of the destination, stretching when the sizes differ;
// rectangles are (x, y, width, height). The source's colour key is honoured when asked.
DDResult DDBlt(platform::Surface& dest, const Rect& destRect, platform::Surface& source, const Rect& srcRect,
               bool useSourceKey);

// What the display reads of the application: the game area, the full-screen depth, the
// aspect the application asks for in a window, and the presentation switches.
struct DDDisplaySettings {
    int mWidth = 800;
    int mHeight = 600;
    int mFullScreenDepth = 16;
    bool mRequestAspect = false; // show the game area widened to mAspectX : mAspectY in a window
    int mAspectX = 4;
    int mAspectY = 3;
    bool mStretchInWindow = false; // draw at the widened size instead of pillar-boxing
    bool mAllowPageFlip = true;    // false: full screen presents by copying, as on tablets
    bool mRun3DTest = false;
    bool mAuto3D = false;
    int mMinVideoMemory3D = 0;
    int mRecVideoMemory3D = 0;
    std::string mRegistryKey;           // the application's key; the 3D test caches its verdict below it
    std::function<void()> mOnNew3DTest; // a 3D test result was produced afresh in this Init
};

// The application's display: the presented surfaces, the draw surface every frame is
// drawn into (wrapped by the screen image), the software cursor and the screen's pixel
// format. In 3D the draw surface is the render target of the platform's software 3D
// device: the renderer (D3DInterface) draws every frame's operations on the screen image
// there, and a 3D failure recorded while drawing turns 3D off at the next present.
//
// The display's lock is the image host's: it guards the set of live images, shared
// images, the software cursor, presentation, display set-up and surface creation.
// MoveSoftwareCursor is the one operation called from another thread (the cursor
// thread); everything else runs on the main thread.
class DDInterface : public NativeDisplay, public DisplayResult {
public:
    // True when the display's blue mask lies below its green mask and green below red;
    // set by MakeSurface, read by the surface blitters.
    static std::atomic<bool> sRGBOrder;

    DDInterface(ImageHost* host, const DDDisplaySettings& settings);
    ~DDInterface() override;
    DDInterface(const DDInterface&) = delete;
    DDInterface& operator=(const DDInterface&) = delete;

    ImageHost* GetHost() const { return mHost; }
    platform::RecursiveLock& GetLock();
    DDDisplaySettings& Settings() { return mSettings; }

    // Builds the display for the window (windowed or full screen). Result codes from
    // DisplayResult.
    int Init(platform::Window* window, bool windowed);
    // Presents the drawn frame with the software cursor (dirty: the part that changed, or
    // null for all). False when the frame was not shown (not initialised, or lost).
    bool Redraw(const Rect* dirty);
    // Releases everything Init made.
    void Cleanup();
    // For a negative result: stores "<call>: <error name>" as the last error; true.
    bool CheckError(DDResult result, const char* call);
    // Replaces the screen image: it adopts the extra video-memory surface (made on demand)
    // or the draw surface.
    void CreateScreenImage(bool useExtraSurface);
    // The cursor thread's call: records the position and moves the painted cursor.
    void MoveSoftwareCursor(int x, int y);
    void PaintCursor(const DDSurface& surface, bool screenCoordinates);
    void ShiftCursor(const DDSurface& surface, bool screenCoordinates, int x, int y);
    // Runs the 3D capability test once (when the application asks for it or for automatic
    // 3D) and adjusts is 3D from its verdict; false when it did not run.
    bool RunD3DTest(platform::Window* window);
    // Drops the renderer's textures of an image.
    void RemoveTextureData(MemoryImage* image);
    // Reads an image's textures back into width x height ARGB pixels.
    bool ReadTextureData(MemoryImage* image, uint32_t* pixels);

    // The renderer (always there) and the capability tester (after the first test).
    D3DInterface* GetD3D() const { return mD3D.get(); }
    D3DTester* GetTester() const { return mTester.get(); }
    bool Has3DTester() const { return mTester != nullptr; }
    // The test's verdict was not in its cache: it was produced in this run.
    bool Is3DTestResultNew() const;
    std::string Get3DFailureReason() const;
    std::string Get3DWarning() const;
    // The test ran and passed: the device can draw the game (the acceleration option may
    // switch 3D on).
    bool Is3DAvailable() const;
    // The test passed and a 3D frame on this device costs no more than the 2D frame, so
    // that 3D may be a player's default.
    bool Is3DRecommended() const;
    static bool Recommends3D(bool testPassed, double frameCost) {
        return testPassed && frameCost <= kMax3DFrameCost;
    }

    // What a frame costs in 3D on the software device, relative to the same frame in 2D,
    // and the most that 3D may cost for the display to recommend it. Measured on the game
    // screen (bench_game_screens, BM_GameScreenFrame3D, frame_3d_per_2d: 1.38 to 1.55;
    // the mixed frame of bench_engine_graphics gives 1.81 to 1.92 in 16 bits), with no
    // visible gain: the software device is not recommended.
    static constexpr double kSoftware3DFrameCost = 1.47;
    static constexpr double kMax3DFrameCost = 1.0;

    // Surface utilities.
    DDResult MakeSurface(const DDSurfaceDesc& desc, DDSurface& out);
    DDResult ZeroSurface(const DDSurface& surface);
    DDImage* ScreenImage() const { return mScreenImage.get(); }
    bool ChangeCursorImage(MemoryImage* image);
    MemoryImage* GetCursorImage() const { return mCursorImage; }
    void PutBackCursorBackground(const DDSurface& surface, bool addWindowOrigin);

    // Whether the image is drawn through Direct3D as the display's 3D screen.
    bool IsScreen3D(const Image* image) const;
    bool Is3D() const { return mIs3D.load(); }
    void SetIs3D(bool on) { mIs3D.store(on); }
    bool IsInitialised() const { return mInitialised.load(); }
    bool IsWindowed() const { return mWindowed; }

    // Desktop services of the display object.
    void FlipToGDISurface();
    void RestoreDisplayMode();
    // Total and free bytes for video-memory surfaces.
    void GetAvailableVideoMemory(std::uint64_t& total, std::uint64_t& free) const;

    // Saturation tables of the additive blitters: entry i is min(i, 2^bits - 1).
    const std::vector<int>& RedTable() const { return mRedTable; }
    const std::vector<int>& GreenTable() const { return mGreenTable; }
    const std::vector<int>& BlueTable() const { return mBlueTable; }
    // Rebuilds the tables from the pixel format fields.
    void BuildSaturationTables();

    int GetDrawWidth() const { return mDrawWidth; }
    int GetDrawHeight() const { return mDrawHeight; }
    int GetDisplayWidth() const { return mDisplayWidth; }
    int GetDisplayHeight() const { return mDisplayHeight; }
    Rect GetPresentationRect() const { return mPresentationRect; }
    bool IsLetterboxed() const { return mLetterboxed; }
    int GetRefreshRate() const { return mRefreshRate; }
    int GetFrameTime() const { return mFrameTime; }
    // Set by Init when the refresh rate was not reported or lay outside 60 to 100 Hz.
    bool IsRefreshTimingBroken() const { return mRefreshTimingBroken; }
    std::string GetLastError() const;

    // While a system message box is up full screen presents by copying.
    void SetPopupShown(bool shown) { mPopupShown.store(shown); }

    void GetCursorPosition(int& x, int& y) const;

    const DDSurface& GetPrimarySurface() const { return mPrimarySurface; }
    const DDSurface& GetDrawSurface() const { return mDrawSurface; }
    const DDSurface& GetBackSurface() const { return mBackSurface; }
    platform::Display* GetPlatformDisplay() const { return mDisplay.get(); }
    bool IsCursorPainted() const { return mCursorPainted; }

private:
    friend class DDImage;
    Rect CursorArea(int cx, int cy) const;
    void DrawCursorInto(DDImage* image, int x, int y);
    int InitLocked(platform::Window* window, bool windowed);

    ImageHost* mHost;
    DDDisplaySettings mSettings;
    std::atomic<bool> mIs3D{false};
    std::atomic<bool> mInRedraw{false};
    std::atomic<bool> mInitialised{false};
    std::atomic<bool> mPopupShown{false};

    std::unique_ptr<platform::Display> mDisplay;
    DDSurface mPrimarySurface;
    DDSurface mBackSurface;
    DDSurface mDrawSurface;

    int mDrawWidth = 0;
    int mDrawHeight = 0;
    Fraction mDrawAspect;
    int mDesktopWidth = 0;
    int mDesktopHeight = 0;
    Fraction mDesktopAspect;
    bool mLetterboxed = false;
    int mDisplayWidth = 0;
    int mDisplayHeight = 0;
    Fraction mDisplayAspect;
    Rect mPresentationRect;
    int mFullScreenDepth = 16;
    int mRefreshRate = 60;
    int mFrameTime = 16;
    bool mRefreshTimingBroken = false;

    std::vector<int> mRedTable;
    std::vector<int> mGreenTable;
    std::vector<int> mBlueTable;

    platform::Window* mWindow = nullptr;
    bool mWindowed = true;
    std::unique_ptr<DDImage> mScreenImage;
    bool mUseExtraSurface = false;

    int mCursorAreaWidth = 64;
    int mCursorAreaHeight = 64;
    std::atomic<int> mCursorX{0};
    std::atomic<int> mCursorY{0};
    int mPaintedX = 0;
    int mPaintedY = 0;
    MemoryImage* mCursorImage = nullptr;
    bool mCursorPainted = false;
    DDSurface mOldAreaSurface;
    DDSurface mNewAreaSurface;
    std::unique_ptr<DDImage> mOldAreaImage;
    std::unique_ptr<DDImage> mNewAreaImage;

    std::string mLastError;

    std::unique_ptr<D3DInterface> mD3D;
    std::unique_ptr<D3DTester> mTester;
};

} // namespace Zesty
