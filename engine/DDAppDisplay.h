/*
 * Adapts DDInterface to the AppDisplay interface. Nearly every override forwards straight to the
 * owned DDInterface member. Only construction, Init, the screen queries, image creation and the
 * render-target flag have bodies in the source file. Callers that need more than AppDisplay offers
 * can reach the interface itself through Interface.
 */
#pragma once
#include "engine/AppDisplay.h"
#include "engine/graphics/DDInterface.h"

namespace Zesty {

// The application's display on DDInterface: surfaces, presentation through the window
// and the software cursor. The application's settings are handed to the display at every
// initialisation.
class DDAppDisplay : public AppDisplay {
public:
    // Installs the application as D3DInterface's registry writer.
    explicit DDAppDisplay(ZestyAppBase* app);
    ~DDAppDisplay() override;

    // Hands the application's current settings to the interface, then initialises it; returns the
    // interface's result.
    int Init(platform::Window* window, bool windowed) override;
    bool Redraw(const Rect* dirty) override { return mDD.Redraw(dirty); }
    AppImage* GetScreenImage() override;
    bool HasScreenSurface() override;
    void CreateScreenImage(bool useExtraSurface) override { mDD.CreateScreenImage(useExtraSurface); }
    NativeDisplay* GetNativeDisplay() override { return &mDD; }

    // Width and height are the drawing size, which can differ from the presentation rectangle when
    // the picture is stretched in a window.
    int GetWidth() const override { return mDD.GetDrawWidth(); }
    int GetHeight() const override { return mDD.GetDrawHeight(); }
    Rect GetPresentationRect() const override { return mDD.GetPresentationRect(); }
    int GetRefreshRate() const override { return mDD.GetRefreshRate(); }
    int GetFrameTime() const override { return mDD.GetFrameTime(); }
    std::string GetLastError() const override { return mDD.GetLastError(); }

    bool Is3D() const override { return mDD.Is3D(); }
    void SetIs3D(bool on) override { mDD.SetIs3D(on); }
    bool Has3DTester() const override { return mDD.Has3DTester(); }
    bool Is3DTestResultNew() const override { return mDD.Is3DTestResultNew(); }
    std::string Get3DFailureReason() const override { return mDD.Get3DFailureReason(); }
    std::string Get3DWarning() const override { return mDD.Get3DWarning(); }
    bool Is3DRecommended() const override { return mDD.Is3DRecommended(); }
    bool RenderTargetFailed() const override;
    void ClearRenderTargetFailed() override;

    // Forwarded as is; the interface decides what a flip or a restore does in the current mode.
    void FlipToGDISurface() override { mDD.FlipToGDISurface(); }
    void RestoreDisplayMode() override { mDD.RestoreDisplayMode(); }
    void RemoveTextureData(MemoryImage* image) override { mDD.RemoveTextureData(image); }
    // Fills the caller's pixel buffer and returns the interface's success flag.
    bool ReadTextureData(MemoryImage* image, uint32_t* pixels) override { return mDD.ReadTextureData(image, pixels); }
    void GetVideoMemory(std::uint64_t& total, std::uint64_t& free) const override
    {
        mDD.GetAvailableVideoMemory(total, free);
    }

    bool SetCursorImage(MemoryImage* image) override { return mDD.ChangeCursorImage(image); }
    MemoryImage* GetCursorImage() const override { return mDD.GetCursorImage(); }
    void MoveSoftwareCursor(int x, int y) override { mDD.MoveSoftwareCursor(x, y); }
    // The display keeps no separate pending position: the move is recorded at once.
    void SetPendingCursorPosition(int x, int y) override { mDD.MoveSoftwareCursor(x, y); }
    void GetCursorPosition(int& x, int& y) const override { mDD.GetCursorPosition(x, y); }

    AppImage* MakeImage() override;

    // Direct access for code that needs interface calls this adapter does not expose.
    DDInterface& Interface() { return mDD; }

private:
    // Read at every Init and used by the registry writer and the 3D test callback.
    ZestyAppBase* mApp;
    // Constructed with the application and default settings, which Init overwrites.
    DDInterface mDD;
};

} // namespace Zesty
