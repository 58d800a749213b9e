/*
 * Tests D3DInterface against the software d3d device that RenderRig sets up over an off-screen
 * surface, covering initialisation from device caps, scene and state handling, error recording,
 * each drawing path and cleanup. Every test builds its own RenderRig, which resets the adapter,
 * faults and call log and then initialises the renderer, so each test starts on a fresh device
 * with one Clear already logged. Tests clear the call log just before the step they check and read
 * it back through RenderRig::Calls. d3d::fail_next arms a failure for the next call of one kind.
 * Most drawing results are checked pixel by pixel on the surface after Flush has closed the scene.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "D3DRenderRig.h"

using namespace Zesty;
using namespace d3dtest;

namespace {

// Counts the logged DrawPrimitive calls of one primitive type since the log was last cleared, so
// callers clear it right before the draw they measure.
int CountDraws(d3d::PrimitiveType type) {
    int n = 0;
    for (const auto& record : RenderRig::Calls(d3d::Call::DrawPrimitive))
        if (record.primitive == type) ++n;
    return n;
}

// ---------------------------------------------------------------------------------------
// Start

struct LimitCase {
    std::string name;
    // Each side value is written to both the width and the height caps, so one case covers both
    // axes.
    int minSide, maxSide, aspect;
    TextureLimits expected;
};

class InitLimits : public ::testing::TestWithParam<LimitCase> {};

// The caps are set on the adapter before the rig initialises, and TextureLimits::Current then
// holds what initialisation derived from them.
TEST_P(InitLimits, ComeFromTheCapsWithinTheirBounds) {
    const LimitCase& c = GetParam();
    d3d::DeviceCaps caps;
    caps.min_texture_width = caps.min_texture_height = c.minSide;
    caps.max_texture_width = caps.max_texture_height = c.maxSide;
    caps.max_texture_aspect = c.aspect;
    RenderRig rig(Caps(caps));
    // Streaming LastErrorText puts the failing call's message into the assertion output when
    // initialisation fails.
    ASSERT_TRUE(rig.initialised) << D3DInterface::LastErrorText;
    const TextureLimits& l = TextureLimits::Current();
    EXPECT_EQ(l.mMinWidth, c.expected.mMinWidth);
    EXPECT_EQ(l.mMinHeight, c.expected.mMinHeight);
    EXPECT_EQ(l.mMaxWidth, c.expected.mMaxWidth);
    EXPECT_EQ(l.mMaxHeight, c.expected.mMaxHeight);
    EXPECT_EQ(l.mMaxAspect, c.expected.mMaxAspect);
}

// The expected limits read min width, min height, max width, max height, max aspect. AsReported
// keeps 2, 512 and 8 unchanged. ClampedTo1And1024 raises a zero min side to 1, lowers 4096 to 1024
// and turns a zero aspect into 65536. NoMaximumGivesDefaults shows that a zero max side replaces
// every side with 64 and the aspect with 1, ignoring the reported min of 8 and aspect of 8.
INSTANTIATE_TEST_SUITE_P(Cases, InitLimits,
                         ::testing::Values(LimitCase{"AsReported", 2, 512, 8, {2, 2, 512, 512, 8}},
                                           LimitCase{"ClampedTo1And1024", 0, 4096, 0, {1, 1, 1024, 1024, 65536}},
                                           LimitCase{"NoMaximumGivesDefaults", 8, 0, 8, {64, 64, 64, 64, 1}}),
                         [](const ::testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

TEST(D3DInterfaceInit, ListsTheDeviceFormatsSetsTheViewportAndClearsToBlack) {
    d3d::DeviceCaps caps = WideCaps();
    caps.texture_formats = 1 | 4 | 8;
    RenderRig rig(Caps(caps, 32));
    ASSERT_TRUE(rig.initialised);
    // The reported format bits come back unchanged in the static TextureFormats mask.
    EXPECT_EQ(D3DInterface::TextureFormats, 1u | 4u | 8u);
    EXPECT_FALSE(D3DInterface::LinearFilterOn);
    // The viewport spans the whole 64 x 48 surface from the origin.
    const d3d::Viewport& vp = rig.renderer->GetViewport();
    EXPECT_EQ(vp.x, 0);
    EXPECT_EQ(vp.y, 0);
    EXPECT_EQ(vp.width, 64);
    EXPECT_EQ(vp.height, 48);
    EXPECT_EQ(vp.max_z, 1.0f);
    EXPECT_EQ(RenderRig::Calls(d3d::Call::Clear).size(), 1u);
    // The one Clear from initialisation leaves even the last pixel opaque black.
    EXPECT_EQ(rig.Pixel(63, 47), 0xFF000000u);
    EXPECT_FALSE(rig.renderer->IsSceneOpen());

    // TextureFormats is static, so the second rig's initialisation overwrites the first one's
    // value. Without an alpha palette, bit 8 drops out of the reported set.
    caps.alpha_palette = false;
    RenderRig noAlphaPalette(Caps(caps));
    EXPECT_EQ(D3DInterface::TextureFormats, 1u | 4u);
}

struct InitFault {
    std::string name;
    d3d::Call call;
    std::string text;
};

class InitFailure : public ::testing::TestWithParam<InitFault> {};

TEST_P(InitFailure, StopsAndNamesTheCall) {
    RenderRig rig;
    ASSERT_TRUE(rig.initialised);
    // Cleanup releases the rig's device so that InitFromSurface runs every step again on the same
    // surface.
    rig.renderer->Cleanup();
    d3d::fail_next(GetParam().call, d3d::DeviceResult::Unsupported);
    EXPECT_FALSE(rig.renderer->InitFromSurface(nullptr, 64, 48, rig.surface, nullptr));
    // The recorded text names the step that failed, followed by the name of the error code.
    EXPECT_EQ(D3DInterface::LastErrorText, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, InitFailure,
    ::testing::Values(InitFault{"CreateDevice", d3d::Call::CreateDevice,
                                "CreateDevice IID_IDirect3DHALDevice: DDERR_UNSUPPORTED"},
                      InitFault{"GetCaps", d3d::Call::GetCaps, ": DDERR_UNSUPPORTED"},
                      InitFault{"EnumTextureFormats", d3d::Call::EnumTextureFormats,
                                "EnumTextureFormats: DDERR_UNSUPPORTED"},
                      InitFault{"SetViewport", d3d::Call::SetViewport, "SetViewport: DDERR_UNSUPPORTED"},
                      InitFault{"Clear", d3d::Call::Clear, "Clear: DDERR_UNSUPPORTED"}),
    [](const ::testing::TestParamInfo<InitFault>& info) { return info.param.name; });

TEST(D3DInterfaceInit, WithoutADrawSurfaceFailsAtTheFirstStep) {
    RenderRig rig;
    rig.renderer->Cleanup();
    // A null draw surface stops initialisation before any device exists, so GetDevice stays null.
    EXPECT_FALSE(rig.renderer->InitFromSurface(nullptr, 64, 48, nullptr, nullptr));
    EXPECT_EQ(D3DInterface::LastErrorText, "Query DrawSurface: DDERR_INVALIDPARAMS");
    EXPECT_EQ(rig.renderer->GetDevice(), nullptr);
}

// ---------------------------------------------------------------------------------------
// Scenes, states, errors

TEST(D3DInterfaceScene, OpensOnceWithTheDefaultStatesAndFlushClosesIt) {
    RenderRig rig;
    // Clearing here leaves only the calls made by EnsureScene in the log.
    d3d::clear_call_log();
    ASSERT_TRUE(rig.renderer->EnsureScene());
    std::vector<std::pair<int, std::uint32_t>> states;
    for (const auto& r : d3d::call_log())
        if (r.call == d3d::Call::SetRenderState || r.call == d3d::Call::SetTextureStageState)
            states.emplace_back((r.call == d3d::Call::SetRenderState ? 1000 : 2000) + r.state, r.value);
    // Vector equality also checks the order in which the default states are set.
    const std::vector<std::pair<int, std::uint32_t>> expected = {
        {1027, 1}, {1019, 5}, {1020, 6}, {1137, 0}, {2017, 1}, {2016, 1}, {2018, 1}, {2004, 4},
        {2013, 3}, {2014, 3}, {1026, 0}, {1029, 0}, {1014, 0}, {1007, 0}, {1022, 1}};
    EXPECT_EQ(states, expected);
    EXPECT_EQ(RenderRig::Calls(d3d::Call::BeginScene).size(), 1u);
    EXPECT_TRUE(rig.renderer->GetDevice()->states().alpha_blend);

    d3d::clear_call_log();
    // While a scene is open, EnsureScene makes no device call at all.
    ASSERT_TRUE(rig.renderer->EnsureScene());
    EXPECT_TRUE(d3d::call_log().empty());

    // Flush clears any earlier error text as well as ending the scene.
    D3DInterface::LastErrorText = "earlier";
    rig.renderer->Flush();
    EXPECT_FALSE(rig.renderer->IsSceneOpen());
    EXPECT_EQ(RenderRig::Calls(d3d::Call::EndScene).size(), 1u);
    EXPECT_TRUE(D3DInterface::LastErrorText.empty());
}

TEST(D3DInterfaceScene, MinimizedDrawsNothingAndLeavesNoError) {
    RenderRig rig;
    bool minimized = true;
    // The lambda captures minimized by reference, so changing the local later changes the
    // renderer's answer.
    rig.renderer->SetMinimizedQuery([&] { return minimized; });
    auto image = MakeImage(rig, 8, 8, OpaquePattern(8, 8));
    d3d::clear_call_log();
    rig.renderer->Blit(image.get(), 0, 0, Rect(0, 0, 8, 8), Color::White, DRAWMODE_NORMAL, false);
    rig.renderer->FillRect(Rect(0, 0, 4, 4), Color::White, DRAWMODE_NORMAL);
    rig.renderer->DrawLine(0, 0, 5, 5, Color::White, DRAWMODE_NORMAL);
    // While minimized, each draw returns before touching the device and sets no error text.
    EXPECT_TRUE(d3d::call_log().empty());
    EXPECT_TRUE(D3DInterface::LastErrorText.empty());
    EXPECT_EQ(rig.Pixel(1, 1), 0xFF000000u);
    minimized = false;
    // Once the query says not minimized, a scene opens as usual.
    EXPECT_TRUE(rig.renderer->EnsureScene());
}

TEST(D3DInterfaceScene, ARenderTargetFailureSetsTheFlagUntilASceneOpens) {
    RenderRig rig;
    // The lost surface is reported through the RenderTargetFailed flag rather than through
    // LastErrorText.
    d3d::fail_next(d3d::Call::SetRenderTarget, d3d::DeviceResult::SurfaceLost);
    EXPECT_FALSE(rig.renderer->EnsureScene());
    EXPECT_TRUE(D3DInterface::RenderTargetFailed);
    EXPECT_TRUE(D3DInterface::LastErrorText.empty());
    // The fault affected only one call, so the retry succeeds and opening a scene resets the flag.
    EXPECT_TRUE(rig.renderer->EnsureScene());
    EXPECT_FALSE(D3DInterface::RenderTargetFailed);
}

TEST(D3DInterfaceScene, LinearFilteringIsSetOnlyWhenItChanges) {
    RenderRig rig;
    ASSERT_TRUE(rig.renderer->EnsureScene());
    d3d::clear_call_log();
    // Filtering is already off after initialisation, so asking for it off again logs nothing.
    rig.renderer->SetLinearFilter(false);
    EXPECT_TRUE(d3d::call_log().empty());
    rig.renderer->SetLinearFilter(true);
    const auto calls = RenderRig::Calls(d3d::Call::SetTextureStageState);
    // Turning filtering on sets three stage states in the order 17, 16, 18, all with the same
    // value.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].state, 17);
    EXPECT_EQ(calls[1].state, 16);
    EXPECT_EQ(calls[2].state, 18);
    for (const auto& c : calls) EXPECT_EQ(c.value, 2u);
    EXPECT_TRUE(D3DInterface::LinearFilterOn);
    EXPECT_EQ(rig.renderer->GetDevice()->states().mag_filter, d3d::TextureFilter::Linear);
    d3d::clear_call_log();
    // A repeated request for the current setting makes no device call.
    rig.renderer->SetLinearFilter(true);
    EXPECT_TRUE(d3d::call_log().empty());
}

struct BlendCase {
    std::string name;
    DrawMode mode;
    // An empty list means the mode sets no render state.
    std::vector<std::uint32_t> values; // source and destination blend, or none
};

class BlendModes : public ::testing::TestWithParam<BlendCase> {};

TEST_P(BlendModes, SetTheFactorsOfTheMode) {
    RenderRig rig;
    d3d::clear_call_log();
    rig.renderer->SetBlendMode(GetParam().mode, Color::White, nullptr);
    std::vector<std::uint32_t> values;
    for (const auto& r : RenderRig::Calls(d3d::Call::SetRenderState)) values.push_back(r.value);
    EXPECT_EQ(values, GetParam().values);
}

INSTANTIATE_TEST_SUITE_P(Modes, BlendModes,
                         ::testing::Values(BlendCase{"Normal", DRAWMODE_NORMAL, {5, 6}},
                                           BlendCase{"Additive", DRAWMODE_ADDITIVE, {5, 2}},
                                           BlendCase{"Multiply", DRAWMODE_MULTIPLY, {1, 3}},
                                           BlendCase{"Unknown", 7, {}}),
                         [](const ::testing::TestParamInfo<BlendCase>& info) { return info.param.name; });

TEST(D3DInterfaceErrors, CheckErrorRecordsFailuresOnly) {
    RenderRig rig;
    // Only negative codes count as failures: DD_OK and a positive 5 return false and write
    // nothing.
    EXPECT_FALSE(rig.renderer->CheckError(DD_OK, "Fine"));
    EXPECT_FALSE(rig.renderer->CheckError(5, "Positive"));
    EXPECT_TRUE(rig.registry.empty());
    // A failure returns true, stores "<name>: <code name>" and writes that text once through the
    // registry writer under the RuntimeError entry.
    EXPECT_TRUE(rig.renderer->CheckError(DDERR_SURFACELOST, "Call"));
    EXPECT_EQ(D3DInterface::LastErrorText, "Call: DDERR_SURFACELOST");
    ASSERT_EQ(rig.registry.size(), 1u);
    EXPECT_EQ(rig.registry[0].first, "Test3D\\RuntimeError");
    EXPECT_EQ(rig.registry[0].second, "Call: DDERR_SURFACELOST");
}

TEST(D3DInterfaceErrors, DeviceResultsMapToNegativeCodes) {
    // InvalidCall and InvalidSize both map to DDERR_INVALIDPARAMS.
    const std::vector<std::pair<d3d::DeviceResult, DDResult>> rows = {
        {d3d::DeviceResult::Ok, DD_OK},
        {d3d::DeviceResult::InvalidCall, DDERR_INVALIDPARAMS},
        {d3d::DeviceResult::InvalidFormat, DDERR_INVALIDPIXELFORMAT},
        {d3d::DeviceResult::InvalidSize, DDERR_INVALIDPARAMS},
        {d3d::DeviceResult::NotLocked, DDERR_NOTLOCKED},
        {d3d::DeviceResult::SurfaceLost, DDERR_SURFACELOST},
        {d3d::DeviceResult::OutOfVideoMemory, DDERR_OUTOFVIDEOMEMORY},
        {d3d::DeviceResult::Unsupported, DDERR_UNSUPPORTED}};
    for (const auto& [device, code] : rows) {
        EXPECT_EQ(ToDDResult(device), code) << d3d::result_name(device);
        if (device != d3d::DeviceResult::Ok) {
            // Every failure code must be negative, because CheckError treats only negative codes
            // as errors.
            EXPECT_LT(ToDDResult(device), 0);
        }
    }
}

TEST(D3DInterfaceErrors, AFailedBlitDrawIsKeptAsRuntimeErrorAndTheRestIsStillDrawn) {
    RenderRig rig(Caps(WideCaps()));
    auto image = MakeImage(rig, 300, 10, OpaquePattern(300, 10)); // two pieces
    // Only the first DrawPrimitive fails; the second piece's draw runs normally.
    d3d::fail_next(d3d::Call::DrawPrimitive, d3d::DeviceResult::InvalidCall);
    d3d::clear_call_log();
    rig.renderer->Blit(image.get(), 0, 0, Rect(0, 0, 300, 10), Color::White, DRAWMODE_NORMAL, false);
    const std::string text = "DrawPrimitive (Tri) 1: DDERR_INVALIDPARAMS";
    EXPECT_EQ(D3DInterface::LastErrorText, text);
    ASSERT_FALSE(rig.registry.empty());
    EXPECT_EQ(rig.registry.back(), std::make_pair(std::string("Test3D\\RuntimeError"), text));
    // Two DrawPrimitive calls for the two pieces show that one failed piece does not stop the rest
    // of the blit.
    EXPECT_EQ(RenderRig::Calls(d3d::Call::DrawPrimitive).size(), 2u);
}

TEST(D3DInterfaceMisc, TheDiffuseWordIsPackedFromClampedChannels) {
    // Packing is ARGB with 8 bits per channel: alpha 255, red 255, green 128, blue 1 give
    // 0xFFFF8001.
    EXPECT_EQ(PackDiffuse(Color(255, 128, 1, 255)), 0xFFFF8001u);
    // Channels are clamped to 0..255 first: 300 becomes 255, -5 becomes 0 and 256 becomes 255,
    // giving 0xFFFF0080.
    EXPECT_EQ(PackDiffuse(Color(300, -5, 128, 256)), 0xFFFF0080u);
    EXPECT_EQ(PackDiffuse(Color(0, 0, 0, 0)), 0u);
}

// ---------------------------------------------------------------------------------------
// Drawing

struct OneToOneCase {
    std::string name;
    // Bit depth of the screen surface: 16 selects 5-6-5 and any other value 32-bit.
    int bits;
    // Written to the image's mTextureFlags before the blit.
    int flags;
};

class OneToOneBlit : public ::testing::TestWithParam<OneToOneCase> {};

TEST_P(OneToOneBlit, AManyPieceImageEqualsThe2DBlit) {
    d3d::DeviceCaps caps = WideCaps();
    // With sides of at most 32, the 70 x 50 image must be split into more than four texture
    // pieces.
    caps.max_texture_width = caps.max_texture_height = 32; // many pieces
    RigOptions o = Caps(caps, GetParam().bits);
    o.width = 96;
    o.height = 80;
    RenderRig rig(o);
    const int W = 70, H = 50;
    const auto pixels = OpaquePattern(W, H);
    auto image = MakeImage(rig, W, H, pixels);
    image->mTextureFlags = GetParam().flags;

    // The 2D picture: the same blit in software onto black.
    MemoryImage expected(&rig.host);
    // The software reference starts from the same opaque black that initialisation clears the
    // surface to.
    expected.SetPixels(std::vector<uint32_t>(96 * 80, 0xFF000000u).data(), 96, 80, true);
    expected.Blit(image.get(), 5, 7, Rect(0, 0, W, H), Color::White, DRAWMODE_NORMAL);

    rig.renderer->Blit(image.get(), 5, 7, Rect(0, 0, W, H), Color::White, DRAWMODE_NORMAL, false);
    rig.renderer->Flush();
    ASSERT_TRUE(D3DInterface::LastErrorText.empty());
    ASSERT_GT(image->mTextureData->mPieces.size(), 4u);
    const platform::PixelFormat& format = rig.surface->format();
    const uint32_t* want = expected.GetPixels();
    int wrong = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 96; ++x)
            if (rig.Pixel(x, y) != format.to_argb(format.from_argb(want[y * 96 + x])) && ++wrong < 5)
                ADD_FAILURE() << "pixel " << x << ", " << y;
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, OneToOneBlit,
                         ::testing::Values(OneToOneCase{"R5G6B5On565", 16, 0},
                                           OneToOneCase{"A8R8G8B8On32Bit", 32, MemoryImage::kTextureNo565}),
                         [](const ::testing::TestParamInfo<OneToOneCase>& info) { return info.param.name; });

// Point-sampled matrix blits on a 32-bit screen with exact textures: each screen pixel
// takes the texel its centre maps to.
class MatrixBlits : public ::testing::Test {
protected:
    // Screen pixel centres map exactly onto texels here, so each texel can be compared directly.
    MatrixBlits() : rig(Caps(WideCaps(), 32)) {
        image = MakeImage(rig, W, H, pixels);
        image->mTextureFlags = MemoryImage::kTextureNo565;
    }
    uint32_t Texel(int x, int y) const { return pixels[static_cast<std::size_t>(y) * W + x]; }

    static constexpr int W = 6, H = 4;
    // Declared as a member so Texel can look up the colour that each screen pixel should show.
    const std::vector<uint32_t> pixels = OpaquePattern(W, H);
    RenderRig rig;
    // Declared after rig so it is destroyed first, while its host still points at a live renderer
    // that can drop the image's texture.
    std::unique_ptr<MemoryImage> image;
};

TEST_F(MatrixBlits, MirroredRunsTheColumnsBackwards) {
    rig.renderer->BlitMirrored(image.get(), 10, 5, Rect(0, 0, W, H), Color::White, DRAWMODE_NORMAL, false);
    rig.renderer->Flush();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) EXPECT_EQ(rig.Pixel(10 + x, 5 + y), Texel(W - 1 - x, y)) << x << ", " << y;
    // The pixels just left and right of the blit stay black, so the mirror does not shift it.
    EXPECT_EQ(rig.Pixel(9, 5), 0xFF000000u);
    EXPECT_EQ(rig.Pixel(10 + W, 5), 0xFF000000u);
}

TEST_F(MatrixBlits, FastStretchedDoublesEveryTexelAndMirroredFlipsIt) {
    const Rect screen(0, 0, 64, 48);
    rig.renderer->BlitStretched(image.get(), Rect(4, 4, 2 * W, 2 * H), Rect(0, 0, W, H), screen, Color::White,
                                DRAWMODE_NORMAL, true, false);
    rig.renderer->BlitStretched(image.get(), Rect(30, 4, 2 * W, 2 * H), Rect(0, 0, W, H), screen, Color::White,
                                DRAWMODE_NORMAL, true, true);
    rig.renderer->Flush();
    EXPECT_FALSE(D3DInterface::LinearFilterOn);
    for (int y = 0; y < 2 * H; ++y)
        for (int x = 0; x < 2 * W; ++x) {
            // Each texel covers a 2 x 2 block: screen offset (3, 5) shows texel (1, 2). The
            // mirrored copy shows texel column 5 - x / 2.
            EXPECT_EQ(rig.Pixel(4 + x, 4 + y), Texel(x / 2, y / 2)) << x << ", " << y;
            EXPECT_EQ(rig.Pixel(30 + x, 4 + y), Texel(W - 1 - x / 2, y / 2)) << x << ", " << y;
        }
}

TEST_F(MatrixBlits, ClippedBlitKeepsInsideTheClipRectangle) {
    // The clip covers screen columns 12 to 14 and rows 6 to 7, which is texels 2 to 4 of rows 1 to
    // 2 of the image placed at (10, 5).
    const Rect clip(12, 6, 3, 2);
    rig.renderer->BlitClipped(image.get(), 10, 5, Rect(0, 0, W, H), clip, Color::White, DRAWMODE_NORMAL);
    rig.renderer->Flush();
    EXPECT_TRUE(D3DInterface::LastErrorText.empty());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool inside = 10 + x >= 12 && 10 + x < 15 && 5 + y >= 6 && 5 + y < 8;
            EXPECT_EQ(rig.Pixel(10 + x, 5 + y), inside ? Texel(x, y) : 0xFF000000u) << x << ", " << y;
        }
}

// A colour of 0 is the default; a zero vertex colour makes the draw use the operation's colour.
TriVertex Tri(float x, float y, float u, float v, uint32_t color = 0) { return TriVertex{x, y, u, v, color}; }

TEST(D3DInterfaceTriangles, A101TriangleOnePieceBatchTakesTwoListCalls) {
    RenderRig rig(Caps(WideCaps()));
    auto image = MakeImage(rig, 16, 16, OpaquePattern(16, 16));
    std::vector<std::array<TriVertex, 3>> tris(101);
    for (auto& t : tris) t = {Tri(1, 1, 0, 0), Tri(9, 1, 1, 0), Tri(1, 9, 0, 1, 0x80FF0000)};
    d3d::clear_call_log();
    // 101 triangles give 303 vertices, drawn as one list of 300 vertices followed by one of 3.
    rig.renderer->BlitTriangles(reinterpret_cast<const TriVertex(*)[3]>(tris.data()), 101, Color(10, 20, 30, 40),
                                DRAWMODE_NORMAL, image.get(), 2, 3, false);
    const auto draws = RenderRig::Calls(d3d::Call::DrawPrimitive);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].primitive, d3d::PrimitiveType::TriangleList);
    EXPECT_EQ(draws[0].vertex_count, 300);
    EXPECT_EQ(draws[1].vertex_count, 3);
    // A single SetTexture serves both list calls, because the image is one piece.
    EXPECT_EQ(RenderRig::Calls(d3d::Call::SetTexture).size(), 1u + 1u); // "SetTexture NULL" at creation, then once
}

TEST(D3DInterfaceTriangles, AManyPieceImageDrawsOneFanPerTouchedPiece) {
    RenderRig rig(Caps(WideCaps()));
    auto image = MakeImage(rig, 300, 100, OpaquePattern(300, 100)); // pieces 256 and 64 wide
    // The texture is prepared before the log is cleared, so only the triangle's draw calls are
    // counted.
    ASSERT_TRUE(rig.renderer->PrepareTexture(image.get()));
    // u from 0.5 to 1 spans image columns 150 to 300, which crosses the 256-wide first piece into
    // the second, so one fan is drawn per piece.
    const TriVertex one[1][3] = {{Tri(0, 0, 0.5f, 0), Tri(50, 0, 1, 0), Tri(0, 50, 0.5f, 1)}};
    d3d::clear_call_log();
    rig.renderer->BlitTriangles(one, 1, Color::White, DRAWMODE_NORMAL, image.get(), 0, 0, false);
    EXPECT_EQ(CountDraws(d3d::PrimitiveType::TriangleFan), 2);
    // u from 0 to 0.5 stays within columns 0 to 150, so only the first piece is drawn.
    const TriVertex left[1][3] = {{Tri(0, 0, 0, 0), Tri(50, 0, 0.5f, 0), Tri(0, 50, 0, 1)}};
    d3d::clear_call_log();
    rig.renderer->BlitTriangles(left, 1, Color::White, DRAWMODE_NORMAL, image.get(), 0, 0, false);
    EXPECT_EQ(CountDraws(d3d::PrimitiveType::TriangleFan), 1);
}

TEST(D3DInterfaceTriangles, AVertexColourOfZeroTakesTheOperationsColour) {
    RenderRig rig(Caps(WideCaps(), 32));
    auto image = MakeImage(rig, 4, 4, std::vector<uint32_t>(16, 0xFFFFFFFF));
    const TriVertex white[1][3] = {{Tri(0, 0, 0, 0), Tri(20, 0, 1, 0), Tri(0, 20, 0, 1)}};
    rig.renderer->BlitTriangles(white, 1, Color(0, 0, 255, 255), DRAWMODE_NORMAL, image.get(), 0, 0, false);
    const TriVertex red[1][3] = {
        {Tri(30, 0, 0, 0, 0xFFFF0000), Tri(50, 0, 1, 0, 0xFFFF0000), Tri(30, 20, 0, 1, 0xFFFF0000)}};
    rig.renderer->BlitTriangles(red, 1, Color(0, 0, 255, 255), DRAWMODE_NORMAL, image.get(), 0, 0, false);
    rig.renderer->Flush();
    // The white texture under a zero vertex colour takes the blue operation colour.
    EXPECT_EQ(rig.Pixel(3, 3), 0xFF0000FFu);
    EXPECT_EQ(rig.Pixel(33, 3), 0xFFFF0000u);
}

TEST(D3DInterfacePolygons, TwoPointsOpenNoScene) {
    RenderRig rig;
    const Point points[2] = {{1, 1}, {10, 10}};
    d3d::clear_call_log();
    // Two points make no polygon, so no device call is made and no scene opens.
    rig.renderer->FillPolygon(points, 2, nullptr, Color::White, DRAWMODE_NORMAL, 0, 0);
    EXPECT_TRUE(d3d::call_log().empty());
    EXPECT_FALSE(rig.renderer->IsSceneOpen());
}

TEST(D3DInterfacePolygons, APolygonFillsAndClipsToTheRectangle) {
    RenderRig rig(Caps(WideCaps(), 32));
    const Point square[4] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
    const Rect clip(5, 5, 10, 10);
    // The square is shifted by (2, 2) to cover 2 to 22. The clip keeps only 5 to 14, so the checks
    // sit just inside and just outside each clip edge.
    rig.renderer->FillPolygon(square, 4, &clip, Color(255, 255, 255, 255), DRAWMODE_NORMAL, 2, 2);
    rig.renderer->Flush();
    EXPECT_EQ(rig.Pixel(5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(rig.Pixel(14, 14), 0xFFFFFFFFu);
    EXPECT_EQ(rig.Pixel(4, 10), 0xFF000000u);
    EXPECT_EQ(rig.Pixel(15, 10), 0xFF000000u);
    EXPECT_EQ(rig.Pixel(10, 15), 0xFF000000u);

    // Clipped away to nothing: no draw call.
    const Rect far(40, 40, 5, 5);
    d3d::clear_call_log();
    rig.renderer->FillPolygon(square, 4, &far, Color::White, DRAWMODE_NORMAL, 0, 0);
    // A polygon clipped to nothing issues no draw call.
    EXPECT_EQ(RenderRig::Calls(d3d::Call::DrawPrimitive).size(), 0u);
}

struct CornerCase {
    std::string name;
    float tx;
    d3d::PrimitiveType primitive;
};

class MatrixClip : public ::testing::TestWithParam<CornerCase> {};

TEST_P(MatrixClip, ACornerOnTheRightEdgeTakesTheClippedPath) {
    RenderRig rig(Caps(WideCaps()));
    auto image = MakeImage(rig, 16, 16, OpaquePattern(16, 16));
    const Rect clip(0, 0, 32, 32);
    d3d::clear_call_log();
    // The identity matrix only translates by (tx, 16). tx 24 and 8 put the corners on the clip's
    // right and left edges, as the case names say.
    rig.renderer->BlitMatrix(image.get(), &clip, Color::White, DRAWMODE_NORMAL, Rect(0, 0, 16, 16), Matrix3(), false,
                             GetParam().tx, 16, true);
    const auto draws = RenderRig::Calls(d3d::Call::DrawPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    // Only a corner on the right edge switches from the unclipped strip to the clipped fan; a
    // corner on the left edge or half a pixel inside the right edge keeps the strip.
    EXPECT_EQ(draws[0].primitive, GetParam().primitive);
}

INSTANTIATE_TEST_SUITE_P(
    Corners, MatrixClip,
    ::testing::Values(CornerCase{"Inside", 23.5f, d3d::PrimitiveType::TriangleStrip},
                      CornerCase{"OnTheRightEdge", 24.0f, d3d::PrimitiveType::TriangleFan},
                      CornerCase{"OnTheLeftEdge", 8.0f, d3d::PrimitiveType::TriangleStrip}),
    [](const ::testing::TestParamInfo<CornerCase>& info) { return info.param.name; });

TEST(D3DInterfaceLines, TheThreeVertexLineDrawsBothEndPixels) {
    RenderRig rig(Caps(WideCaps(), 32));
    rig.renderer->DrawLine(2, 3, 9, 3, Color(255, 255, 255, 255), DRAWMODE_NORMAL);
    rig.renderer->Flush();
    EXPECT_EQ(rig.Pixel(1, 3), 0xFF000000u);
    // Both end pixels, 2 and 9, are drawn, while pixels 1 and 11 stay black.
    for (int x = 2; x <= 9; ++x) EXPECT_EQ(rig.Pixel(x, 3), 0xFFFFFFFFu) << x;
    EXPECT_EQ(rig.Pixel(11, 3), 0xFF000000u);
    const auto draws = RenderRig::Calls(d3d::Call::DrawPrimitive);
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.back().primitive, d3d::PrimitiveType::LineStrip);
    // The line is drawn as a three-vertex strip.
    EXPECT_EQ(draws.back().vertex_count, 3);
}

TEST(D3DInterfaceRects, AFilledRectangleCoversExactlyItsPixels) {
    RenderRig rig(Caps(WideCaps(), 32));
    rig.renderer->FillRect(Rect(3, 4, 5, 2), Color(0, 255, 0, 255), DRAWMODE_NORMAL);
    rig.renderer->Flush();
    for (int y = 2; y < 8; ++y)
        for (int x = 1; x < 10; ++x) {
            // A rectangle at (3, 4) of size 5 x 2 covers columns 3 to 7 and rows 4 to 5; the loop
            // also checks a one-pixel border around it.
            const bool inside = x >= 3 && x < 8 && y >= 4 && y < 6;
            EXPECT_EQ(rig.Pixel(x, y), inside ? 0xFF00FF00u : 0xFF000000u) << x << ", " << y;
        }
}

TEST(D3DInterfaceClip, UnitTexCoordClippingKeepsTheInsidePart) {
    TLVertexArray list;
    // Each vertex lies outside the unit square on one side, but the triangle still crosses it, so
    // clipping keeps an inner polygon.
    for (auto [u, v] : {std::pair{-0.5f, 0.5f}, {0.5f, -0.5f}, {1.5f, 0.5f}}) {
        D3DVertex vertex;
        vertex.tu = u;
        vertex.tv = v;
        list.Add(vertex);
    }
    D3DInterface::ClipToUnitTexCoords(list);
    ASSERT_GT(list.Count(), 2);
    for (int i = 0; i < list.Count(); ++i) {
        EXPECT_GE(list[i].tu, 0.0f);
        EXPECT_LE(list[i].tu, 1.0f); // crossings lie on the bound
        EXPECT_GE(list[i].tv, 0.0f);
        EXPECT_LE(list[i].tv, 1.0f);
    }
    // A triangle entirely outside the square clips to zero vertices.
    TLVertexArray outside;
    D3DVertex far;
    far.tu = 2.0f;
    for (int i = 0; i < 3; ++i) outside.Add(far);
    D3DInterface::ClipToUnitTexCoords(outside);
    EXPECT_EQ(outside.Count(), 0);
}

// ---------------------------------------------------------------------------------------
// Cleanup

TEST(D3DInterfaceCleanup, DropsEveryTextureAndKeepsPurgedPictures) {
    RenderRig rig(Caps(WideCaps()));
    const auto pixels = OpaquePattern(12, 12);
    auto kept = MakeImage(rig, 12, 12, pixels);
    auto purged = MakeImage(rig, 12, 12, pixels);
    // Freeing the pixels leaves the texture as the only copy of this image.
    purged->FreePixels();
    ASSERT_TRUE(rig.renderer->PrepareTexture(kept.get()));
    ASSERT_TRUE(rig.renderer->PrepareTexture(purged.get()));
    ASSERT_FALSE(purged->mPixels);
    ASSERT_TRUE(rig.renderer->EnsureScene());

    rig.renderer->Cleanup();
    EXPECT_EQ(rig.renderer->GetTexturedImageCount(), 0u);
    EXPECT_EQ(kept->mTextureData, nullptr);
    EXPECT_EQ(purged->mTextureData, nullptr);
    EXPECT_EQ(rig.renderer->GetDevice(), nullptr);
    EXPECT_FALSE(rig.renderer->IsSceneOpen());
    // Cleanup reads the purged image's pixels back from its texture before dropping it.
    ASSERT_TRUE(purged->mPixels);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(purged->mPixels[i], 0xFF000000u | (pixels[i] & 0x00F8FCF8u)) << i;
    rig.renderer->Cleanup(); // again: nothing left to do
}

} // namespace
