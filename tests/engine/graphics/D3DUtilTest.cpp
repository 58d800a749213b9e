/*
 * Tests the Direct3D helper routines: matching and building pixel-format records, fitting texture
 * sizes to the shared TextureLimits, converting between image pixels and texture texel layouts,
 * and the transformed vertex array and vertex helpers. FitTextureSize reads the global
 * TextureLimits::Current, so any test that changes those limits uses LimitsScope, whose destructor
 * calls Reset. Each parameterised suite names its cases by the case's name field.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/D3DUtil.h"
#include "engine/graphics/ImageHost.h"
#include "engine/graphics/MemoryImage.h"

using namespace Zesty;

namespace {

// Limits set for one test and put back afterwards.
class LimitsScope {
public:
    // Writes the same value into both minimum sides and both maximum sides. The destructor calls
    // Reset instead of restoring the earlier values, so each test is assumed to start from the
    // defaults checked in StartAt64And1AndResetPutsThemBack.
    LimitsScope(int minSide, int maxSide, int aspect) {
        TextureLimits& l = TextureLimits::Current();
        l.mMinWidth = l.mMinHeight = minSide;
        l.mMaxWidth = l.mMaxHeight = maxSide;
        l.mMaxAspect = aspect;
    }
    ~LimitsScope() { TextureLimits::Reset(); }
};

// ---------------------------------------------------------------------------------------
// Formats

struct FormatCase {
    std::string name;
    TexturePixelFormat format;
    int bit;
};

// Builds a format record with mSize fixed at 32 and every other field given, so a table row
// differs from its neighbours only in the fields it names.
TexturePixelFormat Rgb(std::uint32_t flags, std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                       std::uint32_t a) {
    TexturePixelFormat f;
    f.mSize = 32;
    f.mFlags = flags;
    f.mBitCount = bits;
    f.mRedMask = r;
    f.mGreenMask = g;
    f.mBlueMask = b;
    f.mAlphaMask = a;
    return f;
}

class IdentifyFormat : public ::testing::TestWithParam<FormatCase> {};

// Only an exact match gives a bit; otherwise the result is 0. The failing rows change one field of
// a matching row: an alpha mask of 1 on R5G6B5, the first flag bit dropped from A8R8G8B8, or a bit
// count of 16 for Palette8.
TEST_P(IdentifyFormat, GivesTheBitOfAnExactMatchOnly) {
    EXPECT_EQ(IdentifyTextureFormat(GetParam().format), GetParam().bit);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, IdentifyFormat,
    ::testing::Values(FormatCase{"A8R8G8B8", Rgb(0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), 1},
                      FormatCase{"A4R4G4B4", Rgb(0x41, 16, 0x0F00, 0x00F0, 0x000F, 0xF000), 2},
                      FormatCase{"R5G6B5", Rgb(0x40, 16, 0xF800, 0x07E0, 0x001F, 0), 4},
                      FormatCase{"Palette8", Rgb(0x60, 8, 0, 0, 0, 0), 8},
                      FormatCase{"X1R5G5B5", Rgb(0x40, 16, 0x7C00, 0x03E0, 0x001F, 0), 0},
                      FormatCase{"R5G6B5WithAlphaMask", Rgb(0x40, 16, 0xF800, 0x07E0, 0x001F, 0x1), 0},
                      FormatCase{"A8R8G8B8WithoutAlphaFlag", Rgb(0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), 0},
                      FormatCase{"Palette8At16Bits", Rgb(0x60, 16, 0, 0, 0, 0), 0},
                      FormatCase{"DepthBuffer", Rgb(DDPF_ZBUFFER, 16, 0, 0, 0, 0), 0}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

// Each record starts full of junk (flags 0xFF, bit count 99) to show that MakeTextureFormat
// overwrites every field. A bit it does not know, such as 16, leaves a record equal to a default
// one with only mSize set to 32. Bit 3 is not one of the four single bits, so its name is empty.
TEST(TextureFormat, MadeRecordsIdentifyAsTheirBitAndOtherBitsLeaveOnlyTheSize) {
    for (int bit : {1, 2, 4, 8}) {
        TexturePixelFormat f = Rgb(0xFF, 99, 1, 2, 3, 4);
        MakeTextureFormat(bit, f);
        EXPECT_EQ(f.mSize, 32u);
        EXPECT_EQ(IdentifyTextureFormat(f), bit) << bit;
        EXPECT_EQ(static_cast<int>(f.mBitCount), TextureFormatBytes(bit) * 8) << bit;
    }
    TexturePixelFormat other = Rgb(0xFF, 99, 1, 2, 3, 4);
    MakeTextureFormat(16, other);
    TexturePixelFormat sizeOnly;
    sizeOnly.mSize = 32;
    EXPECT_EQ(other, sizeOnly);
    EXPECT_STREQ(TextureFormatName(4), "R5G6B5");
    EXPECT_STREQ(TextureFormatName(3), "");
}

// Only flags holding the depth flag alone stop the enumeration: the format is copied to out and
// CANCEL is returned. With DDPF_RGB also set the callback returns OK and leaves out equal to a
// default record.
TEST(TextureFormat, DepthBufferCallbackStopsAtAPlainDepthFormatOnly) {
    TexturePixelFormat out;
    const TexturePixelFormat depth = Rgb(DDPF_ZBUFFER, 16, 0, 0, 0, 0);
    EXPECT_EQ(OnZBufferFormat(depth, &out), D3DENUMRET_CANCEL);
    EXPECT_EQ(out, depth);
    TexturePixelFormat untouched;
    EXPECT_EQ(OnZBufferFormat(Rgb(DDPF_ZBUFFER | DDPF_RGB, 16, 0, 0, 0, 0), &untouched), D3DENUMRET_OK);
    EXPECT_EQ(untouched, TexturePixelFormat{});
}

// ---------------------------------------------------------------------------------------
// Texture sizes

TEST(TexturePieceSize, WastesUnder65TexelsOrLeavesASmallOrPowerOfTwoRemainder) {
    // Each pair is a length and its expected piece size. 191 and 192 sit on either side of the
    // waste bound: 256 - 191 = 65 texels would be wasted, so 128 is chosen; 256 - 192 = 64 is
    // allowed, so 256 is chosen. A length of 0 still gives a size of 1.
    const std::vector<std::pair<int, int>> rows = {{0, 1},     {1, 1},     {2, 2},    {63, 64},  {64, 64},
                                                   {65, 128},  {100, 128}, {191, 128}, {192, 256}, {300, 256},
                                                   {600, 64},  {700, 128}, {960, 1024}, {1023, 1024}};
    for (const auto& [length, size] : rows) EXPECT_EQ(TexturePieceSize(length), size) << length;
}

// Input size, the exact and pow2 arguments, the flags, the limits installed for the case, and the
// expected size after fitting.
struct FitCase {
    std::string name;
    int width, height;
    bool exact, pow2;
    int flags;
    int minSide, maxSide, aspect;
    int outWidth, outHeight;
};

class FitSize : public ::testing::TestWithParam<FitCase> {};

// FitTextureSize changes w and h in place, so they start as copies of the case's input.
TEST_P(FitSize, GivesTheDeviceSize) {
    const FitCase& c = GetParam();
    LimitsScope limits(c.minSide, c.maxSide, c.aspect);
    int w = c.width, h = c.height;
    FitTextureSize(w, h, c.exact, c.pow2, c.flags);
    EXPECT_EQ(w, c.outWidth);
    EXPECT_EQ(h, c.outHeight);
}

// Worked rows: TableSize takes 300 to TexturePieceSize's 256 and 50 to 64, while ExactPowerOfTwo
// rounds 300 up to 512. HeightDoubledForAspect raises a height of 2 until 512 / h is at most the
// aspect of 8, giving 64. BeforeAnyDevice uses the default limits, and everything becomes 64 x 64.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitSize,
    ::testing::Values(FitCase{"TableSize", 300, 50, false, true, 0, 1, 1024, 8, 256, 64},
                      FitCase{"ExactPowerOfTwo", 300, 50, true, true, 0, 1, 1024, 8, 512, 64},
                      FitCase{"FlagOneActsAsExact", 300, 50, false, true, 1, 1, 1024, 8, 512, 64},
                      FitCase{"AtTheMaximumTakesIt", 1024, 2000, false, true, 0, 1, 1024, 1024, 1024, 1024},
                      FitCase{"AboveTheMaximumTakesIt", 1500, 50, true, true, 0, 1, 1024, 1024, 1024, 64},
                      FitCase{"FlagTwoAlways64", 1000, 3, false, true, 2, 1, 1024, 8, 64, 64},
                      FitCase{"NoPowerRequiredKeepsSize", 300, 50, false, false, 0, 1, 1024, 8, 300, 50},
                      FitCase{"RaisedToTheMinimum", 3, 5, true, true, 0, 16, 1024, 8, 16, 16},
                      FitCase{"HeightDoubledForAspect", 512, 2, true, true, 0, 1, 1024, 8, 512, 64},
                      FitCase{"WidthDoubledForAspect", 4, 256, true, true, 0, 1, 1024, 4, 64, 256},
                      FitCase{"BeforeAnyDevice", 300, 50, false, true, 0, 64, 64, 1, 64, 64}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return info.param.name; });

// These defaults are what LimitsScope's destructor falls back to, whatever the test had set.
TEST(TextureLimitsTest, StartAt64And1AndResetPutsThemBack) {
    TextureLimits::Current().mMaxWidth = 512;
    TextureLimits::Reset();
    const TextureLimits& l = TextureLimits::Current();
    EXPECT_EQ(l.mMinWidth, 64);
    EXPECT_EQ(l.mMinHeight, 64);
    EXPECT_EQ(l.mMaxWidth, 64);
    EXPECT_EQ(l.mMaxHeight, 64);
    EXPECT_EQ(l.mMaxAspect, 1);
}

// ---------------------------------------------------------------------------------------
// Converters

class Converters : public ::testing::Test {
protected:
    // host must be declared before image, because image is built from host's address and members
    // are constructed in declaration order.
    ImageHost host;
    MemoryImage image{&host};
    // A 4 x 2 image with distinct channels and alphas.
    const std::vector<std::uint32_t> pixels = {0x12345678, 0xFFFFFFFF, 0x00000000, 0x80FF0088,
                                               0xF1E2D3C4, 0x0F1E2D3C, 0xA5A5A5A5, 0x7F00FF00};
    void SetUp() override { image.SetPixels(pixels.data(), 4, 2, true); }
};

// A pitch of 20 bytes gives each 4-texel row one spare texel. With the last argument true, the
// packer writes the row's last pixel into that slot, at byte 16. The 0xCD fill shows the slot was
// really written.
TEST_F(Converters, A8R8G8B8RoundTripIsExactAndRepeatsTheLastTexel) {
    std::vector<std::uint8_t> texels(5 * 4 * 2, 0xCD);
    PackTexture8888(image, 0, 0, 4, 2, texels.data(), 20, true);
    std::uint32_t extra;
    std::memcpy(&extra, texels.data() + 16, 4);
    EXPECT_EQ(extra, pixels[3]);
    std::vector<std::uint32_t> back(8, 0);
    UnpackTexture8888(texels.data(), 20, 4, 2, back.data(), 4, 0, 0);
    EXPECT_EQ(back, pixels);
}

// Packing keeps the top nibble of each channel: 0x12345678 becomes 0x1357. Unpacking puts each
// nibble back in the high half of its byte with the low half zero, so each pixel comes back masked
// by 0xF0F0F0F0.
TEST_F(Converters, A4R4G4B4RoundTripKeepsTheTopFourBitsOfEveryChannel) {
    std::vector<std::uint8_t> texels(8 * 2, 0);
    PackTexture4444(image, 0, 0, 4, 2, texels.data(), 8, false);
    std::uint16_t first;
    std::memcpy(&first, texels.data(), 2);
    EXPECT_EQ(first, 0x1357);
    std::vector<std::uint32_t> back(8, 0);
    UnpackTexture4444(texels.data(), 8, 4, 2, back.data(), 4, 0, 0);
    for (std::size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(back[i], pixels[i] & 0xF0F0F0F0u) << i;
}

// Alpha is dropped and comes back as 0xFF, and the top 5, 6 and 5 bits are kept. For example
// 0x12345678 returns as 0xFF305478.
TEST_F(Converters, R5G6B5RoundTripIsOpaqueWithTheLowBitsZero) {
    std::vector<std::uint8_t> texels(8 * 2, 0);
    PackTexture565(image, 0, 0, 4, 2, texels.data(), 8, false);
    std::vector<std::uint32_t> back(8, 0);
    UnpackTexture565(texels.data(), 8, 4, 2, back.data(), 4, 0, 0);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(back[i], 0xFF000000u | (pixels[i] & 0x00F8FCF8u)) << i;
}

TEST_F(Converters, ARectangleLandsAtItsPlaceAndRowsRespectThePitch) {
    // Copy the right 2 x 2 of the image into a texture with a wide pitch, then back into
    // a cleared image buffer at the same place.
    std::vector<std::uint8_t> texels(64 * 2, 0);
    // Source x = 2 with a 64-byte pitch: each packed row uses only 8 bytes, and rows start 64
    // bytes apart.
    PackTexture8888(image, 2, 0, 2, 2, texels.data(), 64, false);
    std::vector<std::uint32_t> back(8, 0);
    UnpackTexture8888(texels.data(), 64, 2, 2, back.data(), 4, 2, 0);
    EXPECT_EQ(back, (std::vector<std::uint32_t>{0, 0, pixels[2], pixels[3], 0, 0, pixels[6], pixels[7]}));
}

// Packing a palettised image as 8888 expands its indices to colours. PackTexturePalette8 writes
// the raw indices instead, with a pitch of 3. Its true argument copies each row's second index
// into the third byte.
TEST_F(Converters, PalettisedImagesGiveTheirColoursOrTheirIndices) {
    const std::vector<std::uint32_t> twoColours = {0x80102030, 0xFF405060, 0xFF405060, 0x80102030};
    image.SetPixels(twoColours.data(), 2, 2, true);
    ASSERT_TRUE(image.Palettize());
    std::vector<std::uint8_t> colours(3 * 4 * 2, 0);
    PackTexture8888(image, 0, 0, 2, 2, colours.data(), 12, true);
    std::vector<std::uint32_t> back(4, 0);
    UnpackTexture8888(colours.data(), 12, 2, 2, back.data(), 2, 0, 0);
    EXPECT_EQ(back, twoColours);

    std::vector<std::uint8_t> indices(3 * 2, 0);
    PackTexturePalette8(image, 0, 0, 2, 2, indices.data(), 3, true);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(indices[i / 2 * 3 + i % 2], image.mIndices[i]) << i;
    EXPECT_EQ(indices[2], indices[1]);
    EXPECT_EQ(indices[5], indices[4]);

    // copy_n reads 256 entries, so this relies on mPalette holding at least that many after
    // Palettize.
    std::array<std::uint32_t, 256> entries{};
    std::copy_n(image.mPalette.get(), 256, entries.begin());
    platform::d3d::Palette palette(entries);
    std::fill(back.begin(), back.end(), 0u);
    EXPECT_TRUE(UnpackTexturePalette8(palette, indices.data(), 3, 2, 2, back.data(), 2, 0, 0));
    EXPECT_EQ(back, twoColours);
}

// ---------------------------------------------------------------------------------------
// Vertices

// A vertex whose depth, rhw and specular differ from MakeVertex's, so the tests see
// where they come from.
D3DVertex Vertex(float x, float y, std::uint32_t color, float u = 0, float v = 0) {
    // Starts from MakeVertex, then overrides sz, rhw and specular with values MakeVertex never
    // gives (it gives 0, 1 and 0).
    D3DVertex vertex = MakeVertex(x, y, color, u, v);
    vertex.sz = 0.25f;
    vertex.rhw = 0.5f;
    vertex.specular = 0x01020304;
    return vertex;
}

// The first 100 vertices fit in the array's own storage, and the 101st moves them to the heap with
// capacity doubled to 200. Copy construction makes an independent copy, and assigning a smaller
// array replaces the contents. Reserve below the current capacity does not shrink it.
TEST(TLVertexArrayTest, Keeps100InPlaceThenDoublesAndCopiesKeepTheirOwnRoom) {
    TLVertexArray list;
    EXPECT_EQ(list.Capacity(), 100);
    for (int i = 0; i < 100; ++i) list.Add(Vertex(static_cast<float>(i), 0, 0));
    EXPECT_TRUE(list.IsInline());
    list.Add(Vertex(100, 0, 0));
    EXPECT_FALSE(list.IsInline());
    EXPECT_EQ(list.Capacity(), 200);
    ASSERT_EQ(list.Count(), 101);
    for (int i = 0; i < 101; ++i) EXPECT_EQ(list[i].sx, static_cast<float>(i)) << i;

    TLVertexArray copy(list);
    list[0].sx = -1;
    EXPECT_EQ(copy.Count(), 101);
    EXPECT_EQ(copy[0].sx, 0.0f);
    EXPECT_EQ(copy[100].sx, 100.0f);

    TLVertexArray small;
    small.Add(Vertex(7, 0, 0));
    copy = small;
    EXPECT_EQ(copy.Count(), 1);
    EXPECT_EQ(copy[0].sx, 7.0f);
    list.Reserve(50);
    EXPECT_EQ(list.Capacity(), 200);
}

TEST(VertexFunctions, MadeVerticesAreFlatAndLit) {
    const D3DVertex v = MakeVertex(1.5f, 2.5f, 0x11223344, 0.25f, 0.75f);
    EXPECT_EQ(v.sx, 1.5f);
    EXPECT_EQ(v.sy, 2.5f);
    EXPECT_EQ(v.sz, 0.0f);
    EXPECT_EQ(v.rhw, 1.0f);
    EXPECT_EQ(v.color, 0x11223344u);
    EXPECT_EQ(v.specular, 0u);
    EXPECT_EQ(v.tu, 0.25f);
    EXPECT_EQ(v.tv, 0.75f);
}

// Axes 0 to 4 give sx, sy, sz, tu and tv. Any other axis, such as 5 or -1, gives 0.
TEST(VertexFunctions, CoordinatesByAxis) {
    const D3DVertex v = Vertex(1, 2, 0, 4, 5);
    const std::vector<std::pair<int, float>> rows = {{0, 1.0f}, {1, 2.0f}, {2, 0.25f}, {3, 4.0f},
                                                     {4, 5.0f}, {5, 0.0f}, {-1, 0.0f}};
    for (const auto& [axis, value] : rows) EXPECT_EQ(GetVertexCoord(v, axis), value) << axis;
}

// Position and texture coordinates are blended; sz, rhw and specular are taken from a. Colour
// channels are truncated: 0xFF x 0.5 = 127.5 gives 0x7F, so 0xFF0000FF and 0xFFFF0000 blend to
// 0xFF7F007F. Equal colours come back exactly, even at 0.3.
TEST(VertexFunctions, InterpolationIsLinearWithTheRestFromTheFirstVertex) {
    const D3DVertex a = Vertex(0, 10, 0xFF0000FF, 0, 1);
    D3DVertex b = Vertex(10, 20, 0xFFFF0000, 1, 0);
    b.sz = 0.75f;
    b.rhw = 1.0f;
    b.specular = 0;
    const D3DVertex m = InterpolateVertex(a, b, 0.5f);
    EXPECT_EQ(m.sx, 5.0f);
    EXPECT_EQ(m.sy, 15.0f);
    EXPECT_EQ(m.tu, 0.5f);
    EXPECT_EQ(m.tv, 0.5f);
    EXPECT_EQ(m.sz, a.sz);
    EXPECT_EQ(m.rhw, a.rhw);
    EXPECT_EQ(m.specular, a.specular);
    EXPECT_EQ(m.color, 0xFF7F007Fu);

    b.color = a.color;
    EXPECT_EQ(InterpolateVertex(a, b, 0.3f).color, a.color);
}

} // namespace
