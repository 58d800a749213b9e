/*
 * Runs the 3D capability check behind D3DTester. Run calls MainTest, which measures video memory,
 * looks for a cached verdict in the registry store, checks the card lists and the driver's age,
 * and builds a device with two 64 x 64 textures on a 100 x 100 off-screen surface. When that
 * succeeds, RenderTests draws five scenes, and CopyPrimary reads each one back into mReadBack for
 * comparison. The results are mFailureReason, mWarning and mNoMatchingCache. A fresh result is
 * written with WriteResult before ReleaseObjects closes the store, so that order must stay. Failed
 * device calls travel as TestException, thrown by CheckResult and caught in MainTest and in each
 * scene test.
 */
#include "engine/graphics/D3DTester.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "engine/ZestyAppBase.h"
#include "engine/graphics/D3DInterface.h"
#include "engine/misc/DirectXErrorName.h"
#include "engine/misc/PathUtils.h"
#include "engine/misc/StringUtils.h"
#include "platform/d3d/device.h"
#include "platform/display/display.h"
#include "platform/registry/registry.h"
#include "platform/system/files.h"
#include "platform/system/folders.h"
#include "platform/window/window.h"

namespace Zesty {
namespace {

namespace d3d = platform::d3d;

// Stored as "Version"; a cache holding any other number is ignored, and the card is tested again.
constexpr std::uint32_t kCacheVersion = 2;
// Stored texts longer than this do not come from this program: the cache counts as damaged.
constexpr std::size_t kMaxStoredText = 4096;
// Side length of both the off-screen test surface and mReadBack.
constexpr int kSurfaceSize = 100;
// Side length of both test textures and of the images drawn through them.
constexpr int kTextureSize = 64;
constexpr int kAreaSize = 10;  // the blend tests look at the top-left 10 x 10 pixels
constexpr int kClipArea = 62;  // the clip test draws at (-2, -2), so 62 x 62 pixels are covered
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
// Where driver names without a folder are looked for.
constexpr const char* kSystemLibraryFolder = "/usr/lib";

// A String value of at most kMaxStoredText bytes (its terminator included), up to its first
// zero byte.
bool ReadBoundedText(platform::RegistryStore& store, const std::string& key, const char* name, std::string& out)
{
    platform::RegistryValue value;
    // A missing value, a wrong type or a size of 4096 bytes or more rejects the value, which makes
    // the whole cache read fail.
    if (!store.read(key, name, value) || value.type != platform::RegistryType::String ||
        value.data.size() >= kMaxStoredText)
        return false;
    out.assign(value.data.begin(), value.data.end());
    // Cuts the text at the first zero byte; if the data has no zero byte, the terminator added by
    // c_str keeps all of it.
    out.resize(std::strlen(out.c_str()));
    return true;
}

// Only a 16-bit desktop gets the 565 layout; every other depth, 24 included, gets the 32-bit
// layout.
platform::PixelFormat DesktopFormat()
{
    platform::Desktop desktop;
    platform::query_desktop(desktop);
    return desktop.bits_per_pixel == 16 ? platform::PixelFormat::rgb565() : platform::PixelFormat::xrgb8888();
}

} // namespace

D3DTester::D3DTester() = default;

D3DTester::~D3DTester() { ReleaseObjects(); }

std::string D3DTester::RegistryKeyFor(const std::string& appKey)
{
    // Example: "Game\" becomes "SOFTWARE\Game\Test3D"; a key that is empty after stripping gives
    // "SOFTWARE\Test3D".
    const std::string name = StripTrailingSeparator(appKey);
    return name.empty() ? std::string("SOFTWARE\\Test3D") : "SOFTWARE\\" + name + "\\Test3D";
}

void D3DTester::CheckResult(DDResult result, const char* call)
{
    // Only negative results count as failures; zero and positive codes pass.
    if (result < 0)
        throw TestException(std::string("DXError - ") + call + ": " + DirectXErrorName(result));
}

void D3DTester::CheckResult(d3d::DeviceResult result, const char* call) { CheckResult(ToDDResult(result), call); }

int D3DTester::OnTextureFormat(const TexturePixelFormat& format, void* context)
{
    *static_cast<unsigned*>(context) |= static_cast<unsigned>(IdentifyTextureFormat(format));
    // Returning OK keeps the enumeration going, so every listed format is collected.
    return D3DENUMRET_OK;
}

bool D3DTester::Fail(const std::string& text)
{
    // Keeps only the newest reason and returns false, so a test can end with return Fail(...).
    mFailureReason = text;
    return false;
}

void D3DTester::ReleaseObjects()
{
    // The display pointer is only cleared, never deleted. Called by the destructor and at the
    // start of MainTest, so each run starts without a device or an open store.
    mDisplay = nullptr;
    mDevice.reset();
    mTestSurface.reset();
    mTexture1.reset();
    mTexture2.reset();
    mRegistry.reset();
    mRegistryKey.clear();
}

void D3DTester::Run(platform::Window* window, platform::Display* display)
{
    // While a demo plays, nothing is tested or written; the results come only from the demo sync
    // below.
    const bool playingDemo = gZestyApp != nullptr && gZestyApp->mPlayingDemo;
    if (!playingDemo) {
        mFreshResult = false;
        // The scene tests run only when MainTest built the device. Their outcome is left in the
        // results, not in the return value.
        if (MainTest(window, display)) {
            RenderTests();
        } else if (!mFreshResult) {
            platform::RegistryValue stored;
            mNoMatchingCache = mRegistry == nullptr || !mRegistry->read(mRegistryKey, "FailureReason", stored);
            mFreshResult = true;
        }
        // WriteResult needs mRegistry, so it must run before ReleaseObjects drops the store.
        if (mFreshResult)
            WriteResult();
        ReleaseObjects();
    }
    // A recorded demo carries the verdict of the run it was recorded on.
    if (gZestyApp != nullptr) {
        mFailureReason = gZestyApp->SyncStringWithDemo(mFailureReason);
        mWarning = gZestyApp->SyncStringWithDemo(mWarning);
        mNoMatchingCache = gZestyApp->SyncBoolWithDemo(mNoMatchingCache);
    }
}

bool D3DTester::MainTest(platform::Window* window, platform::Display* display)
{
    (void)window; // the test surface is off screen; nothing is shown in the window
    try {
        // Drops anything left from an earlier run and resets the driver year, so a missing driver
        // file leaves it at 0.
        ReleaseObjects();
        mDriverYear = 0;

        const std::string config = platform::config_folder();
        // Without a config folder, mRegistry stays null: no cached result is read and none is
        // written.
        if (!config.empty()) {
            mRegistry = std::make_unique<platform::RegistryStore>(config + "/Quarnworks/Lexorb/registry");
            mRegistryKey = RegistryKeyFor(mAppRegKey);
        }

        // The one adapter of the platform: the display's, or the desktop's layout without one.
        mDisplay = display;
        const platform::PixelFormat format = display != nullptr ? display->format() : DesktopFormat();

        // The D3D8 identity is tried first. Otherwise the device identifier supplies the id,
        // driver and description, and a failed call ends the test with a TestException.
        if (!GetD3D8AdapterIdentity(mAdapterId, mDriver, mDescription)) {
            d3d::AdapterIdentity identity;
            CheckResult(d3d::get_device_identifier(identity), "GetDeviceIdentifier");
            mAdapterId = identity.id;
            mDriver = identity.driver;
            mDescription = identity.description;
        }

        platform::Desktop desktop;
        platform::query_desktop(desktop);
        std::uint64_t total = 0;
        const DDResult memoryResult = ToDDResult(d3d::get_available_video_memory(total));
        // A failed memory query only warns; the memory limits are then not checked at all.
        if (memoryResult < 0) {
            mWarning = FormatString("GetAvailableVidMem failed: %s", DirectXErrorName(memoryResult).c_str());
        } else {
            // The bytes of the visible screen are added back to the free memory. Example: 1024 x
            // 768 at 32 bits is 3,145,728 bytes; with 61 MB free, the sum is exactly 64 MB.
            const std::uint64_t screen = static_cast<std::uint64_t>(desktop.bits_per_pixel / 8) *
                                         static_cast<std::uint64_t>(desktop.height) *
                                         static_cast<std::uint64_t>(desktop.width);
            // The shift rounds down to whole megabytes.
            const std::uint64_t megabytes = (total + screen) >> 20;
            // A negative amount asks for nothing.
            if (megabytes < static_cast<std::uint64_t>(std::max(mMinVidMemory, 0)))
                return Fail("Not enough video memory.");
            if (megabytes < static_cast<std::uint64_t>(std::max(mRecVidMemory, 0)))
                mWarning = "Low video memory.";
        }
        // ReadCachedResult overwrites mWarning, so the memory warning is kept here and restored
        // when testing afresh.
        const std::string memoryWarning = mWarning;

        // A cached pass ends MainTest here with false while mFreshResult is still false. A cached
        // failure also makes ReadCachedResult return false, but execution falls through, so the
        // card is tested again.
        if (ReadCachedResult())
            return false;
        // From here on, every outcome, pass or failure, is a fresh result that Run writes to the
        // store.
        mFreshResult = true;
        mFailureReason.clear();
        mWarning = memoryWarning;

        ReadDriverYear();
        // A card that is not accepted only gets a warning; the tests still run.
        if (!IsCardAccepted(mDescription))
            mWarning = FormatString("Unsupported video card: %s", mDescription.c_str());

        CheckResult(d3d::create_surface(kSurfaceSize, kSurfaceSize, format, mTestSurface), "CreateSurface (Primary)");
        mReadBack.Allocate(kSurfaceSize, kSurfaceSize);
        CheckResult(d3d::Device::create(mTestSurface, mDevice), "CreateDevice");

        unsigned listed = 0;
        CheckResult(mDevice->enum_texture_formats(listed), "EnumTextureFormats");
        mTextureFormats = 0;
        // Walks the format bits from A8R8G8B8 up to PALETTE8 by doubling. Each listed bit is
        // turned into a pixel format and identified back, so a bit that IdentifyTextureFormat does
        // not recognise adds nothing.
        for (int bit = TEXFMT_A8R8G8B8; bit <= TEXFMT_PALETTE8; bit <<= 1) {
            if ((listed & static_cast<unsigned>(bit)) == 0)
                continue;
            TexturePixelFormat listedFormat;
            MakeTextureFormat(bit, listedFormat);
            OnTextureFormat(listedFormat, &mTextureFormats);
        }
        const bool has8888 = (mTextureFormats & TEXFMT_A8R8G8B8) != 0;
        const bool has4444 = (mTextureFormats & TEXFMT_A4R4G4B4) != 0;
        // A8R8G8B8 is preferred. A4R4G4B4 alone passes with a warning; having neither fails.
        if (!has8888) {
            mWarning = "A8R8G8B8 texture format not supported.";
            if (!has4444)
                return Fail("A4R4G4B4 and A8R8G8B8 texture formats not supported.");
        }
        // Both textures get the chosen format; the scene tests draw through mTexture1.
        const d3d::TextureFormat textureFormat = has8888 ? d3d::TextureFormat::A8R8G8B8 : d3d::TextureFormat::A4R4G4B4;
        CheckResult(mDevice->create_texture(kTextureSize, kTextureSize, textureFormat, mTexture1),
                    "CreateSurface (TextureSurface1)");
        CheckResult(mDevice->create_texture(kTextureSize, kTextureSize, textureFormat, mTexture2),
                    "CreateSurface (TextureSurfacd2)");
        return true;
    } catch (const TestException& e) {
        mFailureReason = e.Text();
        return false;
    }
}

void D3DTester::ReadDriverYear()
{
    std::string path = mDriver;
    if (path.empty())
        return;
    // A bare file name, with no separator of either kind, is prefixed with the system library
    // folder.
    if (path.find('/') == std::string::npos && path.find('\\') == std::string::npos)
        path = AddTrailingSeparator(kSystemLibraryFolder, false) + path;
    path = platform::native_path(path);
    std::int64_t seconds = 0;
    // A missing file or an unreadable time leaves mDriverYear at 0, which IsCardAccepted treats as
    // older than 2002.
    if (!platform::is_file(path) || !platform::file_write_time(path, seconds))
        return;
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm parts{};
    // The year is taken in UTC; tm_year counts from 1900.
    if (gmtime_r(&when, &parts) != nullptr)
        mDriverYear = parts.tm_year + 1900;
}

bool D3DTester::ReadCachedResult()
{
    // Starts as no match; only a complete cache that matches clears this flag.
    mNoMatchingCache = true;
    if (mRegistry == nullptr)
        return false;
    platform::RegistryStore& store = *mRegistry;
    std::uint32_t version = 0, minMemory = 0, recMemory = 0;
    // Each value must exist and match: the version, both memory amounts and the 16-byte adapter
    // id. Otherwise the cache is ignored.
    if (!store.read_dword(mRegistryKey, "Version", version) || version != kCacheVersion)
        return false;
    if (!store.read_dword(mRegistryKey, "MinVidMemory", minMemory) ||
        minMemory != static_cast<std::uint32_t>(mMinVidMemory))
        return false;
    if (!store.read_dword(mRegistryKey, "RecVidMemory", recMemory) ||
        recMemory != static_cast<std::uint32_t>(mRecVidMemory))
        return false;
    platform::RegistryValue id;
    if (!store.read(mRegistryKey, "DisplayGUID", id) || id.type != platform::RegistryType::Binary ||
        id.data.size() != mAdapterId.size() || !std::equal(mAdapterId.begin(), mAdapterId.end(), id.data.begin()))
        return false;
    std::string failure, warning;
    if (!ReadBoundedText(store, mRegistryKey, "FailureReason", failure) ||
        !ReadBoundedText(store, mRegistryKey, "Warning", warning))
        return false;
    // Both texts are kept even for a failure; MainTest then clears them and tests again.
    mFailureReason = failure;
    mWarning = warning;
    mNoMatchingCache = false;
    // True only for a cached pass, that is, an empty failure reason.
    return mFailureReason.empty();
}

void D3DTester::WriteResult()
{
    if (mRegistry == nullptr)
        return;
    platform::RegistryStore& store = *mRegistry;
    // One write of the key, not one per value.
    platform::RegistryBatch batch(store);
    // These are the same names ReadCachedResult checks. The memory amounts are written with the
    // same cast it compares with, so negative amounts still match on the next start.
    store.write_dword(mRegistryKey, "Version", kCacheVersion);
    store.write_dword(mRegistryKey, "MinVidMemory", static_cast<std::uint32_t>(mMinVidMemory));
    store.write_dword(mRegistryKey, "RecVidMemory", static_cast<std::uint32_t>(mRecVidMemory));
    store.write(mRegistryKey, "DisplayGUID", platform::RegistryType::Binary, mAdapterId.data(), mAdapterId.size());
    store.write_string(mRegistryKey, "FailureReason", mFailureReason);
    store.write_string(mRegistryKey, "Warning", mWarning);
}

bool D3DTester::FileHasMatch(std::FILE* file, const std::string& description)
{
    // Lines longer than the buffer come back in pieces, and each piece is tried on its own.
    char line[4000];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        const std::string entry = TrimWhitespace(line);
        // Blank lines are skipped. Every other entry is searched for inside the description,
        // ignoring case, so an entry "abc" matches a description "XABCY".
        if (!entry.empty() && FindNoCase(description, entry) >= 0)
            return true;
    }
    return false;
}

bool D3DTester::IsCardAccepted(const std::string& description)
{
    // Only regular files count; a directory or device with that name is treated as absent. Names
    // are relative to the working directory.
    auto open = [](const char* name) -> std::FILE* {
        std::FILE* file = std::fopen(name, "r");
        if (file != nullptr && !platform::is_regular_file(file)) {
            std::fclose(file);
            file = nullptr;
        }
        return file;
    };
    // The refused list wins: a match there rejects the card, whatever the accepted list says.
    if (std::FILE* refused = open("vhwb.dat")) {
        const bool listed = FileHasMatch(refused, description);
        std::fclose(refused);
        if (listed)
            return false;
    }
    // When an accepted list exists, only cards in it pass, and the driver year is not looked at.
    if (std::FILE* accepted = open("vhw.dat")) {
        const bool listed = FileHasMatch(accepted, description);
        std::fclose(accepted);
        return listed;
    }
    // Without lists, old drivers are trusted only for the makers known to cope.
    if (mDriverYear < 2002 && FindNoCase(description, "nvidia") < 0 && FindNoCase(description, "radeon") < 0 &&
        FindNoCase(description, "ati ") < 0)
        return false;
    return true;
}

void D3DTester::CopyPrimary()
{
    platform::SurfaceLock lock;
    CheckResult(d3d::lock_surface(*mTestSurface, lock), "CopyPrimary Lock");
    // The surface's bit depth picks the reader. Each error path unlocks the surface before
    // throwing.
    switch (lock.format.bits) {
    case 32: CopySurfaceToTestImage32(mReadBack, lock); break;
    case 16: CopySurfaceToTestImage16(mReadBack, lock); break;
    case 24:
        d3d::unlock_surface(*mTestSurface);
        throw TestException("Can't test 24-bit mode.");
    default:
        d3d::unlock_surface(*mTestSurface);
        throw TestException("Invalid Color Depth");
    }
    d3d::unlock_surface(*mTestSurface);
}

bool D3DTester::RenderTests()
{
    // Stops at the first failing test, whose reason stays in mFailureReason; mWarning holds only
    // the last warning set.
    return TestAlphaBlend() && TestAdditiveBlend() && TestAlphaAddBlend() && TestAlphaModulatedBlend() &&
           TestClipping();
}

void D3DTester::BeginTestScene(const char* srcBlendName, int srcBlend, const char* destBlendName, int destBlend)
{
    // Each scene starts from a black target, with blending on and the two given factors; the names
    // only label errors.
    CheckResult(mDevice->begin_scene(), "");
    CheckResult(mDevice->clear(kBlack), "Clear");
    CheckResult(mDevice->set_render_state(d3d::RenderState::AlphaBlendEnable, 1), "D3DRENDERSTATE_ALPHABLENDENABLE, TRUE");
    CheckResult(mDevice->set_render_state(d3d::RenderState::SrcBlend, static_cast<std::uint32_t>(srcBlend)),
                srcBlendName);
    CheckResult(mDevice->set_render_state(d3d::RenderState::DestBlend, static_cast<std::uint32_t>(destBlend)),
                destBlendName);
}

bool D3DTester::RunSceneTest(const char* srcBlendName, int srcBlend, const char* destBlendName, int destBlend,
                             bool modulateAlpha, std::uint32_t first, std::uint32_t second, std::uint32_t secondColor,
                             std::uint32_t expected, const char* failure, const char* warning)
{
    try {
        // The first fill is drawn as the destination, then the second fill over it with the blend.
        // secondColor is passed as Draw's colour; the modulated test uses it to carry alpha.
        BeginTestScene(srcBlendName, srcBlend, destBlendName, destBlend);
        if (modulateAlpha)
            CheckResult(mDevice->set_stage_state(d3d::StageState::AlphaOp, 4), "D3DTSS_ALPHAOP, D3DTOP_MODULATE");
        CheckResult(mDevice->set_render_state(d3d::RenderState::CullMode, 1), "D3DRENDERSTATE_CULLMODE, D3DCULL_NONE");
        D3DTestImage image;
        image.Allocate(kTextureSize, kTextureSize);
        std::fill_n(image.GetPixels(), kTextureSize * kTextureSize, first);
        image.Draw(*mDevice, mTexture1, 0, 0, kWhite);
        std::fill_n(image.GetPixels(), kTextureSize * kTextureSize, second);
        image.Draw(*mDevice, mTexture1, 0, 0, secondColor);
        // The scene is ended before the read-back. The catch also ends it, so a failed call does
        // not leave the scene open.
        mDevice->end_scene();
        CopyPrimary();
    } catch (const TestException& e) {
        mDevice->end_scene();
        return Fail(e.Text());
    }
    int count = 0;
    // Only the top-left 10 x 10 pixels are judged. Any pixel beyond the tolerance fails the test;
    // an area that is close but not exactly uniform only warns.
    const bool uniform = mReadBack.CountMismatches(expected, count, kAreaSize, kAreaSize);
    if (count > 0)
        return Fail(failure);
    if (!uniform)
        mWarning = warning;
    return true;
}

bool D3DTester::TestAlphaBlend()
{
    // Opaque blue, then red at alpha 0x80 mixed by source alpha: red ends near 0x80 and blue near
    // 0x7F, so 0x7F007F is expected within the tolerance.
    return RunSceneTest("D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA", 5, "D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA",
                        6, false, 0xFF0000FFu, 0x80FF0000u, kWhite, 0x7F007Fu, "Alpha blend Not Supported",
                        "Alpha blend test not uniform.");
}

bool D3DTester::TestAdditiveBlend()
{
    // 0x40 plus 0x40 in each channel gives 0x808080.
    return RunSceneTest("D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE", 2, "D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE", 2, false,
                        0xFF404040u, 0xFF404040u, kWhite, 0x808080u, "Additive blend not supported.",
                        "Additive blend test not uniform.");
}

bool D3DTester::TestAlphaAddBlend()
{
    // Grey 0x80 scaled by its alpha of 0x80 is about 0x40; added to the 0x40 below, this again
    // gives 0x808080.
    return RunSceneTest("D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA", 5, "D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE", 2,
                        false, 0xFF404040u, 0x80808080u, kWhite, 0x808080u, "AlphaAdd blend not supported.",
                        "AlphaAdd blend test not uniform.");
}

bool D3DTester::TestAlphaModulatedBlend()
{
    // The red is opaque; its alpha of 0x80 comes from the colour 0x80FFFFFF through modulation, so
    // the expected mix is the same as for the plain alpha blend.
    return RunSceneTest("D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA", 5, "D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA",
                        6, true, 0xFF0000FFu, 0xFFFF0000u, 0x80FFFFFFu, 0x7F007Fu, "AlphaModulated blend not supported.",
                        "AlphaModulated blend test not uniform.");
}

bool D3DTester::TestClipping()
{
    try {
        BeginTestScene("D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA", 5, "D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA",
                       6);
        CheckResult(mDevice->set_render_state(d3d::RenderState::CullMode, 1), "D3DRENDERSTATE_CULLMODE, D3DCULL_NONE");
        D3DTestImage image;
        image.Allocate(kTextureSize, kTextureSize);
        image.FillStripes();
        // Drawn at (-2, -2), so two columns and two rows fall off the surface. The shift is even,
        // so surface column 0 still shows an even, black column, and the stripe check starts with
        // black.
        image.Draw(*mDevice, mTexture1, -2, -2, kWhite);
        mDevice->end_scene();
        CopyPrimary();
    } catch (const TestException& e) {
        mDevice->end_scene();
        return Fail(e.Text());
    }
    // Wrong stripes only warn; this test fails only when a call throws.
    if (mReadBack.CountStripeErrors(kClipArea, kClipArea, 0, 0) > 0)
        mWarning = "Clip problem detected.";
    return true;
}

bool GetD3D8AdapterIdentity(std::array<std::uint8_t, 16>& id, std::string& driver, std::string& description)
{
    (void)id;
    (void)driver;
    (void)description;
    return false;
}

} // namespace Zesty
