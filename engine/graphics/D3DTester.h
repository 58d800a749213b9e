#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "engine/graphics/D3DTestImage.h"
#include "engine/graphics/D3DUtil.h"
#include "engine/graphics/DDInterface.h"

namespace platform {
class Display;
class RegistryStore;
class Window;
} // namespace platform

namespace Zesty {

// Decides once per start whether the display may draw through the 3D device: checks
// video memory, the card lists and the driver's age, makes a device on a 100 x 100
// off-screen surface and draws five small scenes whose pixels it reads back. A pass is
// cached in the registry key "SOFTWARE\<application key>\Test3D" for this adapter and
// these memory amounts and reused without drawing; a failure is tested again each start.
//
// The display sets the application's registry key name and memory amounts, calls Run
// and reads the three results.
class D3DTester {
public:
    // A failed call of the test or an unreadable test surface; the text says which.
    class TestException : public std::exception {
    public:
        explicit TestException(std::string text) : mText(std::move(text)) {}
        const std::string& Text() const { return mText; }

    private:
        std::string mText;
    };

    D3DTester();
    virtual ~D3DTester();
    D3DTester(const D3DTester&) = delete;
    D3DTester& operator=(const D3DTester&) = delete;

    // Runs the test (not while a demo plays) and leaves the three results. display: the
    // display whose pixel format the test surface takes, or null for the desktop's.
    void Run(platform::Window* window, platform::Display* display);
    // Up to the device and the test textures; true when the scene tests are to run.
    bool MainTest(platform::Window* window, platform::Display* display);
    // The five scene tests in order, stopping at the first that fails.
    bool RenderTests();
    bool TestAlphaBlend();
    bool TestAdditiveBlend();
    bool TestAlphaAddBlend();
    bool TestAlphaModulatedBlend();
    bool TestClipping();

    // True when the registry holds a passing result for this adapter and these amounts.
    bool ReadCachedResult();
    // Writes "Version", "MinVidMemory", "RecVidMemory", "DisplayGUID", "FailureReason"
    // and "Warning".
    void WriteResult();
    bool IsCardAccepted(const std::string& description);
    // Some trimmed, non-empty line of the open text file occurs in the description.
    static bool FileHasMatch(std::FILE* file, const std::string& description);
    bool Fail(const std::string& text);
    // Throws TestException "DXError - <call>: <error name>" for a failure.
    static void CheckResult(DDResult result, const char* call);
    static void CheckResult(platform::d3d::DeviceResult result, const char* call);
    // Reads the test surface into the read-back image.
    void CopyPrimary();
    // Drops the device, surfaces, textures and the adapter, and closes the registry key.
    void ReleaseObjects();
    // Format enumeration: adds the format's bit to the unsigned set context points to.
    static int OnTextureFormat(const TexturePixelFormat& format, void* context);

    // The registry key of the cached result for an application key name.
    static std::string RegistryKeyFor(const std::string& appKey);

    // Set by the display before Run.
    std::string mAppRegKey;   // the application's registry key name
    int mMinVidMemory = 0;    // megabytes
    int mRecVidMemory = 0;    // megabytes

    // Results.
    std::string mFailureReason; // not empty: 3D must not be used
    std::string mWarning;       // not empty: 3D works but is doubtful
    bool mNoMatchingCache = false;

    // What the run found.
    std::array<std::uint8_t, 16> mAdapterId{};
    std::string mDriver;
    std::string mDescription;
    int mDriverYear = 0;
    bool mFreshResult = false;
    D3DTestImage mReadBack;

private:
    bool RunSceneTest(const char* srcBlendName, int srcBlend, const char* destBlendName, int destBlend,
                      bool modulateAlpha, std::uint32_t first, std::uint32_t second, std::uint32_t secondColor,
                      std::uint32_t expected, const char* failure, const char* warning);
    void BeginTestScene(const char* srcBlendName, int srcBlend, const char* destBlendName, int destBlend);
    void ReadDriverYear();

    platform::Display* mDisplay = nullptr;
    std::shared_ptr<platform::Surface> mTestSurface;
    std::shared_ptr<platform::d3d::Texture> mTexture1;
    std::shared_ptr<platform::d3d::Texture> mTexture2;
    std::unique_ptr<platform::d3d::Device> mDevice;
    std::unique_ptr<platform::RegistryStore> mRegistry; // open while the key is
    std::string mRegistryKey;
    unsigned mTextureFormats = 0;
};

// The adapter's identity through a second interface that this platform does not have:
// always false.
bool GetD3D8AdapterIdentity(std::array<std::uint8_t, 16>& id, std::string& driver, std::string& description);

} // namespace Zesty
