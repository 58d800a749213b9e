/*
 * Checks how MemoryImage stores its pixels and the caches built from them: registration with the
 * host, buffers made on demand with a trailing guard word, change counting, alpha flags, per-row
 * alpha and colour runs, the premultiplied native copy, and how pixels are freed and rebuilt.
 * Several tests read members directly, so they fix the order of state changes. A pixel change
 * bumps mChangeCount and drops the derived caches. FreePixels holds on to a native copy, or under
 * Direct3D a texture, before it releases the pixels. GetPixels then rebuilds them from whichever
 * of these is left.
 */
#include <gtest/gtest.h>

#include <vector>

#include "MemoryImageFixtures.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/TextureData.h"

using namespace Zesty;
using namespace memimage_test;

// The host counts its images. The copy constructor must register as well, and both destructors
// must unregister, so the count is back to zero once the scope closes.
TEST(MemoryImageStorage, NewImageIsEmptyAndRegisteredWithItsHost) {
    ImageHost host;
    {
        MemoryImage image(&host);
        EXPECT_EQ(image.mWidth, 0);
        EXPECT_EQ(image.GetPixels(), nullptr);
        EXPECT_FALSE(image.mHasTransparent);
        EXPECT_FALSE(image.mHasTranslucent);
        EXPECT_EQ(image.mChangeCount, 0);
        EXPECT_TRUE(host.IsImageRegistered(&image));
        EXPECT_EQ(host.GetImageCount(), 1u);
        MemoryImage copy(image);
        EXPECT_TRUE(host.IsImageRegistered(&copy));
        EXPECT_EQ(host.GetImageCount(), 2u);
    }
    EXPECT_EQ(host.GetImageCount(), 0u);
}

TEST(MemoryImageStorage, CreateMakesZeroedPixelsWithGuardWordOnDemand) {
    MemoryImage image;
    image.Create(3, 2);
    EXPECT_EQ(image.mWidth, 3);
    EXPECT_EQ(image.mHeight, 2);
    // Both flags start set for a fresh buffer.
    EXPECT_TRUE(image.mHasTransparent);
    EXPECT_TRUE(image.mHasTranslucent);
    EXPECT_EQ(image.mChangeCount, 1);
    // Create records the size but allocates nothing. The first GetPixels makes a zeroed buffer one
    // word longer than width x height: 3 x 2 = 6 pixels, with the guard at index 6.
    EXPECT_EQ(image.mPixels, nullptr);
    const uint32_t* p = image.GetPixels();
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p[i], 0u);
    EXPECT_EQ(p[6], MemoryImage::kGuardWord);
}

// Create also discards the palette form, so reading the pixels afterwards gives four zeros and not
// the old colour.
TEST(MemoryImageStorage, CreateDropsAnOldPalette) {
    auto image = MakeImage(2, 2, 0xFF112233);
    ASSERT_TRUE(image->Palettize());
    image->Create(4, 1);
    EXPECT_EQ(image->mPalette, nullptr);
    EXPECT_EQ(image->mIndices, nullptr);
    EXPECT_EQ(Pixels(*image), std::vector<uint32_t>(4, 0u));
}

TEST(MemoryImageStorage, SetPixelsCopiesAndCountsTheChange) {
    const std::vector<uint32_t> data = {1, 2, 3, 4, 5, 6};
    MemoryImage image;
    image.SetPixels(data.data(), 2, 3, false);
    EXPECT_EQ(image.mWidth, 2);
    EXPECT_EQ(image.mHeight, 3);
    EXPECT_EQ(Pixels(image), data);
    EXPECT_EQ(image.GetPixels()[6], MemoryImage::kGuardWord);
    EXPECT_EQ(image.mChangeCount, 1);
    // SetPixels leaves the alpha scan pending instead of running it straight away.
    EXPECT_TRUE(image.mAlphaCheckPending);

    // The image's own buffer changes nothing, not even the count.
    image.SetPixels(image.GetPixels(), 2, 3, true);
    EXPECT_EQ(image.mChangeCount, 1);
    EXPECT_TRUE(image.mAlphaCheckPending);
}

// A pixel with alpha 0 makes the image transparent, and any alpha strictly between 0 and 255 (0x01
// and 0xFE included) makes it translucent. Images from MakeImage have already had the scan done.
TEST(MemoryImageStorage, AlphaFlagsDescribeThePixels) {
    struct Case {
        std::vector<uint32_t> pixels;
        bool transparent;
        bool translucent;
    };
    const Case cases[] = {
        {{0xFF000000, 0xFFFFFFFF}, false, false},
        {{0x00000000, 0xFFFFFFFF}, true, false},
        {{0xFF000000, 0x80FFFFFF}, false, true},
        {{0x00000000, 0x01FFFFFF, 0xFE000000}, true, true},
    };
    for (const Case& c : cases) {
        auto image = MakeImage(static_cast<int>(c.pixels.size()), 1, c.pixels);
        EXPECT_EQ(image->mHasTransparent, c.transparent);
        EXPECT_EQ(image->mHasTranslucent, c.translucent);
        EXPECT_FALSE(image->mAlphaCheckPending);
    }
}

// ForceAlphaFlags fixes the flags, so neither all-transparent data from SetPixels nor an explicit
// UpdateAlphaFlags may change them.
TEST(MemoryImageStorage, ForcedAlphaFlagsSurviveEveryChange) {
    auto image = MakeImage(2, 1, 0xFFFFFFFF);
    image->ForceAlphaFlags(false, true);
    const std::vector<uint32_t> data = {0x00000000, 0x00000000};
    image->SetPixels(data.data(), 2, 1, true);
    image->UpdateAlphaFlags();
    EXPECT_FALSE(image->mHasTransparent);
    EXPECT_TRUE(image->mHasTranslucent);
}

TEST(MemoryImageStorage, AlphaRunsCountDownToTheEndOfEachRun) {
    // Classes: 0 for alpha 0, 1 for 255, 2 otherwise; runs never cross rows.
    auto image = MakeImage(6, 2,
                           {0x00000000, 0x00FFFFFF, 0xFF000000, 0x80000000, 0x40000000, 0xFF000000,  //
                            0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0x00000000});
    const uint8_t* runs = image->GetAlphaRuns();
    ASSERT_NE(runs, nullptr);
    // Row 0 has classes 0,0,1,2,2,1, giving 2,1,1,2,1,1. Row 1 is five opaque pixels then one
    // clear pixel, giving 5,4,3,2,1,1.
    EXPECT_EQ(Bytes(runs, 12), (std::vector<uint8_t>{2, 1, 1, 2, 1, 1, 5, 4, 3, 2, 1, 1}));
}

// With width 1 every run ends at the end of its row, so each count is 1 whatever the alpha.
TEST(MemoryImageStorage, AlphaRunsOfAColumnAreAllOne) {
    auto image = MakeImage(1, 4, {0xFF000000, 0xFF000000, 0x00000000, 0x80000000});
    EXPECT_EQ(Bytes(image->GetAlphaRuns(), 4), (std::vector<uint8_t>{1, 1, 1, 1}));
}

TEST(MemoryImageStorage, LongRunsAreCappedAt255) {
    auto image = MakeImage(600, 1, 0xFF000000);
    const uint8_t* runs = image->GetAlphaRuns();
    // Pixel i has 600 - i pixels left in its run, but a byte holds at most 255. Pixels 0..345 have
    // 255 or more left (600 - 345 = 255) and store the cap, after which the count falls from 254
    // to 1.
    for (int i = 0; i < 346; ++i) ASSERT_EQ(runs[i], 255) << i;
    for (int i = 346; i < 600; ++i) ASSERT_EQ(runs[i], 600 - i) << i;
}

TEST(MemoryImageStorage, ColorRunsSeparatePixelsThatAddNothing) {
    // Opaque black and fully transparent pixels have native colour 0.
    auto image = MakeImage(5, 1, {0xFF000000, 0x00FFFFFF, 0xFF010203, 0x80FF0000, 0xFF000000});
    // The classes are zero and non-zero native colour: 0, 0, non-zero, non-zero, 0 gives runs
    // 2,1,2,1,1.
    EXPECT_EQ(Bytes(image->GetColorRuns(nullptr), 5), (std::vector<uint8_t>{2, 1, 2, 1, 1}));
}

TEST(MemoryImageStorage, NativeDataIsPremultipliedInTheDisplayFormat) {
    struct Case {
        uint32_t pixel;
        uint32_t native32;
        uint32_t native565;
    };
    const Case cases[] = {
        // Opaque pixels keep their colour; (255 * 129) >> 8 = 128 for alpha 128.
        {0xFF123456, 0xFF123456, 0xFF000000 | (0x12 >> 3) << 11 | (0x34 >> 2) << 5 | (0x56 >> 3)},
        {0x80FF0000, 0x80800000, 0x80008000},
        {0x00FFFFFF, 0x00000000, 0x00000000},
    };
    Host565 host565;
    for (const Case& c : cases) {
        auto image = MakeImage(1, 1, c.pixel);
        EXPECT_EQ(image->GetPremultipliedNativeData(nullptr)[0], c.native32) << std::hex << c.pixel;
        auto image565 = MakeImage(1, 1, c.pixel, &host565);
        EXPECT_EQ(image565->GetPremultipliedNativeData(nullptr)[0], c.native565) << std::hex << c.pixel;
    }
}

TEST(MemoryImageStorage, PixelChangesDropTheCaches) {
    auto image = MakeImage(2, 2, 0xFF000000);
    // The caches are built first, so the test sees OnPixelsChanged actually drop them rather than
    // leave null members null.
    image->GetPremultipliedNativeData(nullptr);
    image->GetAlphaRuns();
    image->GetColorRuns(nullptr);
    const int count = image->mChangeCount;
    image->OnPixelsChanged();
    EXPECT_EQ(image->mChangeCount, count + 1);
    EXPECT_TRUE(image->mAlphaCheckPending);
    EXPECT_EQ(image->mNativeData, nullptr);
    EXPECT_EQ(image->mAlphaRuns, nullptr);
    EXPECT_EQ(image->mColorRuns, nullptr);
}

TEST(MemoryImageStorage, FreePixelsKeepsTheNativeCopyAndGetPixelsRecoversThem) {
    const std::vector<uint32_t> data = {0xFF102030, 0xFFFFFFFF, 0x00000000, 0xFF000000};
    auto image = MakeImage(2, 2, data);
    // After FreePixels the native copy is the only copy. The blit below reads from it, and the
    // transparent third pixel lets the blue destination show through.
    image->FreePixels();
    EXPECT_TRUE(image->mPurgePixels);
    EXPECT_EQ(image->mPixels, nullptr);
    ASSERT_NE(image->mNativeData, nullptr);

    // Drawing still works from the native copy.
    auto dest = MakeImage(2, 2, 0xFF0000FF);
    dest->Blit(image.get(), 0, 0, Rect(0, 0, 2, 2), Color::White, DRAWMODE_NORMAL);
    EXPECT_EQ(Pixels(*dest), (std::vector<uint32_t>{0xFF102030, 0xFFFFFFFF, 0xFF0000FF, 0xFF000000}));
    EXPECT_EQ(Pixels(*image), data);
}

TEST(MemoryImageStorage, NativeCopyRoundTripsTranslucentPixelsThroughA565Display) {
    Host565 host;
    auto image = MakeImage(1, 1, 0x80FF0000, &host);
    // With mPixels gone, At has to rebuild the pixels from the 565 native copy, so the precision
    // lost in packing shows in the result.
    image->FreePixels();
    ASSERT_EQ(image->mPixels, nullptr);
    // Red 16 of 31 premultiplied by 129/256 comes back as 31 << 3.
    EXPECT_EQ(At(*image, 0, 0), 0x80F80000u);
}

TEST(MemoryImageStorage, FreeSoftwareCachesAndFreeNativeDataRebuildThePixelsFirst) {
    auto image = MakeImage(2, 1, {0xFF123456, 0xFF654321});
    image->FreePixels();
    image->GetAlphaRuns();
    // FreeNativeData rebuilds the 32-bit pixels before it drops the only copy left after
    // FreePixels.
    image->FreeNativeData();
    ASSERT_NE(image->mPixels, nullptr);
    EXPECT_EQ(image->mNativeData, nullptr);
    EXPECT_NE(image->mAlphaRuns, nullptr); // display-independent, kept
    EXPECT_EQ(Pixels(*image), (std::vector<uint32_t>{0xFF123456, 0xFF654321}));

    image->FreePixels();
    // FreeSoftwareCaches rebuilds the pixels in the same way and also drops the alpha runs.
    image->FreeSoftwareCaches();
    ASSERT_NE(image->mPixels, nullptr);
    EXPECT_EQ(image->mNativeData, nullptr);
    EXPECT_EQ(image->mAlphaRuns, nullptr);
    EXPECT_EQ(Pixels(*image), (std::vector<uint32_t>{0xFF123456, 0xFF654321}));
}

TEST(MemoryImageStorage, RestorePalettisesAndPurgesAgain) {
    auto image = MakeImage(2, 1, {0xFF000000, 0xFFFFFFFF});
    ASSERT_TRUE(image->Palettize());
    image->GetPixels(); // expands and drops the palette
    EXPECT_EQ(image->mPalette, nullptr);
    // Restore puts the image back in its reduced form: the palette returns and the expanded pixels
    // go. For a purged image the rebuilt pixels go and the native copy stays.
    image->Restore();
    EXPECT_NE(image->mPalette, nullptr);
    EXPECT_EQ(image->mPixels, nullptr);

    auto purged = MakeImage(2, 1, 0xFF808080);
    purged->FreePixels();
    purged->GetPixels();
    purged->Restore();
    EXPECT_EQ(purged->mPixels, nullptr);
    EXPECT_NE(purged->mNativeData, nullptr);
}

TEST(MemoryImageStorage, ClearAndClearRectWriteTransparentBlack) {
    auto image = MakeImage(3, 3, 0xFFFFFFFF);
    // Rect(1, 1, 2, 1) is x, y, width, height, so only pixels (1, 1) and (2, 1) become 0.
    image->ClearRect(Rect(1, 1, 2, 1));
    EXPECT_EQ(Pixels(*image), (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,  //
                                                     0xFFFFFFFF, 0, 0,                     //
                                                     0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}));
    image->Clear();
    EXPECT_EQ(Pixels(*image), std::vector<uint32_t>(9, 0u));
    image->UpdateAlphaFlags();
    EXPECT_TRUE(image->mHasTransparent);

    MemoryImage empty;
    empty.Clear(); // no pixels can be made: nothing happens
    EXPECT_EQ(empty.mChangeCount, 0);
}

TEST(MemoryImageStorage, CopyIsDeepAndStartsUndrawnWithoutPath) {
    auto image = MakeImage(2, 1, {0xFF000000, 0x80FFFFFF});
    image->mDrawn = true;
    image->mFilePath = "images/a.png";
    image->mTextureFlags = 8;
    image->GetAlphaRuns();
    // The copy gets its own buffer and guard word, and it carries flags, change count, texture
    // flags and any caches already built. It does not carry mDrawn or mFilePath.
    MemoryImage copy(*image);
    EXPECT_FALSE(copy.mDrawn);
    EXPECT_TRUE(copy.mFilePath.empty());
    EXPECT_EQ(copy.mTextureFlags, 8);
    EXPECT_TRUE(copy.mHasTranslucent);
    EXPECT_EQ(copy.mChangeCount, image->mChangeCount);
    ASSERT_NE(copy.mAlphaRuns, nullptr);
    EXPECT_NE(copy.mPixels.get(), image->mPixels.get());
    EXPECT_EQ(Pixels(copy), Pixels(*image));
    EXPECT_EQ(copy.GetPixels()[2], MemoryImage::kGuardWord);
}

TEST(MemoryImageStorage, CopyOfANativeOnlyImageLeavesTheSourceAsItWas) {
    auto image = MakeImage(2, 1, {0xFF102030, 0xFF405060});
    image->FreePixels();
    // The copy builds 32-bit pixels from the native copy, and the source keeps mPixels null.
    MemoryImage copy(*image);
    EXPECT_EQ(image->mPixels, nullptr);
    ASSERT_NE(copy.mPixels, nullptr);
    EXPECT_EQ(Pixels(copy), (std::vector<uint32_t>{0xFF102030, 0xFF405060}));
}

TEST(MemoryImageStorage, CopyOfAPalettisedImageKeepsThePalette) {
    auto image = MakeImage(2, 1, {0xFF102030, 0xFF405060});
    ASSERT_TRUE(image->Palettize());
    // A palettised source is copied as palette and indices without being expanded. Reading the
    // copy expands it to the same colours.
    MemoryImage copy(*image);
    EXPECT_EQ(copy.mPixels, nullptr);
    ASSERT_NE(copy.mPalette, nullptr);
    EXPECT_EQ(Pixels(copy), (std::vector<uint32_t>{0xFF102030, 0xFF405060}));
}

TEST(MemoryImageStorage, OwnFormatCodeTreatsOnlyForcedOpaqueImagesAsOpaque) {
    MemoryImage image;
    // No flags are forced on a fresh image, so it reports 0x8888. Only ForceAlphaFlags(false,
    // false) gives 0x0888, and forcing the transparent flag gives 0x8888 again.
    EXPECT_EQ(image.GetOwnFormatCode(), 0x8888);
    image.ForceAlphaFlags(false, false);
    EXPECT_EQ(image.GetOwnFormatCode(), 0x0888);
    image.ForceAlphaFlags(true, false);
    EXPECT_EQ(image.GetOwnFormatCode(), 0x8888);
}

namespace {

// A host drawing through Direct3D, whose texture copies are plain pixel vectors.
class Host3D : public ImageHost {
public:
    bool IsDisplay3D() const override { return true; }
    // Counts drops, so the test can check that FreeCaches asked the host exactly once.
    void DropTextureData(MemoryImage* image) override {
        ++mDropped;
        image->mTextureData = nullptr;
    }
    // Fills every pixel with a fixed colour that differs from the source, so pixels read back from
    // the texture can be told apart. When mReadable is false the read fails.
    bool ReadTextureData(MemoryImage* image, uint32_t* pixels) override {
        if (!mReadable) return false;
        for (std::size_t i = 0; i < image->GetPixelCount(); ++i) pixels[i] = 0xFF00FF00;
        return true;
    }
    int mDropped = 0;
    bool mReadable = true;
};

// Stands for textures that were made; the host below answers for their pixels.
TextureData* FakeTexture() {
    // One static object stands for every texture, so each call returns the same address and it can
    // be compared.
    static TextureData texture;
    texture.mFormat = 1;
    return &texture;
}

} // namespace

TEST(MemoryImageStorage, WithDirect3DPixelsGoOnlyOnceATextureHoldsThem) {
    Host3D host;
    auto image = MakeImage(2, 1, 0xFF123456, &host);
    image->FreePixels();
    // Under a 3D host FreePixels only marks the image for purging while no texture holds a picture
    // with the current mChangeCount.
    EXPECT_TRUE(image->mPurgePixels);
    EXPECT_NE(image->mPixels, nullptr); // no texture yet

    ASSERT_TRUE(image->Palettize());
    image->mTextureData = FakeTexture();
    image->mTextureData->mChangeCount = image->mChangeCount; // they hold the current picture
    image->FreePixels();
    EXPECT_EQ(image->mPixels, nullptr);
    EXPECT_EQ(image->mPalette, nullptr);
    EXPECT_EQ(image->mIndices, nullptr);

    // The pixels come back from the texture; a failed read gives zeros.
    EXPECT_EQ(Pixels(*image), std::vector<uint32_t>(2, 0xFF00FF00));
    // Dropping mPixels by hand makes the next read go to the texture again, and this time the read
    // fails.
    image->mPixels.reset();
    host.mReadable = false;
    EXPECT_EQ(Pixels(*image), std::vector<uint32_t>(2, 0u));
    EXPECT_EQ(image->GetPixels()[2], MemoryImage::kGuardWord);

    // Pixel changes keep the texture (it notices the change count); FreeTextures drops it.
    image->OnPixelsChanged();
    EXPECT_EQ(image->mTextureData, FakeTexture());
    image->FreeCaches();
    EXPECT_EQ(image->mTextureData, nullptr);
    EXPECT_EQ(host.mDropped, 1);
}
