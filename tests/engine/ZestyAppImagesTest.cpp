/*
 * Tests the shared image cache and the image helpers of the application. AcquireSharedImage keeps
 * one entry per path and variant, ignoring case, and each SharedImageHandle holds a counted
 * reference to it. An entry whose last handle is released is flagged rather than deleted; the next
 * UpdateTick or CleanSharedImages removes it unless it was acquired again in between. Entries for
 * missing files still exist, and bang paths give empty images. Every MemoryImage joins the app's
 * mImageSet while it lives, which is how deletion is observed.
 */
#include <filesystem>
#include <thread>

#include "AppTestSupport.h"
#include "engine/graphics/Graphics.h"
#include "engine/misc/StringUtils.h"
#include "engine/resources/ImageLib.h"

namespace apptest {
namespace {

// A 3 x 2 PNG with distinct opaque pixels.
std::string WritePicture(const testsupport::TempDir& dir, const std::string& name)
{
    // Six opaque ARGB pixels, row-major at width 3, so a PNG round trip can be compared exactly.
    std::uint32_t pixels[6] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0, 0xFF010203};
    Zesty::ImageLib::Image picture(3, 2, pixels);
    const std::string path = dir.file(name);
    EXPECT_TRUE(Zesty::ImageLib::WritePNG(path, picture));
    return path;
}

TEST_F(AppTest, SharedImagesAreOneEntryPerPathAndVariantWhateverTheCase)
{
    auto app = StartApp();
    const std::string path = WritePicture(dir, "tile.png");
    bool isNew = false;
    // isNew tells whether this call created the entry.
    Zesty::SharedImageHandle a = app->AcquireSharedImage(path, "big", &isNew);
    EXPECT_TRUE(isNew);
    ASSERT_NE(a.GetImage(), nullptr);
    EXPECT_EQ(a.GetImage()->GetWidth(), 3);
    // The upper-cased path and variant find the same entry, raising its count to 2.
    Zesty::SharedImageHandle b = app->AcquireSharedImage(Zesty::ToUpper(path), "BIG", &isNew);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(a.GetImage(), b.GetImage());
    EXPECT_EQ(a.mSharedImage->mRefCount, 2);
    // A different variant of the same file is a separate entry with its own image.
    Zesty::SharedImageHandle c = app->AcquireSharedImage(path, "small", &isNew);
    EXPECT_TRUE(isNew);
    EXPECT_NE(c.GetImage(), a.GetImage());
}

TEST_F(AppTest, BangPathsMakeAnEmptyImageWithoutTouchingTheDisk)
{
    auto app = StartApp();
    // A path starting with "!" gives a 0-wide image that has no file path.
    Zesty::SharedImageHandle h = app->AcquireSharedImage("!generated", "");
    ASSERT_NE(h.GetImage(), nullptr);
    EXPECT_EQ(h.GetImage()->GetWidth(), 0);
    EXPECT_TRUE(h.GetImage()->mFilePath.empty());
}

TEST_F(AppTest, ReleasedSharedImagesGoAtTheNextUpdateUnlessTakenAgain)
{
    auto app = StartApp();
    const std::string path = WritePicture(dir, "a.png");
    Zesty::MemoryImage* image = nullptr;
    {
        Zesty::SharedImageHandle h = app->AcquireSharedImage(path, "");
        image = h.GetImage();
    }
    EXPECT_TRUE(app->mCleanupSharedImages);
    EXPECT_EQ(app->mSharedImageMap.size(), 1u);
    EXPECT_TRUE(app->IsImageRegistered(image)); // not deleted yet

    // Taken again before the update: the same picture, kept.
    bool isNew = true;
    Zesty::SharedImageHandle again = app->AcquireSharedImage(path, "", &isNew);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(again.GetImage(), image);
    // At the update the entry is referenced again, so it is kept and the flag is cleared.
    app->UpdateTick();
    EXPECT_EQ(app->mSharedImageMap.size(), 1u);
    EXPECT_FALSE(app->mCleanupSharedImages);

    again.Release();
    // Unreferenced at this update, the entry is removed and its image is deleted.
    app->UpdateTick();
    EXPECT_TRUE(app->mSharedImageMap.empty());
    EXPECT_FALSE(app->IsImageRegistered(image));
}

TEST_F(AppTest, FailedLoadStillMakesAnEntryWhoseHandlesAnswerNull)
{
    auto app = StartApp();
    bool isNew = false;
    // A missing file still creates an entry. The upper-case lookup below finds that entry, not a
    // new one, and both handles answer null.
    Zesty::SharedImageHandle h = app->AcquireSharedImage(dir.file("missing.png"), "", &isNew);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(h.GetImage(), nullptr);
    EXPECT_EQ(h.GetSharedDDImage(), nullptr);
    Zesty::SharedImageHandle h2 = app->AcquireSharedImage(dir.file("MISSING.PNG"), "", &isNew);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(h2.GetImage(), nullptr);
}

TEST_F(AppTest, HandleAssignmentAndUnsharedImages)
{
    auto app = StartApp();
    Zesty::SharedImageHandle a = app->AcquireSharedImage("!one", "");
    Zesty::SharedImageHandle b;
    b.Assign(a);
    EXPECT_EQ(a.mSharedImage->mRefCount, 2);
    // Self-assignment must not change the count.
    b.Assign(b.mSharedImage); // itself: the count stays
    EXPECT_EQ(a.mSharedImage->mRefCount, 2);

    auto* plain = new Zesty::MemoryImage(app.get());
    // Switching b to an unshared image drops its shared reference, from 2 to 1.
    b.AssignUnshared(plain);
    EXPECT_EQ(a.mSharedImage->mRefCount, 1);
    EXPECT_EQ(b.GetImage(), plain);
    EXPECT_EQ(b.GetSharedDDImage(), nullptr);
    Zesty::SharedImageHandle copy(b);
    EXPECT_EQ(copy.GetImage(), plain);
    // A copy never owns the unshared image. Only b, once mOwnsUnshared is set, deletes it on
    // Release.
    EXPECT_FALSE(copy.mOwnsUnshared);
    copy.Release();
    b.mOwnsUnshared = true;
    b.Release(); // deletes the image it owns
    EXPECT_FALSE(app->IsImageRegistered(plain));
}

TEST_F(AppTest, GetImageLoadsAPictureFileIntoAnImageOfTheDisplay)
{
    auto app = StartApp();
    const std::string path = WritePicture(dir, "pic.png");
    std::unique_ptr<Zesty::AppImage> image(app->GetImage(path, true));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->mFilePath, path);
    ASSERT_EQ(image->GetWidth(), 3);
    ASSERT_EQ(image->GetHeight(), 2);
    const std::uint32_t* pixels = image->GetPixels();
    EXPECT_EQ(pixels[0], 0xFF102030u);
    EXPECT_EQ(pixels[5], 0xFF010203u);
    EXPECT_EQ(app->GetImage(dir.file("none.png"), true), nullptr);
}

TEST_F(AppTest, CopyRectTakesPixelsCelsAndAnimation)
{
    auto app = StartApp();
    Zesty::MemoryImage source(app.get());
    source.Create(4, 4);
    std::uint32_t* pixels = source.GetPixels();
    for (int i = 0; i < 16; ++i)
        pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x10101);
    source.OnPixelsChanged();
    source.mNumRows = 2;
    source.mNumCols = 2;
    // Rect(1,2,2,2) starts at column 1, row 2, so copied[0] is source index 2 x 4 + 1 = 9. The row
    // and column counts are copied too.
    std::unique_ptr<Zesty::AppImage> part(app->CopyRectToNewImage(&source, Zesty::Rect(1, 2, 2, 2)));
    ASSERT_EQ(part->GetWidth(), 2);
    ASSERT_EQ(part->GetHeight(), 2);
    const std::uint32_t* copied = part->GetPixels();
    EXPECT_EQ(copied[0], pixels[2 * 4 + 1]);
    EXPECT_EQ(copied[1], pixels[2 * 4 + 2]);
    EXPECT_EQ(copied[2], pixels[3 * 4 + 1]);
    EXPECT_EQ(copied[3], pixels[3 * 4 + 2]);
    EXPECT_EQ(part->mNumRows, 2);
    EXPECT_EQ(part->mNumCols, 2);
    std::unique_ptr<Zesty::AppImage> whole(app->CopyToNewImage(&source));
    EXPECT_EQ(whole->GetWidth(), 4);
    EXPECT_EQ(whole->GetPixels()[15], pixels[15]);
}

TEST_F(AppTest, EveryImageJoinsTheImageSetForItsLifetime)
{
    auto app = MakeApp();
    const std::size_t before = app->mImageSet.size();
    {
        // Even a default-constructed image registers itself, and leaves the set when destroyed.
        Zesty::MemoryImage image;
        EXPECT_EQ(app->mImageSet.count(&image), 1u);
        EXPECT_EQ(app->mImageSet.size(), before + 1);
    }
    EXPECT_EQ(app->mImageSet.size(), before);
}

TEST_F(AppTest, LoadingThreadSharesImagesWhileTheMainThreadCleans)
{
    auto app = StartApp();
    std::atomic<bool> done{false};
    // Acquires and copies handles on seven bang names 200 times, releasing both each iteration.
    // Meanwhile the main thread cleans repeatedly, and a final clean empties the map.
    std::thread loader([&] {
        for (int i = 0; i < 200; ++i) {
            Zesty::SharedImageHandle h = app->AcquireSharedImage("!img" + std::to_string(i % 7), "");
            Zesty::SharedImageHandle copy(h);
        }
        done = true;
    });
    while (!done)
        app->CleanSharedImages();
    loader.join();
    app->CleanSharedImages();
    EXPECT_TRUE(app->mSharedImageMap.empty());
}

} // namespace
} // namespace apptest
