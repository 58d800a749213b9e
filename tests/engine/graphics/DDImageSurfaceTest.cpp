// The surface side of surface images: making and keying the surface, locks, read-back,
// keeping memory copies and surface in step, and the choice of back end.
#include <gtest/gtest.h>

#include "DDTestRig.h"

using namespace Zesty;
using ddtest::Bits;
using ddtest::DisplayRig;
using ddtest::SurfacePixel;

class SurfaceImage : public ::testing::TestWithParam<int> {};

// For each depth, opaque pixels need no colour key, so the surface has none. Red 0xFFFF0000 packs
// to 0xF800 in 5-6-5 (top five bits of red) and to 0xFF0000 at 32 bits; green packs to 0x07E0 or
// 0x00FF00. ObtainSurface hands back the surface BuildSurface already made.
TEST_P(SurfaceImage, OpaqueImageGetsSurfaceWithoutKeyInDisplayFormat) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    ASSERT_EQ(rig.result, 0);
    auto image = rig.Image(2, 1, {0xFFFF0000, 0xFF00FF00});
    ASSERT_TRUE(image->BuildSurface());
    EXPECT_TRUE(image->mSurfaceBacked);
    EXPECT_FALSE(image->mSurface->has_color_key());
    EXPECT_EQ(SurfacePixel(image->mSurface, 0, 0), bits == 16 ? 0xF800u : 0xFF0000u);
    EXPECT_EQ(SurfacePixel(image->mSurface, 1, 0), bits == 16 ? 0x07E0u : 0x00FF00u);
    EXPECT_EQ(image->ObtainSurface(), image->mSurface);
}

TEST_P(SurfaceImage, FirstTransparentPixelGivesTheKey) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    // Pixel 1 is the first with alpha 0, and its blue gives the key: 0x001F in 5-6-5, 0x0000FF at
    // 32 bits. Pixel 2 is transparent with another colour, yet it is still written as the key, so
    // every transparent pixel is keyed out.
    auto image = rig.Image(3, 1, {0xFFFF0000, 0x000000FF, 0x00123456});
    ASSERT_TRUE(image->BuildSurface());
    const uint32_t key = bits == 16 ? 0x001Fu : 0x0000FFu;
    ASSERT_TRUE(image->mSurface->has_color_key());
    EXPECT_EQ(image->mSurface->color_key(), key);
    EXPECT_EQ(SurfacePixel(image->mSurface, 1, 0), key);
    EXPECT_EQ(SurfacePixel(image->mSurface, 2, 0), key);
}

TEST_P(SurfaceImage, KeyThatAVisiblePixelUsesIsReplaced) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    // The first transparent pixel is black, and so is a visible one.
    auto image = rig.Image(4, 1, {0x00000000, 0xFF000000, 0xFF0000FF, 0xFFFFFFFF});
    ASSERT_TRUE(image->BuildSurface());
    // The key is nonzero, the loop shows no opaque pixel holds it, and the opaque black pixel
    // keeps 0.
    const uint32_t key = image->mSurface->color_key();
    EXPECT_NE(key, 0u);
    for (int x = 1; x < 4; ++x) EXPECT_NE(SurfacePixel(image->mSurface, x, 0), key) << x;
    EXPECT_EQ(SurfacePixel(image->mSurface, 0, 0), key);
    EXPECT_EQ(SurfacePixel(image->mSurface, 1, 0), 0u);
}

TEST_P(SurfaceImage, TranslucentImageNeverGetsASurfaceAndIsDrawnInMemory) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    // Alpha 0x80 is neither opaque nor fully transparent, so no colour key can stand for it and
    // BuildSurface refuses. FillRect then draws into memory, replacing black with red.
    auto image = rig.Image(2, 1, {0xFF000000, 0x80FFFFFF});
    EXPECT_FALSE(image->BuildSurface());
    EXPECT_EQ(image->mSurface, nullptr);
    image->FillRect(Rect(0, 0, 1, 1), Color(255, 0, 0, 255), 0);
    EXPECT_EQ(image->mSurface, nullptr);
    EXPECT_EQ(image->GetPixels()[0], 0xFFFF0000u);
}

TEST_P(SurfaceImage, ReadBackWidensEachChannelWithLowBitsZero) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    auto image = rig.Image(3, 1, {0xFFFFFFFF, 0xFF000000, 0x00FF0000});
    ASSERT_TRUE(image->BuildSurface());
    // With the memory copy dropped, GetPixels must read the surface back.
    image->DropMemoryData();
    ASSERT_EQ(image->mPixels, nullptr);
    const uint32_t* p = image->GetPixels();
    ASSERT_NE(p, nullptr);
    // In 5-6-5 white is 31, 63, 31; shifting left with zero low bits gives 0xF8, 0xFC, 0xF8. At 32
    // bits nothing is lost.
    EXPECT_EQ(p[0], bits == 16 ? 0xFFF8FCF8u : 0xFFFFFFFFu);
    EXPECT_EQ(p[1], 0xFF000000u);
    // A keyed pixel comes back as its key colour, opaque.
    EXPECT_EQ(p[2] >> 24, 0xFFu);
    // Index 3 lies one past the three pixels, where the read-back buffer holds the guard word.
    EXPECT_EQ(p[3], MemoryImage::kGuardWord);
}

TEST_P(SurfaceImage, ChangedPixelsReleaseTheSurfaceWithoutReadBack) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    auto image = rig.Image(2, 1, 0xFF0000FF);
    ASSERT_TRUE(image->BuildSurface());
    const uint32_t fresh[2] = {0xFF00FF00, 0xFF00FF00};
    // New pixels make the surface stale, so it is released rather than read back over them; Clear
    // does the same below.
    image->SetPixels(fresh, 2, 1, true);
    EXPECT_EQ(image->mSurface, nullptr);
    EXPECT_EQ(image->GetPixels()[0], 0xFF00FF00u);
    ASSERT_TRUE(image->BuildSurface());
    image->Clear();
    EXPECT_EQ(image->mSurface, nullptr);
    EXPECT_EQ(image->GetPixels()[1], 0u);
}

TEST_P(SurfaceImage, FreeCachesOnSurfaceOnlyImageReadsTheSurfaceBack) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    auto image = rig.Image(2, 1, 0xFF000000);
    image->FillRect(Rect(0, 0, 1, 1), Color(255, 0, 0, 255), 0); // drawn on the surface
    ASSERT_TRUE(image->mSurface);
    ASSERT_EQ(image->mPixels, nullptr);
    // The surface is the only current copy here, so FreeCaches reads it into memory before
    // releasing it.
    image->FreeCaches();
    EXPECT_EQ(image->mSurface, nullptr);
    ASSERT_NE(image->mPixels, nullptr);
    // 255 x 0xF800 >> 8 keeps red 30 of 31 in 5-6-5 (0xF0 on reading back); 32 bits 254.
    EXPECT_EQ(image->GetPixels()[0], bits == 16 ? 0xFFF80000u : 0xFFFE0000u);
    EXPECT_EQ(image->GetPixels()[1], 0xFF000000u);
}

TEST_P(SurfaceImage, NestedLocksLockTheSurfaceOnce) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    auto image = rig.Image(2, 2, 0xFF000000);
    // OpenSurfaceLock makes the surface if none exists. Opens are counted on the image, but the
    // platform surface is locked only on the first. Only the last close unlocks it, and a close
    // with no open lock returns false.
    ASSERT_TRUE(image->OpenSurfaceLock());
    ASSERT_TRUE(image->OpenSurfaceLock());
    EXPECT_EQ(image->mLockCount, 2);
    EXPECT_EQ(image->mSurface->lock_count(), 1);
    EXPECT_EQ(image->mLockDesc.mBitCount, bits);
    EXPECT_TRUE(image->CloseSurfaceLock());
    EXPECT_EQ(image->mSurface->lock_count(), 1);
    EXPECT_TRUE(image->CloseSurfaceLock());
    EXPECT_EQ(image->mSurface->lock_count(), 0);
    EXPECT_FALSE(image->CloseSurfaceLock());
}

TEST_P(SurfaceImage, VideoMemorySwitchKeepsTheSurfaceOnlyWhenUnchanged) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    auto image = rig.Image(2, 1, 0xFF0000FF);
    ASSERT_TRUE(image->BuildSurface());
    const DDSurface before = image->mSurface;
    // Asking again for system memory changes nothing, so the same surface stays.
    image->UseVideoMemory(false);
    EXPECT_EQ(image->mSurface, before);
    image->DropMemoryData();
    // A real switch reads the surface back and releases it. Blue 0xFF in 5-6-5 returns as 0xF8, so
    // masking each channel to its top four bits gives 0xF0 at both depths.
    image->UseVideoMemory(true);
    EXPECT_EQ(image->mSurface, nullptr);
    ASSERT_NE(image->mPixels, nullptr);
    EXPECT_EQ(image->mPixels[0] & 0x00F0F0F0u, 0x000000F0u);
    ASSERT_TRUE(image->BuildSurface());
    EXPECT_EQ(image->mSurface->memory(), platform::SurfaceMemory::Video);
}

TEST_P(SurfaceImage, FreePixelsOfSurfaceBackedImageLeavesTheSurfaceAsOnlyCopy) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    auto image = rig.Image(2, 2, 0xFFFF0000);
    ASSERT_TRUE(image->BuildSurface());
    // mPurgePixels marks the surface as the image's only copy, and Restore acts on it again below.
    // Red read back is 0xF8 at 16 bits and 0xFF at 32, so the top four bits are 0xF either way.
    image->FreePixels();
    EXPECT_TRUE(image->mPurgePixels);
    EXPECT_EQ(image->mPixels, nullptr);
    ASSERT_TRUE(image->mSurface);
    image->FreeNativeData(); // reads back, then releases the surface
    EXPECT_EQ(image->mSurface, nullptr);
    ASSERT_NE(image->mPixels, nullptr);
    image->Restore(); // purges again and remakes the surface
    EXPECT_TRUE(image->mSurface);
    EXPECT_EQ(image->mPixels, nullptr);
    EXPECT_EQ(image->GetPixels()[3] & 0xFFF00000u, 0xFFF00000u);
}

TEST_P(SurfaceImage, PalettisingReleasesTheSurface) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    auto image = rig.Image(2, 1, {0xFFFF0000, 0xFF0000FF});
    ASSERT_TRUE(image->BuildSurface());
    image->DropMemoryData();
    // Palettize gets its colours from the surface read-back, since memory was dropped, and it
    // releases the surface. The surface rebuilt from the palette still has blue at pixel 1.
    EXPECT_TRUE(image->Palettize());
    EXPECT_EQ(image->mSurface, nullptr);
    ASSERT_NE(image->mPalette, nullptr);
    ASSERT_TRUE(image->BuildSurface());
    EXPECT_EQ(SurfacePixel(image->mSurface, 1, 0), bits == 16 ? 0x001Fu : 0x0000FFu);
}

TEST_P(SurfaceImage, AdoptedSurfaceIsNeverDroppedToSaveMemory) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    // The screen image adopts the display's draw surface instead of making its own. None of the
    // three freeing calls may release it, because the image does not own it.
    DDImage* screen = rig.display->ScreenImage();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->mSurfaceAdopted);
    EXPECT_EQ(screen->mSurface, rig.display->GetDrawSurface());
    EXPECT_EQ(screen->mWidth, 64);
    screen->FreeCaches();
    screen->FreeNativeData();
    screen->FreePixels();
    EXPECT_EQ(screen->mSurface, rig.display->GetDrawSurface());
}

TEST_P(SurfaceImage, ClearingTheScreenImageKeepsItOnTheDrawSurface) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    DDImage* screen = rig.display->ScreenImage();
    screen->FillRect(Rect(0, 0, 64, 48), Color(255, 255, 255, 255), 0);
    // ClearRect writes zero to the first two pixels only; the third keeps the white fill.
    screen->ClearRect(Rect(0, 0, 2, 1));
    ASSERT_EQ(screen->mSurface, rig.display->GetDrawSurface());
    EXPECT_EQ(SurfacePixel(screen->mSurface, 0, 0), 0u);
    EXPECT_NE(SurfacePixel(screen->mSurface, 2, 0), 0u);
}

TEST_P(SurfaceImage, EnsureKeyedSurfaceAnswersTrueOnlyForNoLock) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    auto image = rig.Image(1, 1, 0xFF000000);
    // Without mNoLock the call makes the surface but answers false. With mNoLock it answers true
    // for an opaque image. A translucent image can get no surface, so it answers false even with
    // mNoLock.
    EXPECT_FALSE(image->EnsureKeyedSurface());
    EXPECT_TRUE(image->mSurface);
    image->mNoLock = true;
    EXPECT_TRUE(image->EnsureKeyedSurface());
    auto translucent = rig.Image(1, 1, 0x80000000);
    translucent->mNoLock = true;
    EXPECT_FALSE(translucent->EnsureKeyedSurface());
}

TEST_P(SurfaceImage, CreateKeepsAlphaFlagsAndDropsSurface) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    auto image = rig.Image(2, 2, 0xFF000000);
    ASSERT_TRUE(image->BuildSurface());
    // A new size starts a blank picture: surface and pixels go, and the alpha flags reset to
    // false.
    image->Create(3, 1);
    EXPECT_EQ(image->mSurface, nullptr);
    EXPECT_EQ(image->mPixels, nullptr);
    EXPECT_EQ(image->mWidth, 3);
    EXPECT_FALSE(image->mHasTranslucent);
    EXPECT_FALSE(image->mHasTransparent);
}

// Each TEST_P above runs at 16 and 32 bits, with instances named by ddtest::DepthName.
INSTANTIATE_TEST_SUITE_P(Depths, SurfaceImage, ::testing::Values(16, 32), ddtest::DepthName);

TEST(SurfaceImageFailures, NoSurfaceCanBeMadeKeepsMemoryAndDrawsNothingOnSurface) {
    DisplayRig rig(Bits(32));
    auto image = rig.Image(2, 1, 0xFF0000FF);
    // With the display gone, the red fill leaves the memory copy's blue pixel unchanged.
    rig.display->Cleanup(); // no display: surfaces cannot be made
    EXPECT_FALSE(image->BuildSurface());
    EXPECT_EQ(image->mSurface, nullptr);
    image->FillRect(Rect(0, 0, 2, 1), Color(255, 0, 0, 255), 0);
    ASSERT_NE(image->mPixels, nullptr);
    EXPECT_EQ(image->GetPixels()[0], 0xFF0000FFu);
}

TEST(SurfaceImageFailures, LostSurfaceDrawsNothingAndReadsBackNothing) {
    DisplayRig rig(Bits(32));
    auto image = rig.Image(2, 1, 0xFF0000FF);
    ASSERT_TRUE(image->BuildSurface());
    image->DropMemoryData();
    // Once surfaces are lost the lock fails and no lock count is left behind. With memory dropped
    // and no readable surface, GetPixels has nothing to return.
    rig.display->GetPlatformDisplay()->lose_surfaces();
    EXPECT_FALSE(image->OpenSurfaceLock());
    EXPECT_EQ(image->mLockCount, 0);
    EXPECT_EQ(image->GetPixels(), nullptr);
    image->FillRect(Rect(0, 0, 2, 1), Color(255, 0, 0, 255), 0);
    EXPECT_EQ(image->mLockCount, 0);
}

TEST(SurfaceImageFailures, FastStretchWhoseRelockFailsDropsMemoryCopies) {
    DisplayRig rig(Bits(32));
    auto src = rig.Image(2, 2, 0xFFFF0000);
    ASSERT_TRUE(src->BuildSurface());
    auto dest = rig.Image(4, 4, 0xFF000000);
    ASSERT_TRUE(dest->OpenSurfaceLock());
    ASSERT_NE(dest->mPixels, nullptr);
    rig.display->GetPlatformDisplay()->lose_surfaces();
    // A lock was open before this fast stretch, yet afterwards none is counted. The memory copy
    // from before the loss is dropped as well.
    dest->BlitStretched(src.get(), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4), Color::White, 0, true);
    EXPECT_EQ(dest->mLockCount, 0);
    // The old memory picture is gone rather than shown as if it were current.
    EXPECT_EQ(dest->mPixels, nullptr);
    EXPECT_EQ(dest->GetPixels(), nullptr);
}

TEST(SurfaceImageFailures, DestroyingImagesUnregistersThem) {
    DisplayRig rig(Bits(16));
    // An image counts with the host while it lives, and its destructor takes it off the count.
    const std::size_t before = rig.host.GetImageCount();
    {
        auto image = rig.Image(1, 1, 0xFF000000);
        ASSERT_TRUE(image->BuildSurface());
        EXPECT_EQ(rig.host.GetImageCount(), before + 1);
    }
    EXPECT_EQ(rig.host.GetImageCount(), before);
}

TEST(SurfaceImageModes, UnknownModeOnSurfaceStillDropsMemoryCopies) {
    DisplayRig rig(Bits(32));
    auto src = rig.Memory(1, 1, {0xFFFFFFFF});
    auto dest = rig.Image(2, 1, 0xFF204060);
    ASSERT_TRUE(dest->BuildSurface());
    ASSERT_NE(dest->mPixels, nullptr);
    // Mode 3 draws nothing, yet the memory copy is still dropped, and a read-back still finds the
    // original colour.
    dest->Blit(src.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, 3);
    EXPECT_EQ(dest->mPixels, nullptr);
    EXPECT_EQ(dest->GetPixels()[0], 0xFF204060u); // nothing drawn
}

TEST(SurfaceImageModes, NoLockImageNeverReadsBack) {
    DisplayRig rig(Bits(16));
    auto image = rig.Image(2, 1, 0xFF204060);
    ASSERT_TRUE(image->BuildSurface());
    image->DropMemoryData();
    image->mNoLock = true;
    // An mNoLock image never locks its surface, so with memory dropped there is nothing to read.
    EXPECT_EQ(image->GetPixels(), nullptr);
    EXPECT_EQ(image->mSurface->lock_count(), 0);
}

// A picture read from a file is held in one form: its pixels, until it is drawn on a
// surface, then its native copy alone where that copy loses nothing (8-bit channels).
TEST_P(SurfaceImage, PictureFromAFileKeepsOneFormOnceDrawn) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    const std::vector<uint32_t> pixels = {0xFFFF0000, 0x00000000, 0xFF123456, 0xFF00FF00};
    auto picture = rig.Image(2, 2, pixels);
    // Giving the image a file path is what makes it a picture from a file.
    picture->mFilePath = "data/images/picture.png";
    auto screen = rig.Image(2, 2, 0xFF000000);
    ASSERT_TRUE(screen->BuildSurface());
    screen->Blit(picture.get(), 0, 0, Rect(0, 0, 2, 2), Color::White, DRAWMODE_NORMAL);
    // Drawing the picture builds its native copy. At 32 bits that copy holds all 8-bit channels,
    // so the pixels go.
    ASSERT_NE(picture->mNativeData, nullptr);
    if (bits == 32)
        EXPECT_EQ(picture->mPixels, nullptr);
    else
        EXPECT_NE(picture->mPixels, nullptr); // 5-6-5 would lose the low bits
    EXPECT_EQ(SurfacePixel(screen->mSurface, 0, 0) & (bits == 16 ? 0xFFFFu : ddtest::kMask24),
              bits == 16 ? 0xF800u : 0xFF0000u);

    // Drawn again from the native copy alone; read back exactly where opaque.
    auto again = rig.Image(2, 2, 0xFF000000);
    ASSERT_TRUE(again->BuildSurface());
    again->Blit(picture.get(), 0, 0, Rect(0, 0, 2, 2), Color::White, DRAWMODE_NORMAL);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(SurfacePixel(again->mSurface, x, y), SurfacePixel(screen->mSurface, x, y)) << x << "," << y;
    // Opaque pixels read back exactly from the native copy. Pixel 1 is transparent, so it is not
    // compared.
    const uint32_t* back = picture->GetPixels();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back[0], pixels[0]);
    EXPECT_EQ(back[2], pixels[2]);
    EXPECT_EQ(back[3], pixels[3]);

    // Asked for its pixels, the picture keeps them from then on.
    picture->OnPixelsChanged();
    // After OnPixelsChanged the picture keeps its pixels, even once it is drawn again.
    screen->Blit(picture.get(), 0, 0, Rect(0, 0, 2, 2), Color::White, DRAWMODE_NORMAL);
    EXPECT_NE(picture->mPixels, nullptr);
}

TEST(SurfaceImageForms, ImageMadeInCodeKeepsItsPixelsWhenDrawn) {
    DisplayRig rig(Bits(32));
    auto made = rig.Image(2, 1, {0xFFFF0000, 0xFF00FF00});
    auto screen = rig.Image(2, 1, 0xFF000000);
    ASSERT_TRUE(screen->BuildSurface());
    // Without a file path the image keeps its pixels next to its native copy.
    screen->Blit(made.get(), 0, 0, Rect(0, 0, 2, 1), Color::White, DRAWMODE_NORMAL);
    EXPECT_NE(made->mNativeData, nullptr);
    EXPECT_NE(made->mPixels, nullptr);
}

TEST(SurfaceImageForms, ChangingAPictureHeldInNativeFormKeepsItsPicture) {
    DisplayRig rig(Bits(32));
    auto picture = rig.Image(2, 1, {0xFFFF0000, 0xFF00FF00});
    picture->mFilePath = "picture.png";
    auto screen = rig.Image(2, 1, 0xFF000000);
    ASSERT_TRUE(screen->BuildSurface());
    screen->Blit(picture.get(), 0, 0, Rect(0, 0, 2, 1), Color::White, DRAWMODE_NORMAL);
    ASSERT_EQ(picture->mPixels, nullptr);
    // Caches dropped without the pixels asked for first: the picture survives.
    picture->OnPixelsChanged();
    // The pixels are rebuilt from the native copy, so the picture survives.
    ASSERT_NE(picture->mPixels, nullptr);
    EXPECT_EQ(picture->mPixels[0], 0xFFFF0000u);
    EXPECT_EQ(picture->mPixels[1], 0xFF00FF00u);
    // A new size is a new picture.
    picture->Create(3, 3);
    EXPECT_EQ(picture->mNativeData, nullptr);
}
