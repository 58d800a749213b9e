/*
 * Checks the defaults of the Image base class and its helper types. A plain Image accepts every
 * drawing call without effect, while DrawRect and FillSpans are built from FillRect calls that the
 * FillRecorder subclass captures. Further tests cover cel arithmetic, copying of cels and
 * animation, AnimInfo::Compute, Font base metrics, NativeDisplay mask decoding, and the ImageHost
 * defaults, registry and global instance.
 */
#include <gtest/gtest.h>

#include "RecordingImage.h"
#include "engine/graphics/AnimInfo.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageHost.h"
#include "engine/graphics/NativeDisplay.h"

using namespace Zesty;
using gfxtest::RecordingImage;
using gfxtest::TestFont;

namespace {

// Records only what the base class turns into FillRect calls.
class FillRecorder : public Image {
public:
    // Every rectangle the base class passes to FillRect, in call order; colour and mode are
    // dropped.
    std::vector<Rect> fills;
    void FillRect(const Rect& rect, const Color&, DrawMode) override { fills.push_back(rect); }
};

// Each call gets valid arguments on a 4 x 4 image; the test checks only that nothing draws:
// FillPolygon3D reports false, the source is not marked drawn and the size is untouched.
TEST(ImageBase, PlainImageAcceptsEveryCallAndChangesNothing) {
    Image image;
    Image source;
    image.mWidth = 4;
    image.mHeight = 4;
    const Rect r(0, 0, 2, 2);
    const Point points[3] = {{0, 0}, {3, 0}, {0, 3}};
    const Span spans[1] = {{0, 0, 2}};
    const uint8_t coverage[4] = {255, 255, 255, 255};
    const TriVertex triangles[1][3] = {};
    EXPECT_FALSE(image.FillPolygon3D(points, 3, &r, Color::White, 0, 0, 0, false));
    image.FillRect(r, Color::White, 0);
    image.DrawRect(r, Color::White, 0);
    image.ClearRect(r);
    image.DrawLine(0, 0, 3, 3, Color::White, 0);
    image.DrawLineAA(0, 0, 3, 3, Color::White, 0);
    image.FillSpans(spans, 1, Color::White, 0);
    image.FillSpansWithCoverage(spans, 1, Color::White, 0, coverage, 0, 0, 2, 2);
    image.Blit(&source, 0, 0, r, Color::White, 0);
    image.BlitF(&source, 0.5f, 0.5f, r, r, Color::White, 0);
    image.BlitRotated(&source, 0, 0, r, r, Color::White, 0, 1.0, 0, 0);
    image.BlitStretched(&source, r, r, r, Color::White, 0, false);
    image.BlitMatrix(&source, 0, 0, Matrix3(), r, Color::White, 0, r, false);
    image.BlitTriangles(&source, triangles, 1, r, Color::White, 0, 0, 0, false);
    image.BlitMirrored(&source, 0, 0, r, Color::White, 0);
    image.BlitStretchedMirrored(&source, r, r, r, Color::White, 0, false);
    EXPECT_FALSE(source.mDrawn);
    EXPECT_EQ(image.mWidth, 4);
}

// Rect(1, 2, 3, 4) yields a top row 4 wide at y 2, a bottom row at y 2 + 4 = 6, and side columns
// at x 1 and 4 over rows 3 to 5, so the outline covers w + 1 by h + 1 pixels.
TEST(ImageBase, DrawRectIsFourFills) {
    struct Case {
        Rect rect;
        std::vector<Rect> fills;
    } cases[] = {
        {Rect(1, 2, 3, 4), {Rect(1, 2, 4, 1), Rect(1, 6, 4, 1), Rect(1, 3, 1, 3), Rect(4, 3, 1, 3)}},
        // A 0 x 0 outline fills one pixel twice and two empty side strips.
        {Rect(0, 0, 0, 0), {Rect(0, 0, 1, 1), Rect(0, 0, 1, 1), Rect(0, 1, 1, -1), Rect(0, 1, 1, -1)}},
    };
    for (const Case& c : cases) {
        FillRecorder image;
        image.DrawRect(c.rect, Color::White, 0);
        EXPECT_EQ(image.fills, c.fills);
    }
}

// Span fields map to row, left edge and width: {5, 1, 3} fills Rect(1, 5, 3, 1).
TEST(ImageBase, FillSpansFillsOneRowPerSpan) {
    FillRecorder image;
    const Span spans[2] = {{5, 1, 3}, {6, 0, 7}};
    image.FillSpans(spans, 2, Color::White, 0);
    EXPECT_EQ(image.fills, (std::vector<Rect>{Rect(1, 5, 3, 1), Rect(0, 6, 7, 1)}));
}

TEST(ImageBase, CelSize) {
    Image image;
    image.mWidth = 100;
    image.mHeight = 30;
    image.mNumCols = 3;
    image.mNumRows = 4;
    // Integer division: 100 / 3 = 33 and 30 / 4 = 7.
    EXPECT_EQ(image.GetCelWidth(), 33);
    EXPECT_EQ(image.GetCelHeight(), 7);
    image.mNumCols = 0; // a bad manifest must not divide by zero
    EXPECT_EQ(image.GetCelWidth(), 0);
}

TEST(ImageBase, CopyTakesSizeCelsAndAnimationButNotPathOrDrawn) {
    Image source;
    source.mWidth = 8;
    source.mHeight = 6;
    source.mNumRows = 2;
    source.mNumCols = 4;
    source.mDrawn = true;
    source.mFilePath = "images/ball.png";
    source.mAnimInfo = std::make_unique<AnimInfo>();
    source.mAnimInfo->mFrameDelay = 40;

    Image copy(source);
    EXPECT_EQ(copy.mWidth, 8);
    EXPECT_EQ(copy.mHeight, 6);
    EXPECT_EQ(copy.mNumRows, 2);
    EXPECT_EQ(copy.mNumCols, 4);
    EXPECT_FALSE(copy.mDrawn);
    EXPECT_TRUE(copy.mFilePath.empty());
    ASSERT_NE(copy.mAnimInfo, nullptr);
    EXPECT_NE(copy.mAnimInfo.get(), source.mAnimInfo.get());
    EXPECT_EQ(copy.mAnimInfo->mFrameDelay, 40);
}

TEST(ImageBase, CopyCelsAndAnimation) {
    Image source;
    source.mNumRows = 3;
    source.mNumCols = 5;
    source.mAnimInfo = std::make_unique<AnimInfo>();
    source.mAnimInfo->mAnimType = AnimInfo::AnimType_Loop;

    Image target;
    target.CopyCelsAndAnimation(source);
    EXPECT_EQ(target.mNumRows, 3);
    EXPECT_EQ(target.mNumCols, 5);
    ASSERT_NE(target.mAnimInfo, nullptr);
    EXPECT_EQ(target.mAnimInfo->mAnimType, AnimInfo::AnimType_Loop);

    Image plain; // no animation: the target's is dropped
    target.CopyCelsAndAnimation(plain);
    EXPECT_EQ(target.mAnimInfo, nullptr);
    // The plain source's default of 1 row replaces 3.
    EXPECT_EQ(target.mNumRows, 1);

    // Copying from itself leaves the values as they are.
    target.CopyCelsAndAnimation(target);
    EXPECT_EQ(target.mNumRows, 1);
}

TEST(AnimInfo, Compute) {
    {
        AnimInfo a; // ping-pong over 4 cels
        a.mAnimType = AnimInfo::AnimType_PingPong;
        a.mFrameDelay = 10;
        // Ping-pong over 4 cels plays forward and then back without repeating the ends: 2 x 4 - 2
        // = 6 frames at 10 each = 60.
        a.Compute(4);
        EXPECT_EQ(a.mFrameMap, (std::vector<int>{0, 1, 2, 3, 2, 1}));
        EXPECT_EQ(a.mNumFrames, 6);
        EXPECT_EQ(a.mTotalAnimTime, 60);
    }
    {
        AnimInfo a; // ping-pong over 1 cel: no map
        a.mAnimType = AnimInfo::AnimType_PingPong;
        a.Compute(1);
        EXPECT_TRUE(a.mFrameMap.empty());
        EXPECT_EQ(a.mNumFrames, 1);
    }
    {
        AnimInfo a; // begin delay
        a.mFrameDelay = 100;
        // Begin delay 500 replaces the first frame's delay: 500 + 100 + 100 = 700.
        a.Compute(3, 500, 0);
        EXPECT_EQ(a.mPerFrameDelay, (std::vector<int>{500, 100, 100}));
        EXPECT_EQ(a.mTotalAnimTime, 700);
    }
    {
        AnimInfo a; // end delay, frame delay raised to 1
        a.mFrameDelay = 0;
        // The zero frame delay becomes 1, and end delay 50 replaces the last frame's delay: 1 + 1
        // + 50 = 52.
        a.Compute(3, 0, 50);
        EXPECT_EQ(a.mFrameDelay, 1);
        EXPECT_EQ(a.mPerFrameDelay, (std::vector<int>{1, 1, 50}));
        EXPECT_EQ(a.mTotalAnimTime, 52);
    }
    {
        AnimInfo a; // an explicit frame map sets the frame count; delays are cut to it
        a.mFrameDelay = 20;
        a.mFrameMap = {2, 0};
        a.mPerFrameDelay = {5, 0, 9};
        // The map's two entries set the count, the delay list is cut to two, and its 0 is replaced
        // by frame delay 20: 5 + 20 = 25.
        a.Compute(4);
        EXPECT_EQ(a.mNumFrames, 2);
        EXPECT_EQ(a.mPerFrameDelay, (std::vector<int>{5, 20}));
        EXPECT_EQ(a.mTotalAnimTime, 25);
    }
    {
        AnimInfo a; // no cels still leaves one frame
        a.Compute(0);
        EXPECT_EQ(a.mNumFrames, 1);
        EXPECT_EQ(a.mTotalAnimTime, 1);
    }
}

TEST(FontBase, Metrics) {
    // Arguments are character width 6, ascent 15 and height 20.
    TestFont font(6, 15, 20);
    font.mLineSpacingOffset = 2;
    font.mAscentPadding = 3;
    EXPECT_EQ(font.GetAscent(), 15);
    EXPECT_EQ(font.GetAscentPadding(), 3);
    EXPECT_EQ(font.GetHeight(), 20);
    // Descent is height minus ascent, 20 - 15 = 5, and line spacing is height plus offset, 20 + 2
    // = 22.
    EXPECT_EQ(font.GetDescent(), 5);
    EXPECT_EQ(font.GetLineSpacingOffset(), 2);
    EXPECT_EQ(font.GetLineSpacing(), 22);
}

TEST(FontBase, CharWidthsComeFromTheStringWidth) {
    TestFont font(7);
    EXPECT_EQ(font.GetCharWidth('x'), 7);
    EXPECT_EQ(font.GetKernedCharWidth('x', 'A'), 7);
    std::unique_ptr<Font> clone(font.Clone());
    EXPECT_EQ(clone->GetCharWidth('q'), 7);
}

TEST(NativeDisplay, StartsEmptyAndReadsMasks) {
    NativeDisplay display;
    EXPECT_EQ(display.mRGBBits, 0);
    EXPECT_EQ(display.mRedMask, 0u);

    // Shift is the position of the lowest set mask bit and bits is the mask's length: 0xF800 has 5
    // bits from bit 11, and 0x07E0 has 6 bits from bit 5.
    display.SetPixelFormat(16, 0xF800, 0x07E0, 0x001F);
    EXPECT_EQ(display.mRedShift, 11);
    EXPECT_EQ(display.mRedBits, 5);
    EXPECT_EQ(display.mGreenShift, 5);
    EXPECT_EQ(display.mGreenBits, 6);
    EXPECT_EQ(display.mBlueShift, 0);
    EXPECT_EQ(display.mBlueBits, 5);

    display.SetPixelFormat(32, 0x00FF0000, 0x0000FF00, 0x000000FF);
    EXPECT_EQ(display.mRGBBits, 32);
    EXPECT_EQ(display.mRedShift, 16);
    EXPECT_EQ(display.mRedBits, 8);
    EXPECT_EQ(display.mGreenShift, 8);
    EXPECT_EQ(display.mBlueBits, 8);
}

TEST(ImageHost, SoftwareHostDefaults) {
    ImageHost host;
    const NativeDisplay* display = host.GetNativeDisplay();
    EXPECT_EQ(display->mRGBBits, 32);
    EXPECT_EQ(display->mRedMask, 0x00FF0000u);
    EXPECT_EQ(display->mBlueShift, 0);
    EXPECT_FALSE(host.IsDisplay3D());
    EXPECT_FALSE(host.IsScreen3D(nullptr));
    // Index 254 reads 254 while 256 and 511 read 255: values past 255 saturate.
    const uint8_t* table = host.GetSaturationTable();
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[254], 254);
    EXPECT_EQ(table[255], 255);
    EXPECT_EQ(table[256], 255);
    EXPECT_EQ(table[511], 255);
}

TEST(ImageHost, RegistryAndGlobal) {
    ImageHost host;
    auto* fake = reinterpret_cast<MemoryImage*>(&host); // only the address is stored
    host.RegisterImage(fake);
    EXPECT_TRUE(host.IsImageRegistered(fake));
    EXPECT_EQ(host.GetImageCount(), 1u);
    host.UnregisterImage(fake);
    EXPECT_FALSE(host.IsImageRegistered(fake));

    // The built-in host is kept so the test can check that it returns once the installed one is
    // destroyed.
    ImageHost* builtIn = ImageHost::GetGlobal();
    ASSERT_NE(builtIn, nullptr);
    {
        ImageHost installed;
        ImageHost::SetGlobal(&installed);
        EXPECT_EQ(ImageHost::GetGlobal(), &installed);
    } // a destroyed host uninstalls itself
    EXPECT_EQ(ImageHost::GetGlobal(), builtIn);
}

} // namespace
