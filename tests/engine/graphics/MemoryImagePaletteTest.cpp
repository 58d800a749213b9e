/*
 * Tests palette building and MemoryImage palettisation. BuildPalette assigns entries in order of
 * first appearance and writes one index per pixel. Palettize succeeds with up to 256 distinct
 * values and otherwise leaves the image as it was. After success the image holds mIndices and
 * mPalette instead of mPixels. Reading pixels through GetPixels expands it back and drops the
 * palette, while the alpha flags and the run and native caches are computed from the palette
 * without expanding.
 */
#include <gtest/gtest.h>

#include <vector>

#include "MemoryImageFixtures.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/PaletteBuilder.h"

using namespace Zesty;
using namespace memimage_test;

TEST(MemoryImagePalette, EntriesFollowFirstAppearance) {
    // Values differing only in alpha are separate entries.
    const std::vector<uint32_t> data = {0xFF000005, 0xFF000001, 0xFF000005, 0x00000001,
                                        0xFF000003, 0xFF000001, 0x00000001, 0xFF000005};
    std::vector<uint8_t> indices(8);
    // Every entry is prefilled with one recognisable value, so the fifth entry still holding it
    // shows only as many entries as distinct values were written.
    std::vector<uint32_t> palette(256, 0xDEADBEEF);
    ASSERT_TRUE(BuildPalette(data.data(), 4, 2, indices.data(), palette.data()));
    EXPECT_EQ(indices, (std::vector<uint8_t>{0, 1, 0, 2, 3, 1, 2, 0}));
    EXPECT_EQ(std::vector<uint32_t>(palette.begin(), palette.begin() + 5),
              (std::vector<uint32_t>{0xFF000005, 0xFF000001, 0x00000001, 0xFF000003, 0xDEADBEEF}));
}

TEST(MemoryImagePalette, ExactlyTwoHundredFiftySixValuesFit) {
    std::vector<uint32_t> data(16 * 17);
    // For i below 256, i * 65793 gives distinct values that fit in 24 bits, and the last 16 pixels
    // repeat the first 16, so 272 pixels hold exactly 256 distinct values.
    for (int i = 0; i < 256; ++i) data[i] = 0xFF000000u | static_cast<uint32_t>(i * 65793);
    for (int i = 256; i < 272; ++i) data[i] = data[i - 256];
    auto image = MakeImage(16, 17, data);
    ASSERT_TRUE(image->Palettize());
    EXPECT_TRUE(image->mPalettised);
    EXPECT_EQ(image->mPixels, nullptr);
    EXPECT_EQ(image->mNativeData, nullptr);
    ASSERT_NE(image->mPalette, nullptr);
    EXPECT_EQ(image->mPalette[255], data[255]);
    // Pixels 256 and 271 repeat pixels 0 and 15, so they reuse entries 0 and 15.
    EXPECT_EQ(image->mIndices[256], 0);
    EXPECT_EQ(image->mIndices[271], 15);
    // Expanding gives the same pixels back and the image is no longer palettised.
    EXPECT_EQ(Pixels(*image), data);
    EXPECT_EQ(image->mPalette, nullptr);
}

TEST(MemoryImagePalette, TwoHundredFiftySevenValuesStayAsTheyAre) {
    std::vector<uint32_t> data(257);
    // 257 distinct values, each with alpha 0x80, are one more than the palette can hold.
    for (int i = 0; i < 257; ++i) data[i] = 0x80000000u | static_cast<uint32_t>(i);
    auto image = MakeImage(257, 1, data);
    const uint32_t* before = image->GetPixels();
    EXPECT_FALSE(image->Palettize());
    EXPECT_FALSE(image->mPalettised);
    EXPECT_EQ(image->mPalette, nullptr);
    EXPECT_EQ(image->mIndices, nullptr);
    // On failure the pixel buffer is the same pointer as before, not a copy.
    EXPECT_EQ(image->GetPixels(), before);
    EXPECT_EQ(Pixels(*image), data);
}

TEST(MemoryImagePalette, SecondCallAndTinyImages) {
    auto one = MakeImage(1, 1, 0x12345678);
    ASSERT_TRUE(one->Palettize());
    EXPECT_EQ(one->mPalette[0], 0x12345678u);
    EXPECT_EQ(one->mIndices[0], 0);
    EXPECT_TRUE(one->Palettize()); // already palettised

    MemoryImage empty;
    // A default-constructed image has no pixels to index, so Palettize reports failure.
    EXPECT_FALSE(empty.Palettize());
}

TEST(MemoryImagePalette, AlphaFlagsOfAPalettisedImageComeFromItsPalette) {
    auto image = MakeImage(3, 1, {0xFF000000, 0x80FFFFFF, 0xFF000000});
    ASSERT_TRUE(image->Palettize());
    image->mHasTranslucent = false;
    image->mHasTransparent = true;
    image->mAlphaCheckPending = true;
    // The flags are first set to the wrong values and marked pending, so the update must recompute
    // them from the two used palette entries rather than from the unused rest.
    image->UpdateAlphaFlags();
    // Unused entries must not invent transparency.
    EXPECT_TRUE(image->mHasTranslucent);
    EXPECT_FALSE(image->mHasTransparent);
}

TEST(MemoryImagePalette, PalettisedCachesUseThePalette) {
    auto image = MakeImage(4, 1, {0xFF000000, 0xFF000000, 0x00000000, 0x80FF0000});
    ASSERT_TRUE(image->Palettize());
    // The bytes count down through each run to 1: the two opaque pixels form an alpha run of 2,
    // and the transparent and translucent pixels stand alone.
    EXPECT_EQ(Bytes(image->GetAlphaRuns(), 4), (std::vector<uint8_t>{2, 1, 1, 1}));
    const uint32_t* native = image->GetPremultipliedNativeData(nullptr);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native[2], 0x80800000u); // palette entry 2 is the translucent red
    // Here the first three pixels form one run of 3, joining the transparent pixel to the two
    // opaque black ones.
    EXPECT_EQ(Bytes(image->GetColorRuns(nullptr), 4), (std::vector<uint8_t>{3, 2, 1, 1}));
    // None of the cache calls expanded the image.
    EXPECT_NE(image->mPalette, nullptr);
}
