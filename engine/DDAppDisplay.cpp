#include "engine/DDAppDisplay.h"

#include "engine/ZestyAppBase.h"
#include "engine/graphics/DDImage.h"

namespace Zesty {

DDAppDisplay::DDAppDisplay(ZestyAppBase* app) : mApp(app), mDD(app, DDDisplaySettings{}) {}

DDAppDisplay::~DDAppDisplay() = default;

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
    const int result = mDD.Init(window, windowed);
    if (mDD.IsRefreshTimingBroken())
        mApp->mVSyncBroken = true;
    return result;
}

AppImage* DDAppDisplay::GetScreenImage() { return mDD.ScreenImage(); }

bool DDAppDisplay::HasScreenSurface()
{
    DDImage* screen = mDD.ScreenImage();
    return screen && screen->mSurface;
}

AppImage* DDAppDisplay::MakeImage() { return new DDImage(&mDD); }

} // namespace Zesty
