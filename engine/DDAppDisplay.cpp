/*
 * Puts the application's display on a DDInterface. The constructor points D3DInterface's static
 * registry writer at the application, and the destructor clears it again. Init copies the
 * application's display fields into the interface's settings on every call, then runs the
 * interface's own Init. A broken refresh timing is passed back as the application's mVSyncBroken.
 */
#include "engine/DDAppDisplay.h"

#include "engine/ZestyAppBase.h"
#include "engine/graphics/D3DInterface.h"
#include "engine/graphics/DDImage.h"

namespace Zesty {

// The interface starts with default settings; Init replaces them with the application's before the
// interface is used.
DDAppDisplay::DDAppDisplay(ZestyAppBase* app) : mApp(app), mDD(app, DDDisplaySettings{})
{
    // A 3D call that fails while drawing is kept in the application's registry.
    D3DInterface::SetRegistryWriter(
        [app](const std::string& name, const std::string& text) { app->WriteRegistryString(name, text); });
}

// The writer holds the raw application pointer, so it must not outlive this display.
DDAppDisplay::~DDAppDisplay() { D3DInterface::SetRegistryWriter(nullptr); }

// The flag is a static of D3DInterface, shared by every display rather than kept per display.
bool DDAppDisplay::RenderTargetFailed() const { return D3DInterface::RenderTargetFailed; }

void DDAppDisplay::ClearRenderTargetFailed() { D3DInterface::RenderTargetFailed = false; }

// Settings are rewritten on each call, so application fields changed between initialisations take
// effect at the next one.
int DDAppDisplay::Init(platform::Window* window, bool windowed)
{
    DDDisplaySettings& settings = mDD.Settings();
    settings.mWidth = mApp->mWidth;
    settings.mHeight = mApp->mHeight;
    settings.mFullScreenDepth = mApp->mFullScreenBits;
    settings.mStretchInWindow = mApp->mWidescreenAware;
    settings.mAllowPageFlip = mApp->mNoDefer;
    settings.mRun3DTest = mApp->mTest3D;
    settings.mAuto3D = mApp->mAutoEnable3D;
    settings.mMinVideoMemory3D = mApp->mMinVidMemory3D;
    settings.mRecVideoMemory3D = mApp->mRecommendedVidMemory3D;
    settings.mRegistryKey = mApp->mRegKey;
    // A new passing 3D test is reported back to the application.
    settings.mOnNew3DTest = [app = mApp] { app->Hardware3DTestPassed(); };
    const int result = mDD.Init(window, windowed);
    // This only ever sets the flag, so a later Init with good timing leaves it true.
    if (mDD.IsRefreshTimingBroken())
        mApp->mVSyncBroken = true;
    return result;
}

AppImage* DDAppDisplay::GetScreenImage() { return mDD.ScreenImage(); }

bool DDAppDisplay::HasScreenSurface()
{
    DDImage* screen = mDD.ScreenImage();
    // False when there is no screen image yet or when it has no surface.
    return screen && screen->mSurface;
}

// Each call allocates a new DDImage bound to this display's interface.
AppImage* DDAppDisplay::MakeImage() { return new DDImage(&mDD); }

} // namespace Zesty
