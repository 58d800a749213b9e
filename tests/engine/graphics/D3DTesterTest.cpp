// The 3D capability test on the platform's device: the cached verdict in the registry,
// every failure and warning it can give, the card lists and the driver's age.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utime.h>

#include "support/TestSupport.h"
#include "engine/graphics/D3DInterface.h"
#include "engine/graphics/D3DTester.h"
#include "engine/misc/DirectXErrorName.h"
#include "platform/d3d/device.h"
#include "platform/registry/registry.h"
#include "platform/system/folders.h"
#include "platform/window/window.h"

using namespace Zesty;
namespace d3d = platform::d3d;

namespace {

// The application key every Run hands the tester unless told otherwise. kTestKey below is the key
// that RegistryKeyFor derives from it, by the rule checked in RegistryKeyFollowsTheApplicationKey.
// The cached verdict is read from and written to that key.
const char* const kAppKey = "Quarnworks\\LexorbTest\\";
const char* const kTestKey = "SOFTWARE\\Quarnworks\\LexorbTest\\Test3D";

// The name a failed device call carries in the tester's texts.
std::string ErrorName(d3d::DeviceResult result) { return DirectXErrorName(ToDDResult(result)); }

// Builds a UTC timestamp for noon on 15 June of the given year; tm_mon counts from zero, so 5 is
// June. A date in mid-year stays in the same calendar year whether it is read back as UTC or local
// time.
std::time_t TimeIn(int year)
{
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = 5;
    parts.tm_mday = 15;
    parts.tm_hour = 12;
    return timegm(&parts);
}

// Settings, the working folder (where the card lists are looked for) and an off-screen
// 1024 x 768 desktop of the given depth, all put back afterwards; the adapter as it
// comes, with its calls logged.
class TesterTest : public ::testing::Test {
protected:
    // Each test gets its own configuration home, so the registry store lands under mDir/config
    // where Store() looks. The working folder becomes mDir, so card lists and driver files written
    // there are the ones the tester sees. The adapter, injected faults and call log all start
    // clean.
    void SetUp() override
    {
        // Remember whether the variable was set at all, so TearDown can unset rather than blank
        // it.
        if (const char* config = std::getenv("XDG_CONFIG_HOME"))
            mOldConfig = config;
        setenv("XDG_CONFIG_HOME", (mDir.path() + "/config").c_str(), 1);
        mOldFolder = platform::current_folder();
        // ASSERT here aborts the test before any run, if the working folder cannot be changed.
        ASSERT_TRUE(platform::set_current_folder(mDir.path()));
        SetDesktopBits(32);
        // Earlier tests change video memory, surface depth and identity; resetting stops those
        // changes leaking in.
        d3d::reset_adapter();
        d3d::clear_faults();
        d3d::set_call_logging(true);
        // The log starts empty, so Calls counts only what this test causes.
        d3d::clear_call_log();
    }

    // Undoes SetUp in reverse order, ending with the environment variable it replaced.
    void TearDown() override
    {
        d3d::set_call_logging(false);
        d3d::clear_call_log();
        d3d::clear_faults();
        d3d::reset_adapter();
        platform::set_offscreen(false);
        platform::set_current_folder(mOldFolder);
        if (mOldConfig)
            setenv("XDG_CONFIG_HOME", mOldConfig->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    // At 1024 x 768, 32 bits is 3,145,728 bytes (3 MB) of desktop and 16 bits half that; the
    // memory cases rely on the 3 MB figure.
    void SetDesktopBits(int bits)
    {
        platform::Desktop desktop;
        desktop.width = 1024;
        desktop.height = 768;
        desktop.bits_per_pixel = bits;
        platform::set_offscreen(true, desktop);
    }

    // Makes a new tester for every call, so runs share nothing but the registry store and the
    // adapter. Memory amounts are in MB, the same units as the stored MinVidMemory and
    // RecVidMemory. The call log is cleared first, so Calls afterwards sees this run alone.
    std::unique_ptr<D3DTester> Run(int minMemory = 0, int recMemory = 0, const std::string& appKey = kAppKey)
    {
        d3d::clear_call_log();
        auto tester = std::make_unique<D3DTester>();
        tester->mAppRegKey = appKey;
        tester->mMinVidMemory = minMemory;
        tester->mRecVidMemory = recMemory;
        tester->Run(nullptr, nullptr);
        return tester;
    }

    // The store the tester writes to, as a new start would see it.
    std::unique_ptr<platform::RegistryStore> Store() const
    {
        // The file path does not depend on mAppRegKey; a run with an empty key still writes into
        // this same store, only under another key.
        return std::make_unique<platform::RegistryStore>(mDir.path() + "/config/Quarnworks/Lexorb/registry");
    }

    // Counts log records of one call kind since the last clear, which is usually the start of the
    // latest Run.
    static int Calls(d3d::Call call)
    {
        const auto& log = d3d::call_log();
        return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const auto& r) { return r.call == call; }));
    }

    // A file dated in the given year, for an old or a new driver.
    std::string DatedFile(const std::string& name, int year) const
    {
        // Both the access and the modification time are set to noon in mid-June of the year. A
        // failing utime is reported without stopping the test.
        const std::string path = mDir.file(name);
        testsupport::write_file(path, "driver");
        utimbuf times{TimeIn(year), TimeIn(year)};
        EXPECT_EQ(utime(path.c_str(), &times), 0);
        return path;
    }

    // Holds the configuration home, the card lists and the dated driver files for one test.
    testsupport::TempDir mDir;

private:
    // Empty means the variable was unset before the test, not set to an empty string.
    std::optional<std::string> mOldConfig;
    std::string mOldFolder;
};

// ---------------------------------------------------------------------------------------
// The cached verdict.

class TesterPass : public TesterTest, public ::testing::WithParamInterface<int> {};

// The first run finds no cache, so it tests the device and stores every key the next start
// compares. The second run with the same amounts must match that cache, creating neither a device
// nor a surface.
TEST_P(TesterPass, APassIsStoredAndTheNextStartMakesNoDevice)
{
    SetDesktopBits(GetParam());
    auto first = Run(4, 8);
    EXPECT_EQ(first->mFailureReason, "");
    EXPECT_EQ(first->mWarning, "");
    EXPECT_TRUE(first->mNoMatchingCache);
    EXPECT_EQ(Calls(d3d::Call::CreateDevice), 1);
    EXPECT_EQ(Calls(d3d::Call::DrawPrimitive), 9); // two quads in each blend test, one in the clip test

    // The store file is opened anew, so only values the tester actually persisted are seen.
    auto store = Store();
    std::uint32_t value = 0;
    ASSERT_TRUE(store->read_dword(kTestKey, "Version", value));
    EXPECT_EQ(value, 2u);
    ASSERT_TRUE(store->read_dword(kTestKey, "MinVidMemory", value));
    EXPECT_EQ(value, 4u);
    ASSERT_TRUE(store->read_dword(kTestKey, "RecVidMemory", value));
    EXPECT_EQ(value, 8u);
    platform::RegistryValue id;
    ASSERT_TRUE(store->read(kTestKey, "DisplayGUID", id));
    EXPECT_EQ(id.type, platform::RegistryType::Binary);
    // The stored DisplayGUID must be byte for byte the adapter's identity id.
    EXPECT_TRUE(std::equal(id.data.begin(), id.data.end(), d3d::adapter().identity.id.begin(),
                           d3d::adapter().identity.id.end()));
    // Starting from "x" shows that read_string really overwrote it with an empty text.
    std::string text = "x";
    ASSERT_TRUE(store->read_string(kTestKey, "FailureReason", text));
    EXPECT_EQ(text, "");
    ASSERT_TRUE(store->read_string(kTestKey, "Warning", text));
    EXPECT_EQ(text, "");

    auto second = Run(4, 8);
    EXPECT_EQ(Calls(d3d::Call::CreateDevice), 0);
    EXPECT_EQ(Calls(d3d::Call::CreateSurface), 0);
    EXPECT_EQ(second->mFailureReason, "");
    EXPECT_FALSE(second->mNoMatchingCache);
}

// Names the instances 16Bits and 32Bits.
INSTANTIATE_TEST_SUITE_P(DesktopDepths, TesterPass, ::testing::Values(16, 32),
                         [](const auto& info) { return std::to_string(info.param) + "Bits"; });

TEST_F(TesterTest, ACachedPassKeepsItsWarning)
{
    // 64 MB of video memory and a 3 MB desktop: a recommendation of 100 MB warns.
    EXPECT_EQ(Run(0, 100)->mWarning, "Low video memory.");
    auto store = Store();
    // A warning the tester would never compute is planted in the store. Seeing it returned proves
    // a cached pass reports the stored warning rather than recomputing one.
    ASSERT_TRUE(store->write_string(kTestKey, "Warning", "Unsupported video card: Remembered"));
    auto again = Run(0, 100);
    EXPECT_EQ(Calls(d3d::Call::CreateDevice), 0);
    EXPECT_EQ(again->mWarning, "Unsupported video card: Remembered");
    EXPECT_FALSE(again->mNoMatchingCache);
}

// One way to spoil the cache between a seeding run with 4 and 8 MB and a second run.
struct RetestCase {
    const char* name;
    // Null leaves the stored values as the seeding run wrote them.
    std::function<void(platform::RegistryStore&)> change; // of the stored values
    int minMemory, recMemory;
    // True flips one bit of the adapter's id before the second run.
    bool otherAdapter;
    bool noMatchingCache; // after the new test
};

class TesterRetest : public TesterTest, public ::testing::WithParamInterface<RetestCase> {};

TEST_P(TesterRetest, TestsAgainAndRewritesTheCache)
{
    const RetestCase& c = GetParam();
    // Seeds the cache with a pass for 4 and 8 MB.
    Run(4, 8);
    {
        auto store = Store();
        if (c.change)
            c.change(*store);
    }
    if (c.otherAdapter)
        d3d::adapter().identity.id[15] ^= 0x80;
    auto tester = Run(c.minMemory, c.recMemory);
    EXPECT_EQ(Calls(d3d::Call::CreateDevice), 1);
    EXPECT_EQ(tester->mFailureReason, "");
    // For StoredFailure the cache still matches, so mNoMatchingCache stays false even though the
    // test runs again. Every other row counts as no match.
    EXPECT_EQ(tester->mNoMatchingCache, c.noMatchingCache);

    // The fresh verdict replaced whatever was there: the next start reuses it.
    auto next = Run(c.minMemory, c.recMemory);
    EXPECT_EQ(Calls(d3d::Call::CreateDevice), 0);
    EXPECT_EQ(next->mFailureReason, "");
    EXPECT_FALSE(next->mNoMatchingCache);
}

// StoredFailure keeps all keys but records a failure, which forces a new test. The next rows
// change one compared fact each: version, minimum, recommendation, adapter. The last five damage a
// value's type, length or presence. OverlongWarning's 4096 characters exceed the bound that
// StoredTextsUpToTheirBoundAreReused shows 4095 characters still meet.
INSTANTIATE_TEST_SUITE_P(
    Changes, TesterRetest,
    ::testing::Values(
        RetestCase{"StoredFailure",
                   [](platform::RegistryStore& s) { s.write_string(kTestKey, "FailureReason", "Alpha blend Not Supported"); },
                   4, 8, false, false},
        RetestCase{"OtherVersion", [](platform::RegistryStore& s) { s.write_dword(kTestKey, "Version", 3); }, 4, 8,
                   false, true},
        RetestCase{"OtherMinimum", nullptr, 5, 8, false, true},
        RetestCase{"OtherRecommendation", nullptr, 4, 9, false, true},
        RetestCase{"OtherAdapter", nullptr, 4, 8, true, true},
        // A damaged cache counts as no match.
        RetestCase{"VersionAsText", [](platform::RegistryStore& s) { s.write_string(kTestKey, "Version", "2"); }, 4, 8,
                   false, true},
        RetestCase{"ShortAdapterId",
                   [](platform::RegistryStore& s) {
                       // A 15-byte binary value stands where the adapter id is expected.
                       s.write(kTestKey, "DisplayGUID", platform::RegistryType::Binary, "0123456789abcde", 15);
                   },
                   4, 8, false, true},
        RetestCase{"FailureAsNumber", [](platform::RegistryStore& s) { s.write_dword(kTestKey, "FailureReason", 0); },
                   4, 8, false, true},
        RetestCase{"OverlongWarning",
                   [](platform::RegistryStore& s) { s.write_string(kTestKey, "Warning", std::string(4096, 'w')); }, 4,
                   8, false, true},
        RetestCase{"MissingWarning", [](platform::RegistryStore& s) { s.erase(kTestKey, "Warning"); }, 4, 8, false,
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

// A 4095-character warning is still reused without a new device test; 4096 characters already
// forces one.
TEST_F(TesterTest, StoredTextsUpToTheirBoundAreReused)
{
    Run();
    const std::string longest(4095, 'w');
    ASSERT_TRUE(Store()->write_string(kTestKey, "Warning", longest));
    auto tester = Run();
    EXPECT_EQ(Calls(d3d::Call::CreateDevice), 0);
    EXPECT_EQ(tester->mWarning, longest);
}

TEST_F(TesterTest, TooLittleMemoryFailsBeforeTheCacheIsRead)
{
    Run();
    // 1 MB of video memory and the 3 MB desktop are below the minimum of 5 MB.
    d3d::adapter().caps.video_memory = 1u << 20;
    auto tester = Run(5, 5);
    EXPECT_EQ(tester->mFailureReason, "Not enough video memory.");
    EXPECT_EQ(Calls(d3d::Call::CreateDevice), 0);
    EXPECT_FALSE(tester->mNoMatchingCache); // a "FailureReason" was stored
    std::string stored;
    ASSERT_TRUE(Store()->read_string(kTestKey, "FailureReason", stored));
    EXPECT_EQ(stored, "Not enough video memory.");

    // On a first start the same failure finds no cache.
    d3d::clear_call_log();
    // A different application key maps to a key with no cache, so the same failure reports no
    // match.
    auto fresh = Run(5, 5, "Quarnworks\\Other");
    EXPECT_EQ(fresh->mFailureReason, "Not enough video memory.");
    EXPECT_TRUE(fresh->mNoMatchingCache);
}

// An empty application key gives just SOFTWARE\Test3D. A missing trailing backslash is added, and
// forward slashes are kept as written, with only a backslash appended.
TEST_F(TesterTest, RegistryKeyFollowsTheApplicationKey)
{
    struct Case {
        const char* appKey;
        const char* key;
    };
    for (const Case& c : {Case{"", "SOFTWARE\\Test3D"}, Case{"Quarnworks\\Lexorb\\", "SOFTWARE\\Quarnworks\\Lexorb\\Test3D"},
                          Case{"Quarnworks\\Lexorb", "SOFTWARE\\Quarnworks\\Lexorb\\Test3D"},
                          Case{"Quarnworks/Lexorb/", "SOFTWARE\\Quarnworks/Lexorb\\Test3D"}})
        EXPECT_EQ(D3DTester::RegistryKeyFor(c.appKey), c.key) << c.appKey;

    // A full run with the empty key writes its verdict under SOFTWARE\Test3D in the usual store
    // file.
    Run(0, 0, "");
    std::uint32_t version = 0;
    ASSERT_TRUE(Store()->read_dword("SOFTWARE\\Test3D", "Version", version));
    EXPECT_EQ(version, 2u);
}

// ---------------------------------------------------------------------------------------
// Failures and warnings, one row each.

struct FaultCase {
    const char* name;
    std::function<void()> setup;   // adapter settings and injected faults, before the run
    // Called through the member pointer after MainTest, so one scene test's failure or warning is
    // seen without the others running.
    bool (D3DTester::*test)();     // one scene test on its own; null: the whole run
    int minMemory, recMemory;
    std::string failure;           // a DXError text ends in the error's name
    std::string warning;
};

class TesterFault : public TesterTest, public ::testing::WithParamInterface<FaultCase> {};

// Null test runs the whole tester through Run. Otherwise MainTest must succeed first, the chosen
// scene test runs alone, and ReleaseObjects is called afterwards.
TEST_P(TesterFault, GivesItsText)
{
    const FaultCase& c = GetParam();
    if (c.setup)
        c.setup();
    std::unique_ptr<D3DTester> tester;
    if (c.test == nullptr) {
        tester = Run(c.minMemory, c.recMemory);
    } else {
        tester = std::make_unique<D3DTester>();
        tester->mAppRegKey = kAppKey;
        ASSERT_TRUE(tester->MainTest(nullptr, nullptr));
        ((*tester).*c.test)();
        tester->ReleaseObjects();
    }
    EXPECT_EQ(tester->mFailureReason, c.failure);
    EXPECT_EQ(tester->mWarning, c.warning);
}

// The failure text for an InvalidCall injected into the named call. An empty label, as in the
// BeginScene row, gives "DXError - : " followed by the error name.
std::string DXError(const char* call) { return std::string("DXError - ") + call + ": " + ErrorName(d3d::DeviceResult::InvalidCall); }

// Arms a single InvalidCall failure. The pass argument picks which occurrence of the call fails:
// Texture1Fails and Texture2Fails show 0 hitting the first texture creation and 1 the second.
auto Fault(d3d::Call call, int pass = 0)
{
    return [=] { d3d::fail_next(call, d3d::DeviceResult::InvalidCall, pass); };
}

auto IgnoreBlend(d3d::Blend blend)
{
    // Assigning replaces the whole mask, so only this one blend is ignored.
    return [=] { d3d::adapter().faults.ignored_blends = 1u << static_cast<int>(blend); };
}

void Noise() { d3d::adapter().faults.noise = true; }

// The default adapter has 64 MB, which with the 3 MB desktop gives 67. So 68 warns, 67 does not,
// and the minimum check passes at equality: 2 + 3 meets 5, 1 + 3 fails 5. Negative amounts never
// fail. A failed memory query only warns, even against 1000 MB. No8888Nor4444 shows a run can end
// with both a failure and a warning.
INSTANTIATE_TEST_SUITE_P(
    Texts, TesterFault,
    ::testing::Values(
        FaultCase{"Depth24", [] { d3d::adapter().surface_bits = 24; }, nullptr, 0, 0, "Can't test 24-bit mode.", ""},
        FaultCase{"Depth8", [] { d3d::adapter().surface_bits = 8; }, nullptr, 0, 0, "Invalid Color Depth", ""},
        FaultCase{"NotEnoughMemory", [] { d3d::adapter().caps.video_memory = 1u << 20; }, nullptr, 5, 0,
                  "Not enough video memory.", ""},
        FaultCase{"MemoryAtTheMinimum", [] { d3d::adapter().caps.video_memory = 2u << 20; }, nullptr, 5, 5, "", ""},
        FaultCase{"LowMemory", nullptr, nullptr, 0, 68, "", "Low video memory."},
        FaultCase{"MemoryAtTheRecommendation", nullptr, nullptr, 67, 67, "", ""},
        FaultCase{"NegativeAmounts", [] { d3d::adapter().caps.video_memory = 1u << 20; }, nullptr, -1, -1, "", ""},
        FaultCase{"MemoryQueryFails", Fault(d3d::Call::GetAvailableVidMem), nullptr, 1000, 1000, "",
                  "GetAvailableVidMem failed: " + ErrorName(d3d::DeviceResult::InvalidCall)},
        FaultCase{"No8888", [] { d3d::adapter().caps.texture_formats = 2 | 4 | 8; }, nullptr, 0, 0, "",
                  "A8R8G8B8 texture format not supported."},
        FaultCase{"No8888Nor4444", [] { d3d::adapter().caps.texture_formats = 4 | 8; }, nullptr, 0, 0,
                  "A4R4G4B4 and A8R8G8B8 texture formats not supported.", "A8R8G8B8 texture format not supported."},
        FaultCase{"IdentityFails", Fault(d3d::Call::GetDeviceIdentifier), nullptr, 0, 0,
                  DXError("GetDeviceIdentifier"), ""},
        FaultCase{"SurfaceFails", Fault(d3d::Call::CreateSurface), nullptr, 0, 0, DXError("CreateSurface (Primary)"),
                  ""},
        FaultCase{"DeviceFails", Fault(d3d::Call::CreateDevice), nullptr, 0, 0, DXError("CreateDevice"), ""},
        FaultCase{"FormatsFail", Fault(d3d::Call::EnumTextureFormats), nullptr, 0, 0, DXError("EnumTextureFormats"),
                  ""},
        FaultCase{"Texture1Fails", Fault(d3d::Call::CreateTexture), nullptr, 0, 0,
                  DXError("CreateSurface (TextureSurface1)"), ""},
        FaultCase{"Texture2Fails", Fault(d3d::Call::CreateTexture, 1), nullptr, 0, 0,
                  DXError("CreateSurface (TextureSurfacd2)"), ""},
        FaultCase{"BeginSceneFails", Fault(d3d::Call::BeginScene), nullptr, 0, 0, DXError(""), ""},
        FaultCase{"ClearFails", Fault(d3d::Call::Clear), nullptr, 0, 0, DXError("Clear"), ""},
        FaultCase{"BlendEnableFails", Fault(d3d::Call::SetRenderState), nullptr, 0, 0,
                  DXError("D3DRENDERSTATE_ALPHABLENDENABLE, TRUE"), ""},
        FaultCase{"AdditiveDestBlendFails", Fault(d3d::Call::SetRenderState, 6), nullptr, 0, 0,
                  DXError("D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE"), ""},
        FaultCase{"CullModeFails", Fault(d3d::Call::SetRenderState, 3), nullptr, 0, 0,
                  DXError("D3DRENDERSTATE_CULLMODE, D3DCULL_NONE"), ""},
        FaultCase{"ModulateFails", Fault(d3d::Call::SetTextureStageState), nullptr, 0, 0,
                  DXError("D3DTSS_ALPHAOP, D3DTOP_MODULATE"), ""},
        FaultCase{"LockFails", Fault(d3d::Call::LockSurface), nullptr, 0, 0, DXError("CopyPrimary Lock"), ""},
        FaultCase{"DrawFails", Fault(d3d::Call::DrawPrimitive), nullptr, 0, 0, DXError("DrawPrimitive"), ""},
        FaultCase{"AlphaBlendWrong", IgnoreBlend(d3d::Blend::InvSrcAlpha), nullptr, 0, 0, "Alpha blend Not Supported",
                  ""},
        FaultCase{"AdditiveBlendWrong", IgnoreBlend(d3d::Blend::One), nullptr, 0, 0, "Additive blend not supported.",
                  ""},
        FaultCase{"AlphaAddBlendWrong", IgnoreBlend(d3d::Blend::One), &D3DTester::TestAlphaAddBlend, 0, 0,
                  "AlphaAdd blend not supported.", ""},
        FaultCase{"AlphaModulatedBlendWrong", IgnoreBlend(d3d::Blend::InvSrcAlpha),
                  &D3DTester::TestAlphaModulatedBlend, 0, 0, "AlphaModulated blend not supported.", ""},
        FaultCase{"AlphaNotUniform", Noise, &D3DTester::TestAlphaBlend, 0, 0, "", "Alpha blend test not uniform."},
        FaultCase{"AdditiveNotUniform", Noise, &D3DTester::TestAdditiveBlend, 0, 0, "",
                  "Additive blend test not uniform."},
        FaultCase{"AlphaAddNotUniform", Noise, &D3DTester::TestAlphaAddBlend, 0, 0, "",
                  "AlphaAdd blend test not uniform."},
        FaultCase{"AlphaModulatedNotUniform", Noise, &D3DTester::TestAlphaModulatedBlend, 0, 0, "",
                  "AlphaModulated blend test not uniform."},
        // The last warning of a run stands.
        FaultCase{"NoiseOverTheWholeRun", Noise, nullptr, 0, 0, "", "AlphaModulated blend test not uniform."},
        FaultCase{"ClipShifted", [] { d3d::adapter().faults.texel_shift = 1.0f; }, nullptr, 0, 0, "",
                  "Clip problem detected."},
        FaultCase{"ClipShiftedWithLowMemory", [] { d3d::adapter().faults.texel_shift = 1.0f; }, nullptr, 0, 100, "",
                  "Clip problem detected."}),
    [](const auto& info) { return std::string(info.param.name); });

// Each failure must still be followed by its ending call: EndScene after a failed draw,
// UnlockSurface after reading a 24- or 8-bit surface. BeginScene appearing once shows that later
// scene tests were skipped.
TEST_F(TesterTest, AFailedSceneIsEndedAndAnUnreadableSurfaceUnlocked)
{
    struct Case {
        std::function<void()> setup;
        d3d::Call failed; // the call after which the scene or the lock is given back
        d3d::Call ending;
    };
    for (const Case& c : {Case{Fault(d3d::Call::DrawPrimitive), d3d::Call::DrawPrimitive, d3d::Call::EndScene},
                          Case{[] { d3d::adapter().surface_bits = 24; }, d3d::Call::LockSurface,
                               d3d::Call::UnlockSurface},
                          Case{[] { d3d::adapter().surface_bits = 8; }, d3d::Call::LockSurface,
                               d3d::Call::UnlockSurface}}) {
        // SetUp resets only once, so each loop case starts from the default adapter here.
        d3d::reset_adapter();
        c.setup();
        Run();
        const auto& log = d3d::call_log();
        // The ending call is searched from the first failed call onward, so it must come after it.
        auto failed = std::find_if(log.begin(), log.end(), [&](const auto& r) { return r.call == c.failed; });
        ASSERT_NE(failed, log.end());
        EXPECT_NE(std::find_if(failed, log.end(), [&](const auto& r) { return r.call == c.ending; }), log.end())
            << d3d::call_name(c.failed);
        EXPECT_EQ(Calls(d3d::Call::BeginScene), 1); // the first scene test failed; no other ran
    }
}

// OnTextureFormat adds the flag of each format it recognises and returns D3DENUMRET_OK every time,
// so enumeration goes on. A R5G6B5 format whose masks are changed to the 5-5-5 layout is not
// recognised and adds nothing.
TEST(D3DTesterFormats, EnumerationCollectsTheKnownFormatsOnly)
{
    unsigned set = 0;
    for (int bit : {TEXFMT_A4R4G4B4, TEXFMT_PALETTE8}) {
        TexturePixelFormat format;
        MakeTextureFormat(bit, format);
        EXPECT_EQ(D3DTester::OnTextureFormat(format, &set), D3DENUMRET_OK);
    }
    TexturePixelFormat rgb555;
    MakeTextureFormat(TEXFMT_R5G6B5, rgb555);
    rgb555.mRedMask = 0x7C00;
    rgb555.mGreenMask = 0x03E0;
    EXPECT_EQ(D3DTester::OnTextureFormat(rgb555, &set), D3DENUMRET_OK);
    EXPECT_EQ(set, static_cast<unsigned>(TEXFMT_A4R4G4B4 | TEXFMT_PALETTE8));
}

// ---------------------------------------------------------------------------------------
// Card lists and the driver's age.

struct CardCase {
    const char* name;
    const char* refused;  // "vhwb.dat", or null for none
    const char* accepted; // "vhw.dat", or null for none
    const char* description;
    int driverYear;       // 0: a driver file that is not there; -1: a folder
    // True means no warning is expected.
    bool accepted_;
};

class TesterCards : public TesterTest, public ::testing::WithParamInterface<CardCase> {};

// Both lists are written into the working folder, and the driver path points to a dated file, a
// missing file or the folder itself.
TEST_P(TesterCards, DecideTheWarning)
{
    const CardCase& c = GetParam();
    if (c.refused)
        testsupport::write_file(mDir.file("vhwb.dat"), c.refused);
    if (c.accepted)
        testsupport::write_file(mDir.file("vhw.dat"), c.accepted);
    d3d::adapter().identity.description = c.description;
    d3d::adapter().identity.driver = c.driverYear > 0    ? DatedFile("driver.dll", c.driverYear)
                                     : c.driverYear == 0 ? mDir.file("missing.dll")
                                                         : mDir.path();
    auto tester = Run();
    // A missing driver file or a folder gives year 0.
    EXPECT_EQ(tester->mDriverYear, std::max(c.driverYear, 0));
    EXPECT_EQ(tester->mFailureReason, "");
    EXPECT_EQ(tester->mWarning, c.accepted_ ? std::string() : std::string("Unsupported video card: ") + c.description);
}

// The refused list is checked first and wins even when the accepted list also matches. Lines are
// trimmed and compared without case as parts of the description, so "rAGE 1" matches. An accepted
// list with no match, or only blank lines, warns. With no lists, 2002 passes and 2001 warns,
// unless the description names certain vendors. The short word in OldAtiWord counts only when it
// has text after it, not inside a word or at the end.
INSTANTIATE_TEST_SUITE_P(
    Lists, TesterCards,
    ::testing::Values(
        CardCase{"RefusedByName", "Rage\n", nullptr, "ATI Rage 128", 2005, false},
        CardCase{"RefusedTrimmedAnyCase", "\n   rAGE 1  \r\n\n", nullptr, "ATI Rage 128", 2005, false},
        CardCase{"RefusedListWithoutMatch", "Voodoo\n", nullptr, "ATI Rage 128", 2005, true},
        CardCase{"RefusedBeforeAccepted", "Rage", "Rage", "ATI Rage 128", 2005, false},
        CardCase{"AcceptedListMatches", "Voodoo\n", "geforce\nrage\n", "ATI Rage 128", 2005, true},
        CardCase{"AcceptedListWithoutMatch", nullptr, "GeForce\n", "ATI Rage 128", 2005, false},
        CardCase{"EmptyAcceptedList", nullptr, "\n  \n", "ATI Rage 128", 2005, false},
        CardCase{"NoListsNewDriver", nullptr, nullptr, "Some Card", 2002, true},
        CardCase{"NoListsOldDriver", nullptr, nullptr, "Some Card", 2001, false},
        CardCase{"NoListsNoDriverDate", nullptr, nullptr, "Some Card", 0, false},
        CardCase{"DriverIsAFolder", nullptr, nullptr, "Some Card", -1, false},
        CardCase{"OldNvidia", nullptr, nullptr, "NVIDIA GeForce2 MX", 2001, true},
        CardCase{"OldRadeon", nullptr, nullptr, "radeon 7000", 2001, true},
        CardCase{"OldAtiWord", nullptr, nullptr, "ATI Rage 128", 2001, true},
        CardCase{"OldAtiInsideAWord", nullptr, nullptr, "Atix Graphics", 2001, false},
        CardCase{"OldAtiAtTheEnd", nullptr, nullptr, "Card by ATI", 2001, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A driver name without a folder is not resolved against the working folder. The file written
// there is ignored, the year stays 0 and the card is reported as unsupported.
TEST_F(TesterTest, DriverNamesWithoutAFolderAreLookedUpInTheSystemLibraries)
{
    d3d::adapter().identity.description = "Some Card";
    d3d::adapter().identity.driver = "lexorb-no-such-driver.dll";
    testsupport::write_file(mDir.file("lexorb-no-such-driver.dll"), "a file in the working folder does not count");
    auto tester = Run();
    EXPECT_EQ(tester->mDriverYear, 0);
    EXPECT_EQ(tester->mWarning, "Unsupported video card: Some Card");
}

// The year read from the default driver must lie between 2002 and the current UTC year, and it
// gives no warning.
TEST_F(TesterTest, TheDefaultDriverIsTheProgramItself)
{
    auto tester = Run();
    std::tm now{};
    const std::time_t seconds = std::time(nullptr);
    gmtime_r(&seconds, &now);
    EXPECT_GE(tester->mDriverYear, 2002);
    EXPECT_LE(tester->mDriverYear, now.tm_year + 1900);
    EXPECT_EQ(tester->mWarning, "");
}

// Running one tester twice must clear the first run's failure text. Because a stored failure
// forces a new test, the second run makes exactly one device.
TEST_F(TesterTest, ASecondRunOfOneTesterStartsAfresh)
{
    D3DTester tester;
    tester.mAppRegKey = kAppKey;
    d3d::adapter().surface_bits = 24;
    tester.Run(nullptr, nullptr);
    EXPECT_EQ(tester.mFailureReason, "Can't test 24-bit mode.");
    d3d::adapter().surface_bits = 0;
    d3d::clear_call_log();
    tester.Run(nullptr, nullptr);
    EXPECT_EQ(tester.mFailureReason, "");
    EXPECT_EQ(Calls(d3d::Call::CreateDevice), 1);
}

} // namespace
