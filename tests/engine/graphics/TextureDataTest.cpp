/*
 * Checks how an image is cut into device-sized texture pieces and how those pieces are created,
 * filled, reused, read back and freed. The first tests set TextureLimits::Current() by hand and
 * call TextureData::BuildPieceGrid and GetPiece directly. The rest go through RenderRig, whose
 * renderer's PrepareTexture picks a texture format from the pixels, flags and device capabilities,
 * uploads each piece and records the result in the image's mTextureData. Several tests use
 * d3d::fail_next to make one device call fail, then check the fallback, the recorded error text
 * and the call log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "D3DRenderRig.h"

using namespace Zesty;
using namespace d3dtest;

namespace {

// ---------------------------------------------------------------------------------------
// The grid

struct GridCase {
    // Used by the suite's name generator as the test name, so each must be unique and hold only
    // letters, digits and underscores.
    std::string name;
    // maxSide goes into both the maximum width and the maximum height, and aspect into mMaxAspect.
    int maxSide, aspect;
    // Image size, plus the MemoryImage texture flags set before the grid is built.
    int width, height, flags;
    int columns, rows;
    // Expected padded size of every piece, row by row. In SmallMaximum the two 64x64 pieces of the
    // first row come before the two 64x8 pieces of the second.
    std::vector<std::pair<int, int>> pieces;
};

class PieceGrid : public ::testing::TestWithParam<GridCase> {
protected:
    // Reset runs after every case, even a failed one, so the limits a case writes through the
    // returned reference do not reach the next case.
    void TearDown() override { TextureLimits::Reset(); }
};

TEST_P(PieceGrid, CutsTheImageIntoDeviceSizedPieces) {
    const GridCase& c = GetParam();
    TextureLimits& limits = TextureLimits::Current();
    // Every limit is set explicitly, so no earlier value of the limits affects the case.
    limits.mMinWidth = limits.mMinHeight = 1;
    limits.mMaxWidth = limits.mMaxHeight = c.maxSide;
    limits.mMaxAspect = c.aspect;
    ImageHost host;
    MemoryImage image(&host);
    // Only the size and flags matter here; no pixel is written before BuildPieceGrid.
    image.Create(c.width, c.height);
    image.mTextureFlags = c.flags;
    TextureData data;
    data.BuildPieceGrid(image);
    EXPECT_EQ(data.mColumns, c.columns);
    EXPECT_EQ(data.mRows, c.rows);
    std::vector<std::pair<int, int>> sizes;
    // Collecting sizes in mPieces order lets one vector compare check the count, the order and
    // every size together.
    for (const auto& piece : data.mPieces) sizes.emplace_back(piece.mWidth, piece.mHeight);
    EXPECT_EQ(sizes, c.pieces);
    // mPieceWidth and mPieceHeight are read back from the data, so these checks tie the extents to
    // the image size in units of one piece rather than to fixed numbers.
    EXPECT_FLOAT_EQ(data.mUExtent, static_cast<float>(c.width) / static_cast<float>(data.mPieceWidth));
    EXPECT_FLOAT_EQ(data.mVExtent, static_cast<float>(c.height) / static_cast<float>(data.mPieceHeight));
}

// Image300x100 splits 300 into a 256 piece and a 44 remainder padded to 64, and pads 100 to 128.
// Image60x60 pads to one 64 piece. FlagPow2 keeps one 512x128 piece. Flag64 uses 64x64 pieces: 3
// across for 130 and 2 down for 70. SmallMaximum caps pieces at 64 and pads the 36 and 6
// remainders to 64 and 8. RemainderColumnAndCorner pads 10 rows to 16 and the last 24 columns to
// 32.
INSTANTIATE_TEST_SUITE_P(
    Cases, PieceGrid,
    ::testing::Values(GridCase{"Image300x100", 1024, 8, 300, 100, 0, 2, 1, {{256, 128}, {64, 128}}},
                      GridCase{"Image64x64", 1024, 8, 64, 64, 0, 1, 1, {{64, 64}}},
                      GridCase{"Image60x60", 1024, 8, 60, 60, 0, 1, 1, {{64, 64}}},
                      GridCase{"FlagPow2", 1024, 8, 300, 100, MemoryImage::kTexturePow2, 1, 1, {{512, 128}}},
                      GridCase{"Flag64",
                               1024,
                               8,
                               130,
                               70,
                               MemoryImage::kTexture64,
                               3,
                               2,
                               {{64, 64}, {64, 64}, {64, 64}, {64, 64}, {64, 64}, {64, 64}}},
                      GridCase{"SmallMaximum", 64, 8, 100, 70, 0, 2, 2, {{64, 64}, {64, 64}, {64, 8}, {64, 8}}},
                      GridCase{"RemainderColumnAndCorner",
                               1024,
                               1024,
                               600,
                               10,
                               0,
                               10,
                               1,
                               {{64, 16}, {64, 16}, {64, 16}, {64, 16}, {64, 16}, {64, 16}, {64, 16}, {64, 16},
                                {64, 16}, {32, 16}}}),
    [](const ::testing::TestParamInfo<GridCase>& info) { return info.param.name; });

// Builds the 300x100 grid of a 256x128 and a 64x128 piece, then asks GetPiece for rectangles given
// in image pixels.
TEST(TextureDataPiece, FindsThePieceAndItsTextureCoordinates) {
    TextureLimits& limits = TextureLimits::Current();
    limits.mMinWidth = limits.mMinHeight = 1;
    limits.mMaxWidth = limits.mMaxHeight = 1024;
    limits.mMaxAspect = 8;
    ImageHost host;
    MemoryImage image(&host);
    image.Create(300, 100);
    TextureData data;
    data.BuildPieceGrid(image);
    // This plain test has no fixture TearDown, so it resets the limits as soon as the grid exists
    // and then works only on the built data.
    TextureLimits::Reset();

    // w and h go in as the requested size and come back clipped to the piece that holds the start
    // point. The four floats come back as that piece's texture coordinates.
    int w = 100, h = 50;
    float u0, v0, u1, v1;
    // x 200 lies in the first piece, columns 0 to 255, so only 256 - 200 = 56 columns fit. The
    // coordinates divide by that piece's size: u runs from 200/256 to 256/256, and v from 10/128
    // to (10 + 50)/128.
    TextureData::Piece* piece = data.GetPiece(200, 10, w, h, u0, v0, u1, v1);
    ASSERT_EQ(piece, &data.mPieces[0]);
    EXPECT_EQ(w, 56); // the rest of the first piece
    EXPECT_EQ(h, 50);
    EXPECT_FLOAT_EQ(u0, 200.0f / 256);
    EXPECT_FLOAT_EQ(v0, 10.0f / 128);
    EXPECT_FLOAT_EQ(u1, 1.0f);
    EXPECT_FLOAT_EQ(v1, 60.0f / 128);

    w = 44;
    h = 100;
    // x 256 is the first column of the second piece, so the local start is 0. u1 = 44/64 divides
    // by that piece's own width of 64, not the 256 of the first piece.
    piece = data.GetPiece(256, 0, w, h, u0, v0, u1, v1);
    ASSERT_EQ(piece, &data.mPieces[1]);
    EXPECT_EQ(w, 44);
    EXPECT_FLOAT_EQ(u1, 44.0f / 64);
    EXPECT_FLOAT_EQ(v1, 100.0f / 128);
    // x 512 lies past both columns and y 128 past the only row, so no piece holds them.
    EXPECT_EQ(data.GetPiece(512, 0, w, h, u0, v0, u1, v1), nullptr);
    EXPECT_EQ(data.GetPiece(0, 128, w, h, u0, v0, u1, v1), nullptr);
}

// ---------------------------------------------------------------------------------------
// Uploads

TEST(TextureUpload, AnImageEndingInsideItsPieceRepeatsItsLastColumnAndRow) {
    // A 60x60 image fits one 64x64 texture, which leaves four padding columns and four padding
    // rows past the picture.
    RenderRig rig(Caps(WideCaps()));
    auto pixels = OpaquePattern(60, 60);
    pixels[0] = 0x80123456; // translucent: A8R8G8B8 keeps every bit
    auto image = MakeImage(rig, 60, 60, pixels);
    // Because pixel 0 is translucent, the format is A8R8G8B8. An all-opaque picture would get
    // R5G6B5, and the exact texel checks below would fail.
    ASSERT_TRUE(rig.renderer->PrepareTexture(image.get()));
    TextureData& data = *image->mTextureData;
    ASSERT_EQ(data.mFormat, TEXFMT_A8R8G8B8);
    ASSERT_EQ(data.mPieces.size(), 1u);
    const d3d::Texture& texture = *data.mPieces[0].mTexture;
    ASSERT_EQ(texture.width(), 64);
    // Column 60, the first padding column, must equal column 59 in every row.
    for (int y = 0; y < 60; ++y) {
        EXPECT_EQ(texture.texel(59, y), pixels[static_cast<std::size_t>(y) * 60 + 59]) << y;
        EXPECT_EQ(texture.texel(60, y), texture.texel(59, y)) << y;
    }
    // Row 60 must equal row 59, including x = 60, where the padding column and padding row meet.
    for (int x = 0; x <= 60; ++x) EXPECT_EQ(texture.texel(x, 60), texture.texel(x, 59)) << x;
}

// How FormatChoiceTest changes its opaque 8x8 pattern: one pixel with partial alpha, one pixel
// with zero alpha, or a two-value picture that is then palettised.
enum class Content { Opaque, Translucent, Transparent, Palettised };

// One case: the content, the MemoryImage texture flags, the device's texture format mask, whether
// the device has alpha palettes, and the expected TEXFMT_ value.
struct FormatChoice {
    std::string name;
    Content content;
    int flags;
    // Replaces the texture_formats mask of WideCaps. Cases that clear some bits show the choice
    // falling back when a preferred format is not offered.
    unsigned deviceFormats;
    bool alphaPalette;
    int format;
};

class FormatChoiceTest : public ::testing::TestWithParam<FormatChoice> {};

TEST_P(FormatChoiceTest, FollowsTheAlphaContentPaletteAndFlags) {
    const FormatChoice& c = GetParam();
    d3d::DeviceCaps caps = WideCaps();
    caps.texture_formats = c.deviceFormats;
    caps.alpha_palette = c.alphaPalette;
    RenderRig rig(Caps(caps));
    std::vector<uint32_t> pixels = OpaquePattern(8, 8);
    if (c.content == Content::Translucent) pixels[5] = 0x7F102030;
    if (c.content == Content::Transparent) pixels[5] = 0x00102030;
    if (c.content == Content::Palettised)
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 3 == 0 ? 0x80FF0000 : 0xFF00FF00;
    auto image = MakeImage(rig, 8, 8, pixels);
    if (c.content == Content::Palettised) {
        ASSERT_TRUE(image->Palettize());
    }
    // Flags are set after palettising and before PrepareTexture, whose choice depends on them.
    image->mTextureFlags = c.flags;
    ASSERT_TRUE(rig.renderer->PrepareTexture(image.get()));
    EXPECT_EQ(image->mTextureData->mFormat, c.format);
    // Also checks the texture actually created on the device, not only the recorded mFormat field.
    EXPECT_EQ(image->mTextureData->mPieces[0].mTexture->format(), ToDeviceFormat(c.format));
}

// Sets every mask bit the cases use, so the device offers every format.
constexpr unsigned kAll = 1 | 2 | 4 | 8;

// Opaque content gets R5G6B5 unless kTextureNo565 is set or the device lacks it. It then gets
// A8R8G8B8, or A4R4G4B4 with kTexturePrefer4444. Content with alpha below full gets A8R8G8B8,
// unless 4444 is both preferred and offered or 8888 is missing. Palettised content gets PALETTE8
// only when the device lists it and has alpha palettes; otherwise it gets A8R8G8B8.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatChoiceTest,
    ::testing::Values(
        FormatChoice{"OpaqueGets565", Content::Opaque, 0, kAll, true, TEXFMT_R5G6B5},
        FormatChoice{"OpaqueWithNo565Flag", Content::Opaque, MemoryImage::kTextureNo565, kAll, true,
                     TEXFMT_A8R8G8B8},
        FormatChoice{"OpaqueWithNo565AndPrefer4444", Content::Opaque,
                     MemoryImage::kTextureNo565 | MemoryImage::kTexturePrefer4444, kAll, true, TEXFMT_A4R4G4B4},
        FormatChoice{"OpaqueWithout565OnTheDevice", Content::Opaque, 0, 1 | 2, true, TEXFMT_A8R8G8B8},
        FormatChoice{"TranslucentGets8888", Content::Translucent, 0, kAll, true, TEXFMT_A8R8G8B8},
        FormatChoice{"TransparentGets8888", Content::Transparent, 0, kAll, true, TEXFMT_A8R8G8B8},
        FormatChoice{"TranslucentPrefer4444", Content::Translucent, MemoryImage::kTexturePrefer4444, kAll, true,
                     TEXFMT_A4R4G4B4},
        FormatChoice{"Prefer4444NotListed", Content::Translucent, MemoryImage::kTexturePrefer4444, 1 | 4, true,
                     TEXFMT_A8R8G8B8},
        FormatChoice{"TranslucentWithout8888", Content::Translucent, 0, 2 | 4, true, TEXFMT_A4R4G4B4},
        FormatChoice{"PalettisedGetsPalette8", Content::Palettised, 0, kAll, true, TEXFMT_PALETTE8},
        FormatChoice{"PalettisedWithoutAlphaPalettes", Content::Palettised, 0, kAll, false, TEXFMT_A8R8G8B8},
        FormatChoice{"PalettisedPalette8NotListed", Content::Palettised, 0, 1 | 2 | 4, true, TEXFMT_A8R8G8B8}),
    [](const ::testing::TestParamInfo<FormatChoice>& info) { return info.param.name; });

// texel reads back full colours here. The check shows that pixel 3's partial alpha survives
// palettising and upload, and that the texture refers to the same palette as mPalette.
TEST(TextureUpload, PaletteAlphaReachesTheTexture) {
    RenderRig rig(Caps(WideCaps()));
    std::vector<uint32_t> pixels(16, 0xFF00FF00);
    pixels[3] = 0x40FF0000;
    auto image = MakeImage(rig, 4, 4, pixels);
    ASSERT_TRUE(image->Palettize());
    ASSERT_TRUE(rig.renderer->PrepareTexture(image.get()));
    const TextureData& data = *image->mTextureData;
    ASSERT_EQ(data.mFormat, TEXFMT_PALETTE8);
    ASSERT_TRUE(data.mPalette);
    EXPECT_EQ(data.mPieces[0].mTexture->palette(), data.mPalette);
    EXPECT_EQ(data.mPieces[0].mTexture->texel(3, 0), 0x40FF0000u);
    EXPECT_EQ(data.mPieces[0].mTexture->texel(0, 0), 0xFF00FF00u);
    // The test expects a fixed 1024 plus 16, the 16 being one byte for each of the 4 x 4 pixels.
    EXPECT_EQ(data.mTextureBytes, 1024 + 4 * 4);
}

TEST(TextureUpload, AFailedPaletteTurnsPalette8OffForTheRun) {
    RenderRig rig(Caps(WideCaps()));
    // Only the first upload meets the failure. The second upload shows that the PALETTE8 bit the
    // failure cleared stops CreatePalette from being called at all.
    d3d::fail_next(d3d::Call::CreatePalette, d3d::DeviceResult::OutOfVideoMemory);
    std::vector<uint32_t> pixels(16, 0xFF00FF00);
    pixels[3] = 0xFFFF0000;
    auto first = MakeImage(rig, 4, 4, pixels);
    auto second = MakeImage(rig, 4, 4, pixels);
    ASSERT_TRUE(first->Palettize());
    ASSERT_TRUE(second->Palettize());
    // The bit must be set at the start, or finding it cleared below would prove nothing.
    ASSERT_NE(D3DInterface::TextureFormats & TEXFMT_PALETTE8, 0u);

    ASSERT_TRUE(rig.renderer->PrepareTexture(first.get()));
    // All 16 pixels are opaque, so the fallback after the failed palette is R5G6B5.
    EXPECT_EQ(first->mTextureData->mFormat, TEXFMT_R5G6B5);
    EXPECT_EQ(D3DInterface::TextureFormats & TEXFMT_PALETTE8, 0u);
    EXPECT_TRUE(D3DInterface::LastErrorText.empty()); // not an error of the run

    // Clearing the log leaves only the second upload's calls for the check below.
    d3d::clear_call_log();
    ASSERT_TRUE(rig.renderer->PrepareTexture(second.get()));
    EXPECT_EQ(second->mTextureData->mFormat, TEXFMT_R5G6B5);
    EXPECT_TRUE(RenderRig::Calls(d3d::Call::CreatePalette).empty());
}

TEST(TextureUpload, AChangedPixelGoesIntoTheSameTexturesAndANewSizeMakesNewOnes) {
    RenderRig rig(Caps(WideCaps()));
    auto image = MakeImage(rig, 300, 100, OpaquePattern(300, 100));
    ASSERT_TRUE(rig.renderer->PrepareTexture(image.get()));
    TextureData* data = image->mTextureData;
    // This copies the piece list with its texture references, which keeps the first textures
    // alive. A new texture therefore cannot match an old one by a reused address.
    const auto before = data->mPieces;
    ASSERT_EQ(before.size(), 2u);

    d3d::clear_call_log();
    ASSERT_TRUE(rig.renderer->PrepareTexture(image.get()));
    EXPECT_TRUE(RenderRig::Calls(d3d::Call::LockTexture).empty()); // nothing changed: no upload

    // Pixel 270 is in row 0 at x 270, inside the second piece at local x 270 - 256 = 14.
    image->GetPixels()[270] = 0xFFFFFFFF;
    image->OnPixelsChanged();
    ASSERT_TRUE(rig.renderer->PrepareTexture(image.get()));
    EXPECT_EQ(image->mTextureData, data);
    EXPECT_TRUE(RenderRig::Calls(d3d::Call::CreateTexture).empty());
    // Both pieces are locked again although only the second changed. No texture is created,
    // because the size is unchanged.
    EXPECT_EQ(RenderRig::Calls(d3d::Call::LockTexture).size(), 2u);
    EXPECT_EQ(data->mPieces[1].mTexture, before[1].mTexture);
    EXPECT_EQ(data->mPieces[1].mTexture->texel(270 - 256, 0), 0xFFFFFFFFu);
    // After the upload, the data's change count equals the image's.
    EXPECT_EQ(data->mChangeCount, image->mChangeCount);

    // A 40x40 picture replaces the 300x100 one, so the grid becomes a single piece padded to 64,
    // backed by a new texture rather than a reused one.
    image->SetPixels(OpaquePattern(40, 40).data(), 40, 40, true);
    ASSERT_TRUE(rig.renderer->PrepareTexture(image.get()));
    ASSERT_EQ(data->mPieces.size(), 1u);
    EXPECT_NE(data->mPieces[0].mTexture, before[0].mTexture);
    EXPECT_EQ(data->mPieces[0].mTexture->width(), 64);
}

TEST(TextureReadBack, GivesThePictureBackUntilTheImageChanges) {
    RenderRig rig(Caps(WideCaps()));
    const auto pixels = OpaquePattern(300, 100);
    auto image = MakeImage(rig, 300, 100, pixels);
    // kTextureNo565 gives opaque content A8R8G8B8, so the read-back must match the pixels bit for
    // bit.
    image->mTextureFlags = MemoryImage::kTextureNo565;
    std::vector<uint32_t> back(pixels.size(), 0);
    EXPECT_FALSE(rig.renderer->ReadBackTexture(image.get(), back.data())); // no textures yet
    ASSERT_TRUE(rig.renderer->PrepareTexture(image.get()));
    ASSERT_TRUE(rig.renderer->ReadBackTexture(image.get(), back.data()));
    EXPECT_EQ(back, pixels);

    image->GetPixels()[0] = 0xFF000000;
    image->OnPixelsChanged();
    // Filling with 7 shows that a refused read-back leaves the caller's buffer untouched.
    std::fill(back.begin(), back.end(), 7u);
    EXPECT_FALSE(rig.renderer->ReadBackTexture(image.get(), back.data()));
    EXPECT_EQ(back[0], 7u);
}

TEST(TextureReadBack, AFailedLockIsRecordedAndAnswersFalse) {
    RenderRig rig(Caps(WideCaps()));
    auto image = MakeImage(rig, 8, 8, OpaquePattern(8, 8));
    ASSERT_TRUE(rig.renderer->PrepareTexture(image.get()));
    d3d::fail_next(d3d::Call::LockTexture, d3d::DeviceResult::SurfaceLost);
    std::vector<uint32_t> back(64, 0);
    EXPECT_FALSE(rig.renderer->ReadBackTexture(image.get(), back.data()));
    // The recorded text joins the failing call's name with the name of the device result.
    EXPECT_EQ(D3DInterface::LastErrorText, "Lock Texture: DDERR_SURFACELOST");
}

TEST(TextureUpload, APurgePixelsImageKeepsItsPixelsUntilItsTexturesHoldThePicture) {
    RenderRig rig(Caps(WideCaps()));
    const auto pixels = OpaquePattern(20, 10);
    auto image = MakeImage(rig, 20, 10, pixels);
    image->FreePixels(); // on a 3D display without textures: only remembered
    ASSERT_TRUE(image->mPurgePixels);
    ASSERT_TRUE(image->mPixels);

    // The first upload fails, so the pixels must stay and no format is recorded, leaving 0.
    d3d::fail_next(d3d::Call::CreateTexture, d3d::DeviceResult::OutOfVideoMemory);
    EXPECT_FALSE(rig.renderer->PrepareTexture(image.get()));
    EXPECT_EQ(image->mTextureData->mFormat, 0);
    ASSERT_TRUE(image->mPixels);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), image->mPixels.get()));

    // The retry succeeds, and the remembered purge request now frees the pixels.
    ASSERT_TRUE(rig.renderer->PrepareTexture(image.get()));
    EXPECT_FALSE(image->mPixels);
    const uint32_t* back = image->GetPixels(); // read back from the textures
    ASSERT_NE(back, nullptr);
    // Opaque content gets R5G6B5 here, so each read-back value is the pixel with only the bits the
    // mask passes, plus full alpha.
    for (std::size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(back[i], 0xFF000000u | (pixels[i] & 0x00F8FCF8u)) << i;
}

// FreePixels on the 3D display itself: the pixels go only when textures hold the current
// picture, never after a failed upload or a change the textures have not taken yet.
TEST(TextureUpload, FreePixelsKeepsThePixelsWhileTheTexturesDoNotHoldThePicture) {
    RenderRig rig(Caps(WideCaps()));
    const auto pixels = OpaquePattern(8, 8);
    auto failed = MakeImage(rig, 8, 8, pixels);
    d3d::fail_next(d3d::Call::CreateTexture, d3d::DeviceResult::OutOfVideoMemory);
    EXPECT_FALSE(rig.renderer->PrepareTexture(failed.get()));
    failed->FreePixels();
    EXPECT_TRUE(failed->mPixels) << "no textures were made";

    auto changed = MakeImage(rig, 8, 8, pixels);
    ASSERT_TRUE(rig.renderer->PrepareTexture(changed.get()));
    changed->GetPixels()[0] = 0xFF123456u;
    changed->OnPixelsChanged();
    changed->FreePixels();
    ASSERT_TRUE(changed->mPixels) << "the textures hold the old picture";
    EXPECT_EQ(changed->mPixels[0], 0xFF123456u);

    ASSERT_TRUE(rig.renderer->PrepareTexture(changed.get()));
    changed->FreePixels();
    EXPECT_FALSE(changed->mPixels) << "uploaded: the textures hold the picture now";
}

// Neither an image with a size but no pixels nor an image never created gets TextureData, joins
// the textured set or causes a CreateTexture call.
TEST(TextureUpload, AnImageWithoutPixelsGetsNoTexture) {
    RenderRig rig(Caps(WideCaps()));
    MemoryImage sized(&rig.host);
    sized.Create(16, 16); // a size but no pixels yet
    MemoryImage empty(&rig.host);
    for (MemoryImage* image : {&sized, &empty}) {
        EXPECT_FALSE(rig.renderer->PrepareTexture(image));
        EXPECT_EQ(image->mTextureData, nullptr);
    }
    EXPECT_EQ(rig.renderer->GetTexturedImageCount(), 0u);
    EXPECT_TRUE(RenderRig::Calls(d3d::Call::CreateTexture).empty());
}

TEST(TextureUpload, TextureBytesCountEveryPiece) {
    RenderRig rig(Caps(WideCaps()));
    auto image = MakeImage(rig, 300, 100, OpaquePattern(300, 100));
    image->mTextureFlags = MemoryImage::kTextureNo565;
    ASSERT_TRUE(rig.renderer->PrepareTexture(image.get()));
    // The count uses the padded piece sizes, not the 300x100 image: (32768 + 8192) texels at four
    // bytes each for A8R8G8B8, which is 163840 bytes.
    EXPECT_EQ(image->mTextureData->mTextureBytes, (256 * 128 + 64 * 128) * 4);
}

TEST(TextureDataLife, RemovingDropsTheTexturesAndTheImageFromTheSet) {
    RenderRig rig(Caps(WideCaps()));
    auto image = MakeImage(rig, 8, 8, OpaquePattern(8, 8));
    ASSERT_TRUE(rig.renderer->PrepareTexture(image.get()));
    // A weak_ptr does not keep the texture alive, so it expires only if removing released the last
    // reference.
    std::weak_ptr<d3d::Texture> texture = image->mTextureData->mPieces[0].mTexture;
    EXPECT_EQ(rig.renderer->GetTexturedImageCount(), 1u);
    rig.renderer->RemoveTextureData(image.get());
    EXPECT_EQ(image->mTextureData, nullptr);
    EXPECT_EQ(rig.renderer->GetTexturedImageCount(), 0u);
    EXPECT_TRUE(texture.expired());
    rig.renderer->RemoveTextureData(image.get()); // a second time does nothing
}

} // namespace
