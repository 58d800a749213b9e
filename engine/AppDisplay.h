#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/DisplayResult.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/NativeDisplay.h"
#include "engine/graphics/Rect.h"

namespace platform {
class Window;
}

namespace Zesty {

class ZestyAppBase;

// The images the application object makes for its display (loaded pictures, copies,
// shared images). The surface image takes this place once the display provides it.
using AppImage = MemoryImage;

// What the application object asks of its display: initialisation for a window and a
// mode, the screen image it draws into, presentation, the software cursor and the
// display's pixel format. DDInterface fills this role; the built-in SoftwareAppDisplay
// below keeps the screen image in memory only, for tests.
class AppDisplay : public DisplayResult {
public:
    virtual ~AppDisplay() = default;

    virtual int Init(platform::Window* window, bool windowed) = 0;
    // Shows the drawn frame with the software cursor; false when it was not shown.
    virtual bool Redraw(const Rect* dirty) = 0;
    virtual AppImage* GetScreenImage() = 0;
    virtual bool HasScreenSurface() = 0;
    virtual void CreateScreenImage(bool useExtraSurface) = 0;
    virtual NativeDisplay* GetNativeDisplay() = 0;

    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual Rect GetPresentationRect() const = 0;
    virtual int GetRefreshRate() const = 0;
    // 1000 / refresh rate.
    virtual int GetFrameTime() const = 0;
    virtual std::string GetLastError() const = 0;

    virtual bool Is3D() const = 0;
    virtual void SetIs3D(bool on) = 0;
    // Whether a 3D test result was produced in this run rather than read from its cache,
    // and the test's failure reason (empty when it recommends 3D).
    virtual bool Has3DTester() const = 0;
    virtual bool Is3DTestResultNew() const = 0;
    virtual std::string Get3DFailureReason() const = 0;
    // The tester's warning: 3D works here but is doubtful.
    virtual std::string Get3DWarning() const { return std::string(); }
    // The test passed and 3D is fast enough on this device to be the default.
    virtual bool Is3DRecommended() const = 0;
    // A 3D scene could not set its render target during this session.
    virtual bool RenderTargetFailed() const = 0;
    virtual void ClearRenderTargetFailed() = 0;

    virtual void FlipToGDISurface() = 0;
    virtual void RestoreDisplayMode() = 0;
    virtual void RemoveTextureData(MemoryImage* image) = 0;
    // Reads an image's textures back into its width x height ARGB pixels.
    virtual bool ReadTextureData(MemoryImage* image, uint32_t* pixels) = 0;
    // Video memory for video-memory surfaces in bytes; none without such memory.
    virtual void GetVideoMemory(std::uint64_t& total, std::uint64_t& free) const { total = free = 0; }

    // The software cursor. SetCursorImage answers false when the image is set already.
    virtual bool SetCursorImage(MemoryImage* image) = 0;
    virtual MemoryImage* GetCursorImage() const = 0;
    virtual void MoveSoftwareCursor(int x, int y) = 0;
    virtual void SetPendingCursorPosition(int x, int y) = 0;
    virtual void GetCursorPosition(int& x, int& y) const = 0;

    // A new image drawn through this display.
    virtual AppImage* MakeImage() = 0;
};

// The display in memory: the screen image is a MemoryImage of the game area, and
// presenting copies it into the last frame (which tests read). The desktop depth decides
// whether a window can be used (16 and 32 bits can).
class SoftwareAppDisplay : public AppDisplay {
public:
    explicit SoftwareAppDisplay(ZestyAppBase* app);
    ~SoftwareAppDisplay() override;

    int Init(platform::Window* window, bool windowed) override;
    bool Redraw(const Rect* dirty) override;
    AppImage* GetScreenImage() override { return mScreenImage.get(); }
    bool HasScreenSurface() override { return mScreenImage != nullptr; }
    void CreateScreenImage(bool useExtraSurface) override;
    NativeDisplay* GetNativeDisplay() override { return &mFormat; }

    int GetWidth() const override { return mWidth; }
    int GetHeight() const override { return mHeight; }
    Rect GetPresentationRect() const override { return Rect(0, 0, mWidth, mHeight); }
    int GetRefreshRate() const override { return mRefreshRate; }
    int GetFrameTime() const override { return 1000 / mRefreshRate; }
    std::string GetLastError() const override { return mLastError; }

    bool Is3D() const override { return false; }
    void SetIs3D(bool) override {}
    // A memory display never draws in 3D and runs no 3D test.
    bool Has3DTester() const override { return false; }
    bool Is3DTestResultNew() const override { return false; }
    std::string Get3DFailureReason() const override { return std::string(); }
    bool Is3DRecommended() const override { return false; }
    bool RenderTargetFailed() const override { return false; }
    void ClearRenderTargetFailed() override {}

    void FlipToGDISurface() override {}
    void RestoreDisplayMode() override {}
    void RemoveTextureData(MemoryImage*) override {}
    bool ReadTextureData(MemoryImage*, uint32_t*) override { return false; }

    bool SetCursorImage(MemoryImage* image) override;
    MemoryImage* GetCursorImage() const override;
    void MoveSoftwareCursor(int x, int y) override;
    void SetPendingCursorPosition(int x, int y) override;
    void GetCursorPosition(int& x, int& y) const override;

    AppImage* MakeImage() override;

    // For tests and screenshots: the last presented frame (32-bit ARGB, width x height),
    // the number of frames presented, and a way to make the display fail as if lost.
    std::vector<std::uint32_t> mLastFrame;
    int mPresentCount = 0;
    bool mLost = false;
    int mForcedResult = RESULT_OK; // returned by Init when not RESULT_OK

private:
    ZestyAppBase* mApp;
    NativeDisplay mFormat;
    std::unique_ptr<MemoryImage> mScreenImage;
    int mWidth = 0;
    int mHeight = 0;
    int mRefreshRate = 60;
    bool mInitialised = false;
    std::string mLastError;
    MemoryImage* mCursorImage = nullptr;
    int mCursorX = 0;
    int mCursorY = 0;
};

} // namespace Zesty
