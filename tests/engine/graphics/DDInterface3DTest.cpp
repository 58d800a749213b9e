// The display on the 3D path: the capability test at start-up, the renderer's start,
// drawing on the 3D screen, the fall-back to 2D after a failed call, and the system
// font's flush.
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DDTestRig.h"
#include "engine/graphics/D3DInterface.h"
#include "engine/graphics/D3DTester.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/SysFont.h"
#include "platform/d3d/device.h"
#include "platform/display/display.h"
#include "support/TestSupport.h"

namespace {

using namespace Zesty;
using ddtest::DisplayRig;
using ddtest::RigOptions;
namespace d3d = platform::d3d;

// Each test: the settings store in a folder of its own, the adapter as it ships, no
// faults, and the renderer's process-wide state cleared; registry writes of the renderer
// written down.
class Display3D : public ::testing::Test {
protected:
    // Each test points XDG_CONFIG_HOME at a folder of its own, so a 3D-test verdict stored by one
    // test is never seen by another. Two rigs built inside the same test do share that folder,
    // which is what the cached-verdict checks depend on.
    void SetUp() override {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        oldConfig = old != nullptr ? old : "";
        setenv("XDG_CONFIG_HOME", (dir.path() + "/config").c_str(), 1);
        d3d::reset_adapter();
        d3d::clear_faults();
        d3d::clear_call_log();
        // LastErrorText and RenderTargetFailed are process-wide, so a failure recorded by one test
        // would otherwise carry over into the next test's checks.
        D3DInterface::LastErrorText.clear();
        D3DInterface::RenderTargetFailed = false;
        // Registry writes are captured as "name=text" in written, which the fallback test reads to
        // find the single runtime-error record.
        D3DInterface::SetRegistryWriter(
            [this](const std::string& name, const std::string& text) { written.push_back(name + "=" + text); });
    }
    void TearDown() override {
        // The writer lambda captures this, so it is removed before the fixture goes away and
        // cannot point at a dead fixture.
        D3DInterface::SetRegistryWriter(nullptr);
        D3DInterface::LastErrorText.clear();
        D3DInterface::RenderTargetFailed = false;
        d3d::clear_faults();
        // Several tests turn call logging on, so it is switched off here to keep later tests from
        // logging device calls.
        d3d::set_call_logging(false);
        d3d::reset_adapter();
        setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
    }

    // A display that tests the device at start-up and draws in 3D from the start.
    static RigOptions Options3D(int bits, bool auto3D = false) {
        RigOptions o;
        o.bits = bits;
        o.width = 64;
        o.height = 48;
        // With auto3D the rig does not ask for 3D; the display then decides from the verdict and
        // the frame-cost rule.
        o.is3D = !auto3D;
        // Asks for the capability test at start-up; the test at 131 turns this off to show that no
        // tester is built without it.
        o.settings.mRun3DTest = true;
        o.settings.mAuto3D = auto3D;
        o.settings.mRegistryKey = "Quarnworks\\Lexorb3DTest";
        o.settings.mMinVideoMemory3D = 6;
        o.settings.mRecVideoMemory3D = 14;
        return o;
    }

    testsupport::TempDir dir;
    std::string oldConfig;
    std::vector<std::string> written;
};

// Opaque pixels that every texture format holds exactly (5-6-5 steps), in a fixed
// random order.
std::vector<uint32_t> OpaquePicture(int w, int h) {
    // A fixed seed gives both rigs in the 2D-versus-3D comparison exactly the same picture.
    std::mt19937 random(21);
    std::vector<uint32_t> pixels(static_cast<std::size_t>(w) * h);
    // The mask keeps the top 5 red, 6 green and 5 blue bits, so a 5-6-5 round trip is exact. For
    // example, 0x12345678 becomes 0xFF305478.
    for (uint32_t& p : pixels) p = 0xFF000000u | (static_cast<uint32_t>(random()) & 0xF8FCF8u);
    return pixels;
}

// The draw calls the device has logged.
int DrawCalls() {
    int draws = 0;
    // A bool adds as 0 or 1, so only DrawPrimitive records are counted.
    for (const d3d::CallRecord& call : d3d::call_log()) draws += call.call == d3d::Call::DrawPrimitive;
    return draws;
}

std::vector<uint32_t> Presented(DisplayRig& rig) { return rig.display->GetPlatformDisplay()->last_frame().argb; }

TEST_F(Display3D, StartsIn3DWhenTheTestPassesOnTheSoftwareAdapter) {
    DisplayRig rig(Options3D(16));
    ASSERT_EQ(rig.result, DDInterface::RESULT_OK) << rig.display->GetLastError();
    EXPECT_TRUE(rig.display->Is3D());
    ASSERT_TRUE(rig.display->Has3DTester());
    EXPECT_EQ(rig.display->Get3DFailureReason(), "");
    EXPECT_EQ(rig.display->Get3DWarning(), "");
    EXPECT_TRUE(rig.display->Is3DTestResultNew());
    // Both the display and the host must see the screen image as 3D, since either one may route
    // drawing by that answer.
    EXPECT_TRUE(rig.display->IsScreen3D(rig.display->ScreenImage()));
    EXPECT_TRUE(rig.host.IsScreen3D(rig.display->ScreenImage()));
    ASSERT_NE(rig.display->GetD3D()->GetDevice(), nullptr);
    // The device renders into the draw surface, the same surface the 2D path presents from.
    EXPECT_EQ(rig.display->GetD3D()->GetDevice()->render_target(), rig.display->GetDrawSurface());

    // The test runs once per display; a second start reuses the cached pass.
    EXPECT_FALSE(rig.display->RunD3DTest(rig.window.get()));
    // This rig reads the config folder that the first rig wrote to, so it takes the stored pass:
    // 3D is on, but the verdict is not new.
    DisplayRig again(Options3D(16));
    ASSERT_EQ(again.result, DDInterface::RESULT_OK);
    EXPECT_TRUE(again.display->Is3D());
    EXPECT_FALSE(again.display->Is3DTestResultNew());
}

TEST_F(Display3D, FreshVerdictIsReportedOnceThroughTheHook) {
    int reported = 0;
    RigOptions o = Options3D(32);
    // The hook counts fresh verdicts; it must fire once at the first start and not again on a
    // re-Init or on a later rig that reads the cached result.
    o.settings.mOnNew3DTest = [&reported] { ++reported; };
    {
        DisplayRig rig(o);
        ASSERT_EQ(rig.result, DDInterface::RESULT_OK);
        EXPECT_EQ(reported, 1);
        // A later Init of the same display does not test again.
        ASSERT_EQ(rig.display->Init(rig.window.get(), true), DDInterface::RESULT_OK);
        EXPECT_EQ(reported, 1);
    }
    // The first rig is already destroyed by its scope, so this rig starts from the stored verdict
    // alone.
    DisplayRig cached(o);
    EXPECT_EQ(reported, 1);
}

TEST_F(Display3D, NoTestWithoutTheApplicationAskingForOne) {
    RigOptions o = Options3D(32);
    // With neither the test nor 3D requested, no tester exists, RunD3DTest has nothing to run, and
    // 3D is never recommended.
    o.settings.mRun3DTest = false;
    o.is3D = false;
    DisplayRig rig(o);
    EXPECT_FALSE(rig.display->Has3DTester());
    EXPECT_FALSE(rig.display->RunD3DTest(rig.window.get()));
    EXPECT_FALSE(rig.display->Is3D());
    EXPECT_FALSE(rig.display->Is3DRecommended());
}

TEST_F(Display3D, VerdictSetsIs3D) {
    // A failure turns 3D off whatever was asked; automatic 3D follows a clean pass only
    // while the display recommends 3D.
    {
        // Leaves only R5G6B5, which removes both alpha formats; that is a failure rather than a
        // warning.
        d3d::adapter().caps.texture_formats = static_cast<unsigned>(d3d::TextureFormat::R5G6B5);
        DisplayRig failed(Options3D(16));
        EXPECT_EQ(failed.result, DDInterface::RESULT_OK);
        EXPECT_FALSE(failed.display->Is3D());
        EXPECT_EQ(failed.display->Get3DFailureReason(), "A4R4G4B4 and A8R8G8B8 texture formats not supported.");
        EXPECT_FALSE(failed.display->Is3DRecommended());
        // Restores the shipped caps so the next case starts from a passing adapter.
        d3d::reset_adapter();
    }
    {
        // Removing only A8R8G8B8 still leaves A4R4G4B4, so the test passes with a warning instead
        // of failing.
        d3d::adapter().caps.texture_formats &= ~static_cast<unsigned>(d3d::TextureFormat::A8R8G8B8);
        RigOptions o = Options3D(16);
        // A key of its own, so nothing the failed case above stored under the default key can make
        // this verdict old.
        o.settings.mRegistryKey = "Quarnworks\\Lexorb3DWarning";
        DisplayRig warned(o);
        EXPECT_EQ(warned.display->Get3DWarning(), "A8R8G8B8 texture format not supported.");
        EXPECT_TRUE(warned.display->Is3DTestResultNew());
        EXPECT_FALSE(warned.display->Is3D()) << "a fresh warning turns 3D off";
        d3d::reset_adapter();
    }
    DisplayRig automatic(Options3D(16, true));
    ASSERT_EQ(automatic.result, DDInterface::RESULT_OK);
    // The expected value is computed from the same two constants the display uses, so the check
    // holds whichever way the software cost compares.
    const bool fastEnough = DDInterface::kSoftware3DFrameCost <= DDInterface::kMax3DFrameCost;
    EXPECT_EQ(automatic.display->Is3DRecommended(), fastEnough);
    EXPECT_EQ(automatic.display->Is3D(), fastEnough);
}

// 3D is recommended where the test passed and a 3D frame costs no more than the 2D
// frame; the software device's costs more.
TEST(Display3DRule, RecommendedOnlyWhereNoDearerThan2D) {
    struct Case {
        const char* name;
        bool passed;
        double cost;
        bool recommended;
    };
    // These cases set the boundary: 1.0 is still recommended, 1.01 is not, and a failed test is
    // never recommended, even at a cost of 0.5.
    for (const Case& c : {Case{"cheaper", true, 0.8, true}, Case{"as dear", true, 1.0, true},
                          Case{"a little dearer", true, 1.01, false},
                          Case{"the software device", true, DDInterface::kSoftware3DFrameCost, false},
                          Case{"a failed test", false, 0.5, false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DDInterface::Recommends3D(c.passed, c.cost), c.recommended);
    }
}

TEST_F(Display3D, RendererThatCannotStartGivesResult7WithItsError) {
    // Only the next CreateDevice call fails, with OutOfVideoMemory.
    d3d::fail_next(d3d::Call::CreateDevice, d3d::DeviceResult::OutOfVideoMemory);
    RigOptions o = Options3D(32);
    // With the capability test off, the failure can only come from the renderer's own start.
    o.settings.mRun3DTest = false;
    DisplayRig rig(o);
    EXPECT_EQ(rig.result, DDInterface::RESULT_3D_FAIL);
    // Code 7 has no name of its own and falls through to RESULT_UNKNOWN, as it does in the name
    // table test.
    EXPECT_EQ(DDInterface::ResultName(rig.result), "RESULT_UNKNOWN");
    // The display's error is the renderer's text behind a fixed prefix, so the renderer's text
    // must already be set when Init returns.
    EXPECT_EQ(rig.display->GetLastError(), "3D init error: " + D3DInterface::LastErrorText);
    EXPECT_EQ(rig.display->GetLastError().rfind("3D init error: CreateDevice IID_IDirect3DHALDevice: ", 0), 0u);
    // A display whose renderer failed to start refuses to present.
    EXPECT_FALSE(rig.display->Redraw(nullptr));
    // The application then starts the display in 2D.
    rig.display->SetIs3D(false);
    EXPECT_EQ(rig.display->Init(rig.window.get(), true), DDInterface::RESULT_OK);
}

// The same opaque picture drawn 1:1 in 2D and in 3D on a 5-6-5 screen gives the same
// frame, pixel for pixel.
TEST_F(Display3D, OpaqueOneToOneBlitEqualsThe2DFrame) {
    const std::vector<uint32_t> picture = OpaquePicture(40, 30);
    // Draws one memory image and one surface image, presents them, and returns the presented ARGB
    // frame, so both rigs go through identical steps.
    auto drawFrame = [&](DisplayRig& rig) {
        auto source = rig.Memory(40, 30, picture);
        auto surfaceSource = rig.Image(40, 30, picture);
        Graphics g(rig.display->ScreenImage());
        g.DrawImage(source.get(), 5, 7);
        g.DrawImage(surfaceSource.get(), 30, 20);
        EXPECT_TRUE(rig.display->Redraw(nullptr));
        return Presented(rig);
    };
    RigOptions flat;
    flat.bits = 16;
    DisplayRig rig2D(flat);
    ASSERT_EQ(rig2D.result, DDInterface::RESULT_OK);
    const std::vector<uint32_t> frame2D = drawFrame(rig2D);

    // Logging is turned on before the 3D rig starts, then cleared after start-up, so the
    // capability test's own draws are not counted.
    d3d::set_call_logging(true);
    DisplayRig rig3D(Options3D(16));
    ASSERT_EQ(rig3D.result, DDInterface::RESULT_OK);
    ASSERT_TRUE(rig3D.display->Is3D());
    d3d::clear_call_log();
    const std::vector<uint32_t> frame3D = drawFrame(rig3D);
    // At least one draw call per picture shows that both images went through the renderer rather
    // than a 2D copy.
    EXPECT_GE(DrawCalls(), 2) << "the pictures went through the renderer";
    EXPECT_FALSE(rig3D.display->GetD3D()->IsSceneOpen()) << "the present ends the scene";
    ASSERT_EQ(frame3D.size(), frame2D.size());
    int differing = 0;
    // Counts the mismatches instead of asserting per pixel, so a difference gives one failure
    // instead of thousands.
    for (std::size_t i = 0; i < frame2D.size(); ++i) differing += frame2D[i] != frame3D[i];
    EXPECT_EQ(differing, 0);
}

// Each drawing operation on the 3D screen reaches the renderer.
TEST_F(Display3D, DrawingOperationsOnThe3DScreenGoToTheRenderer) {
    DisplayRig rig(Options3D(32));
    ASSERT_TRUE(rig.display->Is3D());
    DDImage* screen = rig.display->ScreenImage();
    // A plain 8x8 opaque source used by every case below.
    auto source = rig.Memory(8, 8, std::vector<uint32_t>(64, 0xFF336699));
    const Rect all(0, 0, 64, 48);
    const Rect src(0, 0, 8, 8);
    struct Case {
        const char* name;
        std::function<void()> draw;
    };
    const Point square[4] = {{2, 2}, {12, 2}, {12, 12}, {2, 12}};
    TriVertex tri[1][3] = {{{0, 0, 0, 0, 0}, {8, 0, 1, 0, 0}, {0, 8, 0, 1, 0}}};
    // Each case is a closure, so the call log can be cleared before each one and its draws counted
    // on their own.
    const std::vector<Case> cases = {
        {"FillRect", [&] { screen->FillRect(Rect(1, 1, 5, 5), Color(200, 10, 10), DRAWMODE_NORMAL); }},
        {"DrawLine", [&] { screen->DrawLine(1, 1, 20, 9, Color(200, 10, 10), DRAWMODE_NORMAL); }},
        {"DrawLineAA", [&] { screen->DrawLineAA(1, 1, 20, 9, Color(200, 10, 10), DRAWMODE_NORMAL); }},
        {"FillPolygon3D",
         [&] { EXPECT_TRUE(screen->FillPolygon3D(square, 4, &all, Color(1, 2, 3), DRAWMODE_NORMAL, 0, 0, false)); }},
        {"Blit", [&] { screen->Blit(source.get(), 3, 3, src, Color::White, DRAWMODE_NORMAL); }},
        {"BlitF", [&] { screen->BlitF(source.get(), 3.5f, 3.0f, src, all, Color::White, DRAWMODE_NORMAL); }},
        {"BlitF clipped", [&] { screen->BlitF(source.get(), 60.0f, 3.0f, src, all, Color::White, DRAWMODE_NORMAL); }},
        {"BlitRotated",
         [&] { screen->BlitRotated(source.get(), 10, 10, src, all, Color::White, DRAWMODE_NORMAL, 0.5, 4, 4); }},
        {"BlitStretched",
         [&] { screen->BlitStretched(source.get(), Rect(0, 0, 16, 16), src, all, Color::White, DRAWMODE_NORMAL, true); }},
        {"BlitStretchedMirrored",
         [&] {
             screen->BlitStretchedMirrored(source.get(), Rect(0, 0, 16, 16), src, all, Color::White, DRAWMODE_NORMAL,
                                           false);
         }},
        {"BlitMatrix",
         [&] {
             const Matrix3 m;
             screen->BlitMatrix(source.get(), 20, 20, m, all, Color::White, DRAWMODE_NORMAL, src, false);
         }},
        {"BlitTriangles",
         [&] { screen->BlitTriangles(source.get(), tri, 1, all, Color::White, DRAWMODE_NORMAL, 4, 4, false); }},
        {"BlitMirrored", [&] { screen->BlitMirrored(source.get(), 3, 3, src, Color(9, 9, 9), DRAWMODE_ADDITIVE); }},
    };
    d3d::set_call_logging(true);
    for (const Case& c : cases) {
        d3d::clear_call_log();
        c.draw();
        EXPECT_GE(DrawCalls(), 1) << c.name;
    }
    // A clip that leaves nothing of a float blit draws nothing.
    d3d::clear_call_log();
    // The blit starts at x 70, past the 64-pixel clip, so it must issue no device call at all and
    // record no error.
    screen->BlitF(source.get(), 70.0f, 3.0f, src, all, Color::White, DRAWMODE_NORMAL);
    EXPECT_TRUE(d3d::call_log().empty());
    EXPECT_EQ(D3DInterface::LastErrorText, "");
}

TEST_F(Display3D, CoverageSpansAreMovedOnACopy) {
    DisplayRig rig(Options3D(32));
    ASSERT_TRUE(rig.display->Is3D());
    // The first span covers row 10, x 20 to 23; the second covers row 11, x 21 to 23.
    const std::vector<Span> spans = {{10, 20, 4}, {11, 21, 3}};
    // The display is handed a copy of the spans; afterwards that copy must still equal the
    // originals, field by field.
    std::vector<Span> callers = spans;
    // Full coverage (255) everywhere, so every pixel a span covers gets the full colour.
    const std::vector<uint8_t> coverage(64 * 48, 255);
    d3d::set_call_logging(true);
    rig.display->ScreenImage()->FillSpansWithCoverage(callers.data(), 2, Color(250, 0, 0), DRAWMODE_NORMAL,
                                                       coverage.data(), 0, 0, 64, 48);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        EXPECT_EQ(callers[i].y, spans[i].y);
        EXPECT_EQ(callers[i].x, spans[i].x);
        EXPECT_EQ(callers[i].width, spans[i].width);
    }
    // Both spans go out in a single draw call.
    EXPECT_EQ(DrawCalls(), 1);
    ASSERT_TRUE(rig.display->Redraw(nullptr));
    const std::vector<uint32_t> frame = Presented(rig);
    // Pixel 21 of row 10 lies inside the first span and turns red; pixel 19 lies just left of it
    // and stays black.
    EXPECT_NE(frame[10 * 64 + 21] & 0xFF0000u, 0u);
    EXPECT_EQ(frame[10 * 64 + 19] & 0xFFFFFFu, 0u);
}

// A failed draw call is recorded; the next present turns 3D off, and after the
// application rebuilds the display in 2D every image still shows its picture.
TEST_F(Display3D, FailedDrawPrimitiveFallsBackTo2DKeepingEveryPicture) {
    DisplayRig rig(Options3D(16));
    ASSERT_TRUE(rig.display->Is3D());
    const std::vector<uint32_t> picture = OpaquePicture(20, 10);
    auto image = rig.Image(20, 10, picture);
    image->FreePixels(); // let the pixels go once the textures hold them
    // This image keeps its own pixels, so the test checks recovery both with and without a
    // system-memory copy.
    auto kept = rig.Image(20, 10, picture);

    Graphics g(rig.display->ScreenImage());
    // Drawn before the fault, so this image is already in the textured set when the failure
    // happens.
    g.DrawImage(kept.get(), 0, 20);
    // Arms a SurfaceLost result for the next DrawPrimitive only; the draw of image below takes it.
    d3d::fail_next(d3d::Call::DrawPrimitive, d3d::DeviceResult::SurfaceLost);
    g.DrawImage(image.get(), 0, 0);
    // The recorded text is the call's prefix plus the device's reason; the size check below proves
    // the reason is not empty.
    EXPECT_EQ(D3DInterface::LastErrorText.rfind("DrawPrimitive (Tri) 1: ", 0), 0u) << D3DInterface::LastErrorText;
    EXPECT_GT(D3DInterface::LastErrorText.size(), std::string("DrawPrimitive (Tri) 1: ").size());
    // The failure is written to the registry exactly once, under Test3D\RuntimeError, carrying the
    // same text.
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], "Test3D\\RuntimeError=" + D3DInterface::LastErrorText);
    EXPECT_EQ(image->mPixels, nullptr) << "the textures hold the only copy";

    EXPECT_FALSE(rig.display->Redraw(nullptr));
    EXPECT_FALSE(rig.display->Is3D());
    // Init with 3D now off rebuilds the display in 2D and empties the textured set.
    ASSERT_EQ(rig.display->Init(rig.window.get(), true), DDInterface::RESULT_OK);
    EXPECT_FALSE(rig.display->Is3D());
    EXPECT_EQ(rig.display->GetD3D()->GetTexturedImageCount(), 0u);

    // Each image must get its pixels back, including the one whose only copy was in the textures.
    for (DDImage* each : {image.get(), kept.get()}) {
        const uint32_t* pixels = each->GetPixels();
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(std::vector<uint32_t>(pixels, pixels + picture.size()), picture);
    }
    Graphics g2(rig.display->ScreenImage());
    g2.DrawImage(image.get(), 0, 0);
    ASSERT_TRUE(rig.display->Redraw(nullptr));
    const std::vector<uint32_t> frame = Presented(rig);
    // Only the 20x10 top-left area is compared, by RGB, at 64 pixels per frame row.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(frame[static_cast<std::size_t>(y) * 64 + x] & 0xFFFFFFu,
                      picture[static_cast<std::size_t>(y) * 20 + x] & 0xFFFFFFu)
                << x << "," << y;
}

// Text on the 3D screen: the scene ends before the font writes the surface, the text is
// drawn over what the renderer drew, and a failure of the frame stays recorded.
TEST_F(Display3D, SystemFontFlushesTheSceneBeforeDrawing) {
    DisplayRig rig(Options3D(32));
    ASSERT_TRUE(rig.display->Is3D());
    DDImage* screen = rig.display->ScreenImage();
    D3DInterface* renderer = rig.display->GetD3D();
    // The fill goes through the renderer and leaves a scene open.
    screen->FillRect(Rect(0, 0, 64, 48), Color(255, 255, 255), DRAWMODE_NORMAL);
    EXPECT_TRUE(renderer->IsSceneOpen());
    SysFont font("Tahoma", 15, false, false, false);
    Graphics g(screen);
    // DrawString writes the surface directly, so the open scene must end first or the text would
    // be missing from under the scene's drawing.
    font.DrawString(&g, 4, 25, "Ex", Color(0, 0, 0, 255), g.mClipRect);
    EXPECT_FALSE(renderer->IsSceneOpen());
    // Counts pixels whose low byte is below 0x80. The text is black on a white fill, so more than
    // 10 such pixels means the text landed over the renderer's output.
    int dark = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) dark += (ddtest::SurfacePixel(rig.display->GetDrawSurface(), x, y) & 0xFF) < 0x80;
    EXPECT_GT(dark, 10);

    // The next drawing opens a new scene; a failure before text survives the flush.
    d3d::fail_next(d3d::Call::DrawPrimitive);
    screen->FillRect(Rect(0, 0, 4, 4), Color(0, 0, 255), DRAWMODE_NORMAL);
    const std::string failure = D3DInterface::LastErrorText;
    ASSERT_FALSE(failure.empty());
    // A second flush must keep the earlier failure text instead of clearing or replacing it.
    font.DrawString(&g, 4, 40, "Ex", Color(0, 0, 0, 255), g.mClipRect);
    EXPECT_EQ(D3DInterface::LastErrorText, failure);
    // The recorded failure makes the present fail and turns 3D off, the same as in the fallback
    // test.
    EXPECT_FALSE(rig.display->Redraw(nullptr));
    EXPECT_FALSE(rig.display->Is3D());
}

TEST_F(Display3D, RemovedOrDestroyedImagesLeaveTheTexturedSet) {
    DisplayRig rig(Options3D(32));
    D3DInterface* renderer = rig.display->GetD3D();
    // One memory image and one surface image; drawing each once puts it in the textured set.
    auto a = rig.Memory(4, 4, std::vector<uint32_t>(16, 0xFF102030));
    auto b = rig.Image(4, 4, 0xFF405060);
    Graphics g(rig.display->ScreenImage());
    g.DrawImage(a.get(), 0, 0);
    g.DrawImage(b.get(), 8, 0);
    EXPECT_EQ(renderer->GetTexturedImageCount(), 2u);
    // Explicit removal drops the texture data and shrinks the set by one.
    rig.display->RemoveTextureData(a.get());
    EXPECT_EQ(a->mTextureData, nullptr);
    EXPECT_EQ(renderer->GetTexturedImageCount(), 1u);
    // Destroying the image removes it from the set without any explicit call.
    b.reset();
    EXPECT_EQ(renderer->GetTexturedImageCount(), 0u);
    // Cleanup releases the device, so GetDevice then returns null.
    rig.display->Cleanup();
    EXPECT_EQ(renderer->GetDevice(), nullptr);
}

} // namespace
