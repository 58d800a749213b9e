/*
 * Tests the software device's rasteriser by drawing into small system-memory surfaces and reading
 * pixels back. Each test builds a Device over a fresh target, sets render states (blend factors,
 * filters, addressing, alpha op), draws through begin_scene, draw_primitive and end_scene, then
 * compares pixels with values worked by hand. The suites cover fill-rule coverage, textured copies
 * across pixel formats, texture sampling, blend factor pairs, shading, palettes, lines, non-finite
 * vertices, viewports and refused calls. Helpers set up textures and blending and wrap one scene
 * around each draw.
 */
#include "platform/d3d/device.h"
#include "DeviceTestSupport.h"

#include "support/SurfacePixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace platform;
using namespace platform::d3d;

namespace {

using d3dtest::pixel;
using d3dtest::vtx;

// Each test gets its own target; the tests read a never-drawn pixel as 0, so they rely on a new
// surface starting out zeroed.
std::shared_ptr<Surface> make_target(int w, int h, const PixelFormat& format)
{
    return std::make_shared<Surface>(w, h, format, SurfaceMemory::System);
}

// An A8R8G8B8 texture of one row.
std::shared_ptr<Texture> row_texture(const Device& device, const std::vector<std::uint32_t>& texels)
{
    // EXPECT rather than ASSERT because gtest's fatal assertions can only be used in functions
    // returning void, and this one returns the texture.
    std::shared_ptr<Texture> texture;
    EXPECT_EQ(device.create_texture(static_cast<int>(texels.size()), 1, TextureFormat::A8R8G8B8, texture),
              DeviceResult::Ok);
    TextureLock lock;
    texture->lock(lock);
    // With one row the pitch never comes into play, so a straight copy of 4 bytes per A8R8G8B8
    // texel fills the texture.
    std::memcpy(lock.pixels, texels.data(), texels.size() * 4);
    texture->unlock();
    return texture;
}

// The defaults give the usual source-over blend: out = src·a + dest·(1 − a). Modulate makes the
// output alpha the texture alpha times the diffuse alpha, as ModulatedAlphaTakesDiffuseAlpha
// checks.
void use_alpha_blend(Device& device, Blend src = Blend::SrcAlpha, Blend dest = Blend::InvSrcAlpha)
{
    device.states().alpha_blend = true;
    device.states().src_blend = src;
    device.states().dest_blend = dest;
    device.states().alpha_op = AlphaOp::Modulate;
}

// A failed ASSERT here returns only from this helper, not from the calling test, so the caller
// still goes on to check pixels.
void draw(Device& device, PrimitiveType type, const std::vector<TLVertex>& v)
{
    ASSERT_EQ(device.begin_scene(), DeviceResult::Ok);
    ASSERT_EQ(device.draw_primitive(type, v.data(), static_cast<int>(v.size())), DeviceResult::Ok);
    ASSERT_EQ(device.end_scene(), DeviceResult::Ok);
}

// ---------------------------------------------------------------------------------------
// Coverage: white at alpha 128 over black. A pixel drawn once reads 128; drawn twice, 192.

struct CoverageCase {
    std::string name;
    PrimitiveType type;
    std::vector<TLVertex> vertices;
    // A slanted or fanned shape has no simple pixel count, so those cases test only that no pixel
    // is blended twice.
    int expected_pixels; // -1: only checked for no double cover
};

// The centre is (10, 10) and the rim has nine points at steps of π/4 with radius 7; the last point
// repeats the first, which closes the fan into eight triangles. For i = 1, 7·cos(π/4) = 4.95, so
// lround(14.95) puts the vertex at (15, 15).
std::vector<TLVertex> fan_of_eight()
{
    std::vector<TLVertex> v{vtx(10, 10, 0x80FFFFFF)};
    for (int i = 0; i <= 8; ++i) {
        double angle = i * 3.14159265358979 / 4;
        // Integer corners put edges through pixel centres, the case the fill rule settles.
        v.push_back(vtx(static_cast<float>(std::lround(10 + 7 * std::cos(angle))),
                        static_cast<float>(std::lround(10 + 7 * std::sin(angle))), 0x80FFFFFF));
    }
    return v;
}

class CoverageTest : public ::testing::TestWithParam<CoverageCase> {};

// White at alpha 128 over black gives 255·128/255 = 128 per channel. A second blend would give 128
// + 127·128/255 ≈ 192, so any overlap between triangles that share an edge shows up as a pixel
// that is neither 0 nor 0x808080.
TEST_P(CoverageTest, EveryPixelIsBlendedOnce)
{
    auto target = make_target(20, 20, PixelFormat::xrgb8888());
    Device device(target);
    ASSERT_EQ(device.clear(0xFF000000), DeviceResult::Ok);
    use_alpha_blend(device);
    draw(device, GetParam().type, GetParam().vertices);

    int covered = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            std::uint32_t p = pixel(*target, x, y);
            ASSERT_TRUE(p == 0 || p == 0x808080) << "pixel " << x << "," << y << " = " << std::hex << p;
            // Reading an xrgb8888 pixel yields 0x00RRGGBB, so a covered pixel is exactly 0x808080
            // and an untouched one is 0.
            covered += p != 0;
        }
    // For the −1 cases, the floor of 50 stops a shape that draws nothing from passing the overlap
    // check trivially.
    if (GetParam().expected_pixels >= 0) EXPECT_EQ(covered, GetParam().expected_pixels);
    else EXPECT_GT(covered, 50);
}

// White at half alpha, the source colour for every coverage case.
const std::uint32_t kHalf = 0x80FFFFFF;

// Pixel centres sit on integers. In the half-offset case x runs from 1.5 to 9.5 and covers centres
// 2 to 9 (8 columns), and y runs from 2.5 to 8.5 and covers 3 to 8 (6 rows), 48 pixels. In the
// on-centre case x runs from 2 to 10, and only the left edge is in, so again 8 columns by 6 rows.
INSTANTIATE_TEST_SUITE_P(
    Rasteriser, CoverageTest,
    ::testing::Values(
        // Corners on pixel edges: a 8 × 6 block.
        CoverageCase{"TwoTrianglesHalfOffset", PrimitiveType::TriangleList,
                     {vtx(1.5f, 2.5f, kHalf), vtx(9.5f, 2.5f, kHalf), vtx(1.5f, 8.5f, kHalf),
                      vtx(9.5f, 2.5f, kHalf), vtx(9.5f, 8.5f, kHalf), vtx(1.5f, 8.5f, kHalf)},
                     48},
        // Corners on pixel centres: top and left edges are in, bottom and right out.
        CoverageCase{"TwoTrianglesOnCentres", PrimitiveType::TriangleList,
                     {vtx(2, 2, kHalf), vtx(10, 2, kHalf), vtx(2, 8, kHalf),
                      vtx(10, 2, kHalf), vtx(10, 8, kHalf), vtx(2, 8, kHalf)},
                     48},
        CoverageCase{"StripOpposedWindings", PrimitiveType::TriangleStrip,
                     {vtx(2, 2, kHalf), vtx(2, 8, kHalf), vtx(10, 2, kHalf), vtx(10, 8, kHalf), vtx(15, 3, kHalf)},
                     -1},
        CoverageCase{"SlantedSharedEdge", PrimitiveType::TriangleList,
                     {vtx(1.3f, 1.7f, kHalf), vtx(17.2f, 4.1f, kHalf), vtx(3.9f, 16.6f, kHalf),
                      vtx(17.2f, 4.1f, kHalf), vtx(18.4f, 18.9f, kHalf), vtx(3.9f, 16.6f, kHalf)},
                     -1},
        CoverageCase{"FanOfEight", PrimitiveType::TriangleFan, fan_of_eight(), -1}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------
// A 1:1 point-sampled quad with the half-pixel offset copies the texture.

struct CopyCase {
    std::string name;
    PixelFormat target;
    TextureFormat texture;
    // Every A8R8G8B8 texel is written with alpha 0xFF, so blending it over the target must leave
    // the plain copy unchanged.
    bool blend; // opaque texels through the usual alpha blend change nothing
    bool linear = false; // bilinear filtering on texel centres copies too
};

class CopyTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyTest, QuadCopiesTexture)
{
    const CopyCase& c = GetParam();
    // A width of 7 with 2-byte texels gives a 14-byte row, which is not a multiple of 4, so a
    // texture that pads its rows makes the pitch differ from the width.
    const int w = 7, h = 5, ox = 3, oy = 2; // odd width: rows are padded, the pitch matters
    auto target = make_target(16, 12, c.target);
    Device device(target);
    std::shared_ptr<Texture> texture;
    ASSERT_EQ(device.create_texture(w, h, c.texture, texture), DeviceResult::Ok);
    TextureLock lock;
    ASSERT_EQ(texture->lock(lock), DeviceResult::Ok);
    // For 2-byte formats the pitch must exceed the packed row, so that any code stepping by width
    // instead of pitch would read the wrong texels.
    if (bytes_per_texel(c.texture) < 4) {
        ASSERT_GT(lock.pitch, w * bytes_per_texel(c.texture));
    }
    // A fixed linear congruential seed makes the texel pattern the same on every run. The shift
    // drops the low bits, which cycle with short periods.
    std::uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            std::uint32_t value = seed >> 8;
            if (c.texture == TextureFormat::A8R8G8B8) {
                // Forcing opaque alpha lets the blended 8888 cases expect exactly the unblended
                // copy.
                value |= 0xFF000000u;
                std::memcpy(lock.pixels + y * lock.pitch + x * 4, &value, 4);
            } else {
                // For the 16-bit formats the low 16 bits of the value are used as the texel.
                auto v16 = static_cast<std::uint16_t>(value);
                std::memcpy(lock.pixels + y * lock.pitch + x * 2, &v16, 2);
            }
        }
    ASSERT_EQ(texture->unlock(), DeviceResult::Ok);
    device.set_texture(texture);
    if (c.blend) use_alpha_blend(device);
    // Point sampling is the default here. Linear filtering still copies exactly, because every
    // pixel centre lands on a texel centre (see below).
    if (c.linear) device.states().min_filter = device.states().mag_filter = TextureFilter::Linear;

    // The quad spans ox − 0.5 to ox + w − 0.5, which covers pixel centres ox to ox + w − 1. With u
    // running from 0 to 1, pixel ox + i samples u = (i + 0.5)/w, the centre of texel i. For
    // example, i = 0 gives 0.5/7, the middle of the first texel.
    float x0 = ox - 0.5f, y0 = oy - 0.5f, x1 = x0 + w, y1 = y0 + h;
    draw(device, PrimitiveType::TriangleStrip,
         {vtx(x0, y0, 0xFFFFFFFF, 0, 0), vtx(x0, y1, 0xFFFFFFFF, 0, 1), vtx(x1, y0, 0xFFFFFFFF, 1, 0),
          vtx(x1, y1, 0xFFFFFFFF, 1, 1)});

    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            bool inside = x >= ox && x < ox + w && y >= oy && y < oy + h;
            // The expected value passes the texel's ARGB through the target format's from_argb, so
            // the check works for any pair of formats. Pixels outside the quad must stay 0.
            std::uint32_t expected = inside ? c.target.from_argb(texture->texel(x - ox, y - oy)) : 0;
            ASSERT_EQ(pixel(*target, x, y), expected) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Rasteriser, CopyTest,
    ::testing::Values(CopyCase{"Screen565Texture565", PixelFormat::rgb565(), TextureFormat::R5G6B5, false},
                      CopyCase{"Screen565Texture565Blended", PixelFormat::rgb565(), TextureFormat::R5G6B5, true},
                      CopyCase{"Screen565Texture8888", PixelFormat::rgb565(), TextureFormat::A8R8G8B8, false},
                      CopyCase{"Screen32Texture8888", PixelFormat::xrgb8888(), TextureFormat::A8R8G8B8, false},
                      CopyCase{"Screen32Texture8888Blended", PixelFormat::xrgb8888(), TextureFormat::A8R8G8B8, true},
                      CopyCase{"Screen32Texture565", PixelFormat::xrgb8888(), TextureFormat::R5G6B5, false},
                      CopyCase{"Screen32Texture4444", PixelFormat::xrgb8888(), TextureFormat::A4R4G4B4, false},
                      CopyCase{"Screen565Texture4444", PixelFormat::rgb565(), TextureFormat::A4R4G4B4, false},
                      CopyCase{"Screen565Texture8888Linear", PixelFormat::rgb565(), TextureFormat::A8R8G8B8, false, true},
                      CopyCase{"Screen32Texture8888BlendedLinear", PixelFormat::xrgb8888(), TextureFormat::A8R8G8B8, true, true},
                      CopyCase{"Screen32Texture4444Linear", PixelFormat::xrgb8888(), TextureFormat::A4R4G4B4, false, true}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------
// Sampling a 2 × 1 texture, black then white, at one pixel.

struct SampleCase {
    std::string name;
    TextureFilter filter;
    TextureAddress address;
    // All four vertices share this u, so the one pixel drawn samples exactly this coordinate.
    float tu;
    std::uint32_t expected_grey;
};

class SampleTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SampleTest, FiltersAndAddressing)
{
    const SampleCase& c = GetParam();
    auto target = make_target(4, 4, PixelFormat::xrgb8888());
    Device device(target);
    // The two texel centres sit at u = 0.25 (black) and u = 0.75 (white). Linear at u = 0.375 lies
    // a quarter of the way between them: 255·0.25 = 63.75, which rounds to 64. At u = 0 wrap
    // blends the last and first texels to 128, while clamp stays on black.
    device.set_texture(row_texture(device, {0xFF000000, 0xFFFFFFFF}));
    device.states().min_filter = device.states().mag_filter = c.filter;
    device.states().address_u = device.states().address_v = c.address;

    // The quad runs from 0.5 to 1.5 on both axes, so under the top-left rule it covers only the
    // centre of pixel (1, 1), and pixel (0, 0) must stay 0.
    draw(device, PrimitiveType::TriangleStrip,
         {vtx(0.5f, 0.5f, 0xFFFFFFFF, c.tu, 0.5f), vtx(0.5f, 1.5f, 0xFFFFFFFF, c.tu, 0.5f),
          vtx(1.5f, 0.5f, 0xFFFFFFFF, c.tu, 0.5f), vtx(1.5f, 1.5f, 0xFFFFFFFF, c.tu, 0.5f)});
    // The grey level is repeated into red, green and blue, so 128 expects 0x808080.
    EXPECT_EQ(pixel(*target, 1, 1), c.expected_grey * 0x010101u);
    EXPECT_EQ(pixel(*target, 0, 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Rasteriser, SampleTest,
    ::testing::Values(SampleCase{"LinearHalfTexel", TextureFilter::Linear, TextureAddress::Clamp, 0.5f, 128},
                      SampleCase{"LinearOnFirstCentre", TextureFilter::Linear, TextureAddress::Clamp, 0.25f, 0},
                      SampleCase{"LinearOnSecondCentre", TextureFilter::Linear, TextureAddress::Clamp, 0.75f, 255},
                      SampleCase{"LinearQuarter", TextureFilter::Linear, TextureAddress::Clamp, 0.375f, 64},
                      SampleCase{"LinearWrapAtEdge", TextureFilter::Linear, TextureAddress::Wrap, 0.0f, 128},
                      SampleCase{"LinearClampAtEdge", TextureFilter::Linear, TextureAddress::Clamp, 0.0f, 0},
                      SampleCase{"PointBelowHalf", TextureFilter::Point, TextureAddress::Wrap, 0.49f, 0},
                      SampleCase{"PointAboveHalf", TextureFilter::Point, TextureAddress::Wrap, 0.51f, 255},
                      SampleCase{"PointWrapsPastOne", TextureFilter::Point, TextureAddress::Wrap, 1.25f, 0},
                      SampleCase{"PointClampsPastOne", TextureFilter::Point, TextureAddress::Clamp, 1.25f, 255}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------
// Blending: source 0x80C86432 (alpha 128; 200, 100, 50) without a texture, worked by hand.

struct BlendCase {
    std::string name;
    bool enable;
    Blend src, dest;
    std::uint32_t dest_pixel, expected;
};

class BlendTest : public ::testing::TestWithParam<BlendCase> {};

TEST_P(BlendTest, PairAgainstHandWorkedPixel)
{
    const BlendCase& c = GetParam();
    auto target = make_target(3, 3, PixelFormat::xrgb8888());
    Device device(target);
    // Clearing sets the destination colour that the blend reads. Its alpha byte is dropped by the
    // xrgb8888 target.
    ASSERT_EQ(device.clear(c.dest_pixel), DeviceResult::Ok);
    device.states().alpha_blend = c.enable;
    device.states().src_blend = c.src;
    device.states().dest_blend = c.dest;
    const std::uint32_t s = 0x80C86432;
    device.states().alpha_op = AlphaOp::Modulate;
    // The hypotenuse lies on x + y = 3, so pixel (1, 1) (sum 2) is covered and pixel (2, 2) (sum
    // 4) is not. The second check confirms that the uncovered pixel keeps the cleared colour.
    draw(device, PrimitiveType::TriangleList, {vtx(0.5f, 0.5f, s), vtx(2.5f, 0.5f, s), vtx(0.5f, 2.5f, s)});
    EXPECT_EQ(pixel(*target, 1, 1), c.expected) << std::hex << pixel(*target, 1, 1);
    EXPECT_EQ(pixel(*target, 2, 2), c.dest_pixel & 0xFFFFFF);
}

INSTANTIATE_TEST_SUITE_P(
    Rasteriser, BlendTest,
    ::testing::Values(
        BlendCase{"Off", false, Blend::SrcAlpha, Blend::InvSrcAlpha, 0x804020, 0xC86432},
        BlendCase{"OneZero", true, Blend::One, Blend::Zero, 0x804020, 0xC86432},
        // 200·128/255 + 128·127/255 = 164.1; 82.1; 41.0
        BlendCase{"Normal", true, Blend::SrcAlpha, Blend::InvSrcAlpha, 0x804020, 0xA45229},
        // 100.4 + 128 = 228.4; 50.2 + 64; 25.1 + 32
        BlendCase{"Additive", true, Blend::SrcAlpha, Blend::One, 0x804020, 0xE47239},
        BlendCase{"AdditiveSaturates", true, Blend::SrcAlpha, Blend::One, 0xF0F0F0, 0xFFFFFF},
        // 128·200/255 = 100.4; 64·100/255 = 25.1; 32·50/255 = 6.3
        BlendCase{"Multiply", true, Blend::Zero, Blend::SrcColor, 0x804020, 0x641906},
        // 200 + 128 saturates; 100 + 64; 50 + 32
        BlendCase{"OneOne", true, Blend::One, Blend::One, 0x804020, 0xFFA452},
        // the same product as Multiply, taken from the other side
        BlendCase{"DestColorZero", true, Blend::DestColor, Blend::Zero, 0x804020, 0x641906},
        // 200·127/255 = 99.6; 100·191/255 = 74.9; 50·223/255 = 43.7
        BlendCase{"InvDestColorZero", true, Blend::InvDestColor, Blend::Zero, 0x804020, 0x644B2C},
        // 128·55/255 = 27.6; 64·155/255 = 38.9; 32·205/255 = 25.7
        BlendCase{"ZeroInvSrcColor", true, Blend::Zero, Blend::InvSrcColor, 0x804020, 0x1C271A}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------

TEST(DeviceShading, DiffuseModulatesTexture)
{
    auto target = make_target(3, 3, PixelFormat::xrgb8888());
    Device device(target);
    // A one-texel texture, so any texture coordinate samples 0xFF80FF40.
    device.set_texture(row_texture(device, {0xFF80FF40}));
    const std::uint32_t d = 0xFF808080;
    draw(device, PrimitiveType::TriangleList, {vtx(0.5f, 0.5f, d), vtx(2.5f, 0.5f, d), vtx(0.5f, 2.5f, d)});
    // 128·128/255 = 64.3, 255·128/255 = 128, 64·128/255 = 32.1
    EXPECT_EQ(pixel(*target, 1, 1), 0x408020u);

    // This triangle's hypotenuse lies on x + y = 1, so only pixel (0, 0) is certain to be covered,
    // and it overwrites the earlier result there.
    device.set_texture(nullptr); // no texture: opaque white, so the diffuse colour alone
    draw(device, PrimitiveType::TriangleList,
         {vtx(-0.5f, -0.5f, 0xFF123456), vtx(1.5f, -0.5f, 0xFF123456), vtx(-0.5f, 1.5f, 0xFF123456)});
    EXPECT_EQ(pixel(*target, 0, 0), 0x123456u);
}

TEST(DeviceShading, GouraudInterpolatesAlongEdge)
{
    auto target = make_target(9, 2, PixelFormat::xrgb8888());
    Device device(target);
    // The quad spans the whole 9 × 2 target, black along the left edge and white along the right.
    draw(device, PrimitiveType::TriangleStrip,
         {vtx(-0.5f, -0.5f, 0xFF000000), vtx(-0.5f, 1.5f, 0xFF000000), vtx(8.5f, -0.5f, 0xFFFFFFFF),
          vtx(8.5f, 1.5f, 0xFFFFFFFF)});
    // Pixel centre x lies (x + 0.5) / 9 of the way: 255·4.5/9 = 127.5 rounds up.
    EXPECT_EQ(pixel(*target, 4, 0), 0x808080u);
    // The second row must rise from left to right as well, which checks the other triangle of the
    // strip.
    EXPECT_LT(pixel(*target, 0, 1) & 0xFF, pixel(*target, 8, 1) & 0xFF);
}

struct PaletteCase {
    std::string name;
    bool alpha_palette;
    std::uint32_t first, second;
};

class PaletteTest : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(PaletteTest, Palette8EntriesCarryAlpha)
{
    DeviceCaps caps;
    // With alpha_palette off the palette's alpha bytes are expected to be ignored, so both entries
    // draw opaque.
    caps.alpha_palette = GetParam().alpha_palette;
    auto target = make_target(2, 1, PixelFormat::xrgb8888());
    Device device(target, caps);
    std::shared_ptr<Texture> texture;
    ASSERT_EQ(device.create_texture(2, 1, TextureFormat::Palette8, texture), DeviceResult::Ok);
    // Index 0 is never used. The two texels pick entries 1 and 2 through the index bytes written
    // below.
    std::array<std::uint32_t, 256> palette{};
    palette[1] = 0x80FF0000; // half red
    palette[2] = 0x00FFFFFF; // clear white
    std::shared_ptr<Palette> shared;
    ASSERT_EQ(create_palette(palette, shared), DeviceResult::Ok);
    ASSERT_EQ(texture->set_palette(shared), DeviceResult::Ok);
    TextureLock lock;
    texture->lock(lock);
    // A Palette8 texel is one byte, and with one row the bytes go straight to pixels[0] and
    // pixels[1].
    lock.pixels[0] = 1;
    lock.pixels[1] = 2;
    texture->unlock();
    device.set_texture(texture);
    use_alpha_blend(device);
    // SelectTexture takes the alpha from the texel alone. With the alpha palette, half red blends
    // over black to 0x800000 and the clear white leaves black.
    device.states().alpha_op = AlphaOp::SelectTexture;
    // The diffuse alpha of 0 leaves the texture's alpha alone.
    const std::uint32_t d = 0x00FFFFFF;
    // The quad runs from −0.5 to 1.5 across and from −0.5 to 0.5 down, so it covers both pixels of
    // the 2 × 1 target and nothing else.
    draw(device, PrimitiveType::TriangleStrip,
         {vtx(-0.5f, -0.5f, d, 0, 0), vtx(-0.5f, 0.5f, d, 0, 1), vtx(1.5f, -0.5f, d, 1, 0), vtx(1.5f, 0.5f, d, 1, 1)});
    EXPECT_EQ(pixel(*target, 0, 0), GetParam().first);
    EXPECT_EQ(pixel(*target, 1, 0), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Rasteriser, PaletteTest,
                         ::testing::Values(PaletteCase{"AlphaPalette", true, 0x800000, 0x000000},
                                           PaletteCase{"OpaquePalette", false, 0xFF0000, 0xFFFFFF}),
                         [](const auto& info) { return info.param.name; });

TEST(DeviceShading, ModulatedAlphaTakesDiffuseAlpha)
{
    auto target = make_target(3, 3, PixelFormat::xrgb8888());
    Device device(target);
    use_alpha_blend(device);
    device.states().alpha_op = AlphaOp::Modulate;
    // Without a texture the texel is opaque white, so the alpha is 255·128/255 = 128 and white
    // over black gives 0x808080.
    const std::uint32_t d = 0x80FFFFFF; // no texture: alpha 255 × 128
    draw(device, PrimitiveType::TriangleList, {vtx(0.5f, 0.5f, d), vtx(2.5f, 0.5f, d), vtx(0.5f, 2.5f, d)});
    EXPECT_EQ(pixel(*target, 1, 1), 0x808080u);
}

// ---------------------------------------------------------------------------------------

struct LineCase {
    std::string name;
    std::vector<TLVertex> vertices;
    std::vector<std::pair<int, int>> drawn;
};

class LineTest : public ::testing::TestWithParam<LineCase> {};

// Every segment leaves out its end pixel. In a strip, each later segment starts on the previous
// end, so a shared corner is drawn once.
TEST_P(LineTest, DrawsWithoutLastPixel)
{
    auto target = make_target(8, 8, PixelFormat::xrgb8888());
    Device device(target);
    draw(device, PrimitiveType::LineStrip, GetParam().vertices);
    std::vector<std::pair<int, int>> drawn;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (pixel(*target, x, y) != 0) drawn.emplace_back(x, y);
    // Pixels are gathered row by row, then left to right, so each expected list must be written in
    // that order.
    EXPECT_EQ(drawn, GetParam().drawn);
}

INSTANTIATE_TEST_SUITE_P(
    Rasteriser, LineTest,
    ::testing::Values(LineCase{"Horizontal", {vtx(1, 1), vtx(5, 1)}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
                      LineCase{"Vertical", {vtx(2, 4), vtx(2, 1)}, {{2, 2}, {2, 3}, {2, 4}}},
                      LineCase{"Diagonal", {vtx(0, 0), vtx(3, 3)}, {{0, 0}, {1, 1}, {2, 2}}},
                      // The short third segment adds the end pixel.
                      LineCase{"ThreeVertexLine",
                               {vtx(1, 1), vtx(4, 1), vtx(4.5f, 1.5f)},
                               {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
                      LineCase{"ThreeVertexLineVertical",
                               {vtx(2, 1), vtx(2, 5), vtx(2.5f, 5.5f)},
                               {{2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}}},
                      LineCase{"ThreeVertexLineSlanted",
                               {vtx(1, 1), vtx(5, 3), vtx(5.5f, 3.5f)},
                               {{1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 3}}},
                      LineCase{"StripSharesCorner",
                               {vtx(1, 1), vtx(3, 1), vtx(3, 3)},
                               {{1, 1}, {2, 1}, {3, 1}, {3, 2}}}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------

TEST(DeviceDraw, NonFiniteVerticesDrawNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto target = make_target(8, 8, PixelFormat::xrgb8888());
    Device device(target);
    // Each triangle has exactly one bad value: a NaN x, an infinite y, or a NaN texture
    // coordinate.
    draw(device, PrimitiveType::TriangleList,
         {vtx(0, 0), vtx(nan, 0), vtx(0, 7), vtx(0, 0), vtx(7, 0), vtx(0, inf), vtx(0, 0), vtx(7, 0),
          vtx(0, 7, 0xFFFFFFFF, nan)});
    draw(device, PrimitiveType::LineStrip, {vtx(0, 3), vtx(inf, 3)});
    // These coordinates are finite but far beyond any int pixel range, and the test expects this
    // triangle to leave the target untouched as well.
    draw(device, PrimitiveType::TriangleList, {vtx(0, 0), vtx(3e9f, 0), vtx(0, 3e9f)});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(pixel(*target, x, y), 0u);

    // A good triangle after a bad one still draws.
    draw(device, PrimitiveType::TriangleList, {vtx(0, 0), vtx(nan, 0), vtx(0, 7), vtx(0, 0), vtx(7, 0), vtx(0, 7)});
    // The first triangle has a NaN x. The second, (0,0), (7,0), (0,7), must still be drawn in the
    // same call and cover (1, 1).
    EXPECT_EQ(pixel(*target, 1, 1), 0xFFFFFFu);
}

TEST(DeviceDraw, ViewportLimitsClearAndDrawing)
{
    auto target = make_target(8, 8, PixelFormat::rgb565());
    Device device(target);
    // In 565, the blue 0xFF0000FF becomes 0x001F and red becomes 0xF800.
    ASSERT_EQ(device.clear(0xFF0000FF), DeviceResult::Ok);
    // The viewport covers pixels 2 to 4 on each axis, so the second clear reaches (2, 2) but not
    // (5, 5).
    ASSERT_EQ(device.set_viewport(Viewport{2, 2, 3, 3}), DeviceResult::Ok);
    ASSERT_EQ(device.clear(0xFFFF0000), DeviceResult::Ok);
    EXPECT_EQ(pixel(*target, 2, 2), 0xF800u);
    EXPECT_EQ(pixel(*target, 5, 5), 0x001Fu);

    // The strip extends well past the target on every side, yet it fills only the 3 × 3 viewport,
    // in 565 white (0xFFFF).
    draw(device, PrimitiveType::TriangleStrip, {vtx(-10, -10), vtx(-10, 20), vtx(20, -10), vtx(20, 20)});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool inside = x >= 2 && x < 5 && y >= 2 && y < 5;
            ASSERT_EQ(pixel(*target, x, y), inside ? 0xFFFFu : 0x001Fu) << x << "," << y;
        }
    // The viewport is refused because 6 + 3 = 9 exceeds the 8-pixel width.
    EXPECT_EQ(device.set_viewport(Viewport{6, 0, 3, 1}), DeviceResult::InvalidCall);
}

TEST(DeviceDraw, CallsThatAreRefused)
{
    auto target = make_target(8, 8, PixelFormat::xrgb8888());
    DeviceCaps caps;
    // Textures are limited to 256 on each side with at most 8:1 aspect, and the format mask admits
    // only A8R8G8B8.
    caps.max_texture_width = caps.max_texture_height = 256;
    caps.max_texture_aspect = 8;
    caps.texture_formats = static_cast<unsigned>(TextureFormat::A8R8G8B8);
    Device device(target, caps);
    TLVertex v[3] = {vtx(0, 0), vtx(4, 0), vtx(0, 4)};
    // Drawing is refused outside begin_scene/end_scene. So is ending a scene that was never begun,
    // beginning a second scene, and passing null vertices.
    EXPECT_EQ(device.draw_primitive(PrimitiveType::TriangleList, v, 3), DeviceResult::InvalidCall);
    EXPECT_EQ(device.end_scene(), DeviceResult::InvalidCall);
    ASSERT_EQ(device.begin_scene(), DeviceResult::Ok);
    EXPECT_EQ(device.begin_scene(), DeviceResult::InvalidCall);
    EXPECT_EQ(device.draw_primitive(PrimitiveType::TriangleList, nullptr, 3), DeviceResult::InvalidCall);

    std::shared_ptr<Texture> texture;
    EXPECT_EQ(device.create_texture(512, 64, TextureFormat::A8R8G8B8, texture), DeviceResult::InvalidSize);
    // 256/16 gives an aspect of 16, which exceeds the limit of 8. The 128 × 16 texture below is
    // exactly 8 and is accepted.
    EXPECT_EQ(device.create_texture(256, 16, TextureFormat::A8R8G8B8, texture), DeviceResult::InvalidSize);
    EXPECT_EQ(device.create_texture(0, 16, TextureFormat::A8R8G8B8, texture), DeviceResult::InvalidSize);
    EXPECT_EQ(device.create_texture(64, 64, TextureFormat::R5G6B5, texture), DeviceResult::InvalidFormat);
    // All four refusals leave the out-parameter empty.
    EXPECT_FALSE(texture);
    EXPECT_EQ(device.create_texture(128, 16, TextureFormat::A8R8G8B8, texture), DeviceResult::Ok);
    // Unlocking a texture that is not locked reports NotLocked.
    EXPECT_EQ(texture->unlock(), DeviceResult::NotLocked);

    auto odd = std::make_shared<Surface>(4, 4, PixelFormat::rgb555(), SurfaceMemory::System);
    // An rgb555 target is refused, and the device keeps the target it was built with.
    EXPECT_EQ(device.set_render_target(odd), DeviceResult::InvalidFormat);
    EXPECT_EQ(device.render_target(), target);
}

} // namespace
