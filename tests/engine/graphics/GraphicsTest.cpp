/*
 * Checks the Graphics drawing context against a RecordingImage that logs every call it receives as
 * one string, so each test compares the exact list of calls, rectangles, colours and modes that
 * reach the image. The tests cover defaults, the saved-state stack and clones, clipping, the alpha
 * test on fills, the tint rule for images, and the paths chosen for scaled, mirrored, rotated,
 * matrix and Transform draws. Most tests build a fresh Graphics on the shared 100 x 80
 * destination, set fields directly or through setters, draw, and compare dest.calls. Text goes to
 * a TestFont that logs its own calls, and the global ImageHost decides the 3D flag when a context
 * is built.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "RecordingImage.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/ImageHost.h"

using namespace Zesty;
using gfxtest::RecordingImage;
using gfxtest::TestFont;
using Calls = std::vector<std::string>;

namespace {

// A 100 x 80 recording destination and an 8 x 6 source.
struct GraphicsFixture : ::testing::Test {
    // At 100 x 80 the default clip is (0,0,100,80), which appears in most expected strings; the 8
    // x 6 source makes (0,0,8,6) the whole-image source rectangle.
    RecordingImage dest{100, 80};
    RecordingImage src{8, 6};
};

using GraphicsContext = GraphicsFixture;

// A new context clips to the whole destination, draws in opaque black with no translation, unit
// scale, no font and every image option off except coloured strings.
TEST_F(GraphicsContext, ConstructionDefaults) {
    Graphics g(&dest);
    EXPECT_EQ(g.mDestImage, &dest);
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 100, 80));
    EXPECT_EQ(g.mColor, Color(0, 0, 0, 255));
    EXPECT_EQ(g.mTransX, 0.0f);
    EXPECT_EQ(g.mScaleX, 1.0f);
    EXPECT_EQ(g.mScaleY, 1.0f);
    EXPECT_EQ(g.mFont, nullptr);
    EXPECT_EQ(g.mDrawMode, 0);
    EXPECT_FALSE(g.mColorizeImages);
    EXPECT_FALSE(g.mFastStretch);
    EXPECT_TRUE(g.mWriteColoredString);
    EXPECT_FALSE(g.mLinearBlend);
    EXPECT_FALSE(g.mIs3D);
}

// A default-built context still has a non-null destination, but its clip is empty, so every draw
// is cut to nothing; src.mDrawn staying false shows that none of these calls read the source.
TEST_F(GraphicsContext, WithoutDestinationNothingIsDrawn) {
    Graphics g;
    ASSERT_NE(g.mDestImage, nullptr);
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 0, 0));
    g.SetColor(Color::White);
    g.FillRect(0, 0, 10, 10);
    g.DrawRect(0, 0, 10, 10);
    g.DrawLine(0, 0, 10, 10);
    g.DrawImage(&src, 0, 0);
    g.DrawImageStretched(&src, 0, 0, 20, 20);
    EXPECT_FALSE(src.mDrawn);
}

// The host decides whether a destination is the Direct3D screen.
TEST_F(GraphicsContext, Is3DComesFromTheHost) {
    // Reports 3D only for the one image stored in screen, so the same host tells the two contexts
    // apart.
    struct Host3D : ImageHost {
        const Image* screen = nullptr;
        bool IsScreen3D(const Image* image) const override { return image == screen; }
    } host;
    host.screen = &dest;
    // The host must be installed before the contexts are built, and it is removed before the
    // checks, so mIs3D must have been captured at construction and later tests do not see this
    // local host.
    ImageHost::SetGlobal(&host);
    Graphics onScreen(&dest);
    Graphics offScreen(&src);
    ImageHost::SetGlobal(nullptr);
    EXPECT_TRUE(onScreen.mIs3D);
    EXPECT_FALSE(offScreen.mIs3D);
}

// The first push saves the defaults and the second saves the state after Translate(5,6) and the 10
// x 10 clip, which lands at (5,6) because the clip is translated; the extra Translate(1,1) makes
// the current x translation 6.
TEST_F(GraphicsContext, PushPopAndClone) {
    TestFont font;
    Graphics g(&dest);
    g.PushState();
    g.SetColor(Color(1, 2, 3, 4));
    g.SetFont(&font);
    g.SetDrawMode(1);
    g.SetTintImages(true);
    g.SetFastStretch(true);
    g.SetLinearFilter(true);
    g.Translate(5, 6);
    g.IntersectClip(0, 0, 10, 10);
    g.PushState();
    g.Translate(1, 1);

    // The clone copies the current state only, so popping it changes nothing.
    std::unique_ptr<Graphics> clone(g.Clone());
    EXPECT_EQ(clone->mTransX, 6.0f);
    EXPECT_EQ(clone->mClipRect, Rect(5, 6, 10, 10));
    EXPECT_EQ(clone->mColor, Color(1, 2, 3, 4));
    EXPECT_EQ(clone->mFont, &font);
    EXPECT_TRUE(clone->mColorizeImages && clone->mFastStretch && clone->mLinearBlend);
    clone->PopState(); // a clone has no saved states
    EXPECT_EQ(clone->mTransX, 6.0f);

    // The copy constructor behaves the same way: the copy's pop keeps tx 6, so the saved stack is
    // not carried over.
    Graphics copy(g);
    copy.PopState();
    EXPECT_EQ(copy.mTransX, 6.0f);

    // The first pop returns to tx 5 but keeps the translated clip, because the clip was set before
    // the second push.
    g.PopState();
    EXPECT_EQ(g.mTransX, 5.0f);
    EXPECT_EQ(g.mClipRect, Rect(5, 6, 10, 10));
    g.PopState();
    EXPECT_EQ(g.mTransX, 0.0f);
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 100, 80));
    EXPECT_EQ(g.mColor, Color(0, 0, 0, 255));
    EXPECT_EQ(g.mFont, nullptr);
    EXPECT_FALSE(g.mColorizeImages);
    g.PopState(); // empty stack: unchanged
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 100, 80));

    // Unbalanced pushes are freed with the context.
    Graphics leaky(&dest);
    leaky.PushState();
    leaky.PushState();
}

// The destination image is part of the saved state, so a pop undoes a changed mDestImage.
TEST_F(GraphicsContext, PopRestoresTheDestination) {
    Graphics g(&dest);
    g.PushState();
    g.mDestImage = &src;
    g.PopState();
    EXPECT_EQ(g.mDestImage, &dest);
}

// (-5,-5,200,30) moves by the translation to (5,5,200,30) and is cut to the destination as
// (5,5,95,30); (0,0,500,500) becomes (10,10,500,500), and intersecting gives x 10..100 and y
// 10..35, that is (10,10,90,25).
TEST_F(GraphicsContext, IntersectClipOnlyShrinks) {
    Graphics g(&dest);
    g.Translate(10, 10);
    g.IntersectClip(-5, -5, 200, 30);
    EXPECT_EQ(g.mClipRect, Rect(5, 5, 95, 30));
    g.IntersectClip(0, 0, 500, 500);
    EXPECT_EQ(g.mClipRect, Rect(10, 10, 90, 25));
}

using GraphicsFill = GraphicsFixture;

TEST_F(GraphicsFill, FillRectTranslatesClipsAndTestsAlpha) {
    struct Case {
        float tx, ty;
        Rect clip;
        Color color;
        int mode;
        Rect rect;
        Calls expected;
    } cases[] = {
        {0, 0, Rect(0, 0, 100, 80), Color(10, 20, 30, 255), 0, Rect(1, 2, 3, 4),
         {"FillRect (1,2,3,4) 10/20/30/255 m0"}},
        {0, 0, Rect(0, 0, 100, 80), Color(10, 20, 30, 0), 0, Rect(1, 2, 3, 4), {}}, // alpha 0: nothing
        {0.5f, 0.5f, Rect(0, 0, 100, 80), Color::White, 1, Rect(1, 2, 3, 4), {"FillRect (1,2,3,4) 255/255/255/255 m1"}},
        {1.5f, 1.5f, Rect(0, 0, 100, 80), Color::White, 0, Rect(1, 2, 3, 4), {"FillRect (2,3,3,4) 255/255/255/255 m0"}},
        {-0.5f, -0.5f, Rect(0, 0, 100, 80), Color::White, 0, Rect(10, 10, 3, 4),
         {"FillRect (9,9,3,4) 255/255/255/255 m0"}},
        {-0.5f, -0.5f, Rect(0, 0, 100, 80), Color::White, 0, Rect(0, 0, 3, 4),
         {"FillRect (0,0,3,4) 255/255/255/255 m0"}}, // truncation toward zero
        {0, 0, Rect(2, 2, 4, 4), Color::White, 0, Rect(0, 0, 10, 10), {"FillRect (2,2,4,4) 255/255/255/255 m0"}},
        // Outside the clip the image still gets the empty rectangle.
        {0, 0, Rect(2, 2, 4, 4), Color::White, 0, Rect(50, 50, 10, 10), {"FillRect (0,0,0,0) 255/255/255/255 m0"}},
    };
    for (const Case& c : cases) {
        dest.calls.clear();
        Graphics g(&dest);
        // Writing the fields directly gives fractional translations and arbitrary clips without
        // going through Translate and IntersectClip.
        g.mTransX = c.tx;
        g.mTransY = c.ty;
        g.mClipRect = c.clip;
        g.SetColor(c.color);
        g.SetDrawMode(c.mode);
        g.FillRect(c.rect);
        EXPECT_EQ(dest.calls, c.expected) << gfxtest::R(c.rect) << " t" << c.tx;
    }
}

// Translate(2,3) moves the corner from (1,1) to (3,4), and the size is passed unchanged; an alpha
// of 0 skips the outline just as it skips fills.
TEST_F(GraphicsFill, DrawRectInsideTheClipIsOneCall) {
    Graphics g(&dest);
    g.SetColor(Color::White);
    g.Translate(2, 3);
    g.DrawRect(1, 1, 5, 4);
    EXPECT_EQ(dest.calls, Calls{"DrawRect (3,4,5,4) 255/255/255/255 m0"});

    dest.calls.clear();
    g.SetColor(Color(1, 1, 1, 0));
    g.DrawRect(1, 1, 5, 4);
    EXPECT_TRUE(dest.calls.empty());
}

// Clipped to x 0..9, the top and bottom strips (y 5 and y 8) keep 5 of their 8 columns, the left
// column covers the inner rows 6..7, and the right column at x 12 lies outside, so it is sent as
// the empty rectangle. The order is top, bottom, left, right.
TEST_F(GraphicsFill, DrawRectCrossingTheClipIsFourClippedStrips) {
    Graphics g(&dest);
    g.SetColor(Color::White);
    g.IntersectClip(0, 0, 10, 10);
    // The outline (5,5)..(12,8) is 8 x 4 pixels and crosses the right clip edge.
    g.DrawRect(5, 5, 7, 3);
    EXPECT_EQ(dest.calls, (Calls{"FillRect (5,5,5,1) 255/255/255/255 m0", "FillRect (5,8,5,1) 255/255/255/255 m0",
                                 "FillRect (5,6,1,2) 255/255/255/255 m0", "FillRect (0,0,0,0) 255/255/255/255 m0"}));
    // An outline that fits the clip exactly is one call (its right column is x + w).
    dest.calls.clear();
    // With w = h = 9 the right column is x 9 and the bottom row is y 9, the last ones inside the
    // 10 x 10 clip.
    g.DrawRect(0, 0, 9, 9);
    EXPECT_EQ(dest.calls, Calls{"DrawRect (0,0,9,9) 255/255/255/255 m0"});
}

using GraphicsLine = GraphicsFixture;

// ClipLine cuts the doubles in place and returns false for a rejected line. The clip's right and
// bottom edges are exclusive, so x 30 is outside. In the diagonal case the slope is 0.5: at x 10,
// y is 15, and the bottom row y 19 is reached at x 18.
TEST_F(GraphicsLine, ClipLine) {
    struct Case {
        double x1, y1, x2, y2;
        bool kept;
        double ex1, ey1, ex2, ey2;
    } cases[] = {
        // clip (10,10,20,10): x 10..29, y 10..19
        {12, 12, 20, 15, true, 12, 12, 20, 15},       // inside, unchanged
        {20, 15, 12, 12, true, 12, 12, 20, 15},       // swapped so x1 <= x2
        {0, 15, 40, 15, true, 10, 15, 29, 15},        // horizontal through both sides
        {0, 5, 40, 5, false, 0, 0, 0, 0},             // horizontal above the clip
        {0, 0, 5, 30, false, 0, 0, 0, 0},             // wholly left
        {30, 12, 40, 12, false, 0, 0, 0, 0},          // starts at the right edge (R is outside)
        {10, 12, 10, 18, true, 10, 12, 10, 18},       // on the left edge survives
        {15, 0, 15, 40, true, 15, 10, 15, 19},        // vertical through top and bottom
        {0, 10, 20, 20, true, 10, 15, 18, 19},        // diagonal: left then bottom
    };
    for (const Case& c : cases) {
        Graphics g(&dest);
        g.IntersectClip(10, 10, 20, 10);
        double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        ASSERT_EQ(g.ClipLine(x1, y1, x2, y2), c.kept) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        // A rejected line's coordinates are not checked.
        if (!c.kept)
            continue;
        EXPECT_DOUBLE_EQ(x1, c.ex1);
        EXPECT_DOUBLE_EQ(y1, c.ey1);
        EXPECT_DOUBLE_EQ(x2, c.ex2);
        EXPECT_DOUBLE_EQ(y2, c.ey2);
    }
}

// Line end points receive the float translation without rounding (1 + 0.5, 2 + 1), and there is no
// alpha test; a line wholly above and to the left of the clip sends nothing.
TEST_F(GraphicsLine, DrawLineTranslatesAndIgnoresAlpha) {
    Graphics g(&dest);
    g.mTransX = 0.5f;
    g.mTransY = 1.0f;
    g.SetColor(Color(9, 8, 7, 0)); // alpha 0 still reaches the image
    g.DrawLine(1, 2, 3, 4);
    EXPECT_EQ(dest.calls, Calls{"DrawLine 1.5,3 3.5,5 9/8/7/0 m0"});
    dest.calls.clear();
    g.DrawLine(-10, -10, -5, -20);
    EXPECT_TRUE(dest.calls.empty());
}

using GraphicsText = GraphicsFixture;

// With no font, DrawString does nothing. With a font, the font receives the caller's coordinates
// together with the context's colour, clip and translation, so the font applies t3,4 itself.
TEST_F(GraphicsText, DrawStringGoesToTheFontUntranslated) {
    TestFont font;
    Graphics g(&dest);
    g.DrawString("nothing without a font", 1, 2);
    g.SetFont(&font);
    g.Translate(3, 4);
    g.SetColor(Color(1, 2, 3, 255));
    g.DrawString("abc", 10, 20);
    EXPECT_EQ(font.drawn, Calls{"'abc' 10,20 1/2/3/255 clip(0,0,100,80) t3,4"});
}

using GraphicsImages = GraphicsFixture;

// A source cut by the clip loses its outer pixels: at (96,77) only 100 - 96 = 4 columns and 80 -
// 77 = 3 rows remain. Unlike FillRect, an image wholly outside sends no call at all.
TEST_F(GraphicsImages, DrawImageClipsToAPlainBlit) {
    struct Case {
        int x, y;
        Calls expected;
    } cases[] = {
        {3, 4, {"Blit 3,4 (0,0,8,6) 255/255/255/255 m0"}},
        {-2, -1, {"Blit 0,0 (2,1,6,5) 255/255/255/255 m0"}},   // cut on the left and top
        {96, 77, {"Blit 96,77 (0,0,4,3) 255/255/255/255 m0"}}, // cut on the right and bottom
        {100, 0, {}},                                           // wholly outside
        {-8, 0, {}},
    };
    for (const Case& c : cases) {
        dest.calls.clear();
        Graphics g(&dest);
        g.DrawImage(&src, c.x, c.y);
        EXPECT_EQ(dest.calls, c.expected) << c.x << "," << c.y;
    }
    Graphics g(&dest);
    g.DrawImage(nullptr, 0, 0); // a missing image draws nothing
}

// With tinting off the blit always gets opaque white, whatever the colour; with tinting on it gets
// the colour itself. The draw mode is passed either way.
TEST_F(GraphicsImages, TintRuleChoosesTheImageColour) {
    Graphics g(&dest);
    g.SetColor(Color(255, 0, 0, 128));
    g.SetDrawMode(1);
    g.DrawImage(&src, 0, 0);
    g.SetTintImages(true);
    g.DrawImage(&src, 0, 0);
    EXPECT_EQ(dest.calls, (Calls{"Blit 0,0 (0,0,8,6) 255/255/255/255 m1", "Blit 0,0 (0,0,8,6) 255/0/0/128 m1"}));
    // Image operations do not test the colour's alpha.
    dest.calls.clear();
    g.SetColor(Color(255, 0, 0, 0));
    g.DrawImage(&src, 0, 0);
    EXPECT_EQ(dest.calls.size(), 1u);
}

// A source rectangle that reaches past the 8 x 6 image in any direction is rejected before
// clipping. Any scale other than 1 takes the stretched path, with a size of ceil(w * sx) by ceil(h
// * sy): 3 * 1.5 = 4.5 gives 5, 3 * 0.5 = 1.5 gives 2, and 3 * 1.01 = 3.03 gives 4.
TEST_F(GraphicsImages, DrawImageRegion) {
    struct Case {
        float scaleX, scaleY, originX, originY;
        int x, y;
        Rect srcRect;
        Calls expected;
    } cases[] = {
        {1, 1, 0, 0, 5, 5, Rect(2, 1, 4, 3), {"Blit 5,5 (2,1,4,3) 255/255/255/255 m0"}},
        {1, 1, 0, 0, -1, 5, Rect(2, 1, 4, 3), {"Blit 0,5 (3,1,3,3) 255/255/255/255 m0"}},
        {1, 1, 0, 0, 5, 5, Rect(5, 0, 4, 3), {}}, // reaches past the right edge
        {1, 1, 0, 0, 5, 5, Rect(0, 4, 4, 3), {}}, // past the bottom
        {1, 1, 0, 0, 5, 5, Rect(-1, 0, 4, 3), {}}, // starts outside the image
        {1, 1, 0, 0, 120, 5, Rect(0, 0, 4, 3), {}}, // wholly outside the clip
        // Scaled: x = floor((5 - 0) * 2) + 0, width ceil(4 * 2).
        {2, 2, 0, 0, 5, 5, Rect(0, 0, 4, 3),
         {"BlitStretched (10,10,8,6) (0,0,4,3) clip(0,0,100,80) 255/255/255/255 m0 smooth"}},
        // About an origin: x = floor((5 - 4) * 1.5) + 4 = 5, y = floor((5 - 10) * 0.5) + 10 = 7.
        {1.5f, 0.5f, 4, 10, 5, 5, Rect(0, 0, 3, 3),
         {"BlitStretched (5,7,5,2) (0,0,3,3) clip(0,0,100,80) 255/255/255/255 m0 smooth"}},
        // A scale of exactly 1 in x and slightly above in y takes the scaled path.
        {1, 1.01f, 0, 0, 0, 0, Rect(0, 0, 4, 3),
         {"BlitStretched (0,0,4,4) (0,0,4,3) clip(0,0,100,80) 255/255/255/255 m0 smooth"}},
    };
    for (const Case& c : cases) {
        dest.calls.clear();
        Graphics g(&dest);
        g.mScaleX = c.scaleX;
        g.mScaleY = c.scaleY;
        g.mScaleOrigX = c.originX;
        g.mScaleOrigY = c.originY;
        g.DrawImageRegion(&src, c.x, c.y, c.srcRect);
        EXPECT_EQ(dest.calls, c.expected) << gfxtest::R(c.srcRect) << " scale " << c.scaleX << "," << c.scaleY;
    }
}

// The whole image at scale 0.5 maps (4,4) to (2,2) and 8 x 6 to 4 x 3; fast stretch shows as
// "fast" where the other stretched calls show "smooth".
TEST_F(GraphicsImages, ScaledWholeImageGoesThroughTheRegion) {
    Graphics g(&dest);
    g.mScaleX = 0.5f;
    g.mScaleY = 0.5f;
    g.SetFastStretch(true);
    g.DrawImage(&src, 4, 4);
    EXPECT_EQ(dest.calls, Calls{"BlitStretched (2,2,4,3) (0,0,8,6) clip(0,0,100,80) 255/255/255/255 m0 fast"});
}

// Without mirroring a region is a plain Blit; with mirroring the clip is taken from the side
// opposite the cut, so the visible columns match an unclipped mirrored draw.
TEST_F(GraphicsImages, DrawImageMirrored) {
    struct Case {
        int x;
        bool mirror;
        Calls expected;
    } cases[] = {
        {5, false, {"Blit 5,0 (1,0,6,4) 255/255/255/255 m0"}},
        {5, true, {"BlitMirrored 5,0 (1,0,6,4) 255/255/255/255 m0"}},
        // Clipped on the left by 2: the visible part shows the source's left columns,
        // so the source keeps its left part (1..4) as an unclipped mirror would show it.
        {-2, true, {"BlitMirrored 0,0 (1,0,4,4) 255/255/255/255 m0"}},
        // Clipped on the right by 2: the source loses its left columns.
        {96, true, {"BlitMirrored 96,0 (3,0,4,4) 255/255/255/255 m0"}},
        {100, true, {}},
    };
    for (const Case& c : cases) {
        dest.calls.clear();
        Graphics g(&dest);
        g.DrawImageMirrored(&src, c.x, 0, Rect(1, 0, 6, 4), c.mirror);
        EXPECT_EQ(dest.calls, c.expected) << c.x << (c.mirror ? " mirrored" : "");
    }
    Graphics g(&dest);
    dest.calls.clear();
    // Rect(4,0,6,4) ends at column 10 of an 8-wide image, so it is rejected.
    g.DrawImageMirrored(&src, 0, 0, Rect(4, 0, 6, 4), true); // past the image
    EXPECT_TRUE(dest.calls.empty());
}

// The x translation is 1 + 0.75 = 1.75, so 3 becomes 4 after truncation and 4 + 2 becomes 6.
// Stretched blits receive the translated clip (1,2,50,50) instead of a rectangle already cut by
// it, and mirror false falls back to the plain stretched call.
TEST_F(GraphicsImages, StretchedForms) {
    Graphics g(&dest);
    g.Translate(1, 2);
    g.mTransX += 0.75f;
    g.IntersectClip(0, 0, 50, 50);
    g.DrawImageStretched(&src, 3, 4, 16, 12);
    g.DrawImageStretchedRegion(&src, Rect(3, 4, 16, 12), Rect(1, 1, 2, 2));
    g.DrawImageStretchedMirrored(&src, Rect(3, 4, 16, 12), Rect(1, 1, 2, 2), false);
    g.DrawImageStretchedMirrored(&src, Rect(3, 4, 16, 12), Rect(1, 1, 2, 2), true);
    EXPECT_EQ(dest.calls,
              (Calls{"BlitStretched (4,6,16,12) (0,0,8,6) clip(1,2,50,50) 255/255/255/255 m0 smooth",
                     "BlitStretched (4,6,16,12) (1,1,2,2) clip(1,2,50,50) 255/255/255/255 m0 smooth",
                     "BlitStretched (4,6,16,12) (1,1,2,2) clip(1,2,50,50) 255/255/255/255 m0 smooth",
                     "BlitStretchedMirrored (4,6,16,12) (1,1,2,2) clip(1,2,50,50) 255/255/255/255 m0 smooth"}));
}

// Float forms keep the fractions (1.5 + 0.25 = 1.75, 2.5 + 2 = 4.5), and so do the rotated forms,
// even the integer DrawImageRotated. Without an explicit centre the rotation centre is half the
// source size: c4,3 for the 8 x 6 image and c2,1 for the 4 x 2 region. The linear filter shows as
// "linear" on the matrix call.
TEST_F(GraphicsImages, FloatRotatedAndMatrixForms) {
    Graphics g(&dest);
    g.mTransX = 0.25f;
    g.mTransY = 2.0f;
    g.SetLinearFilter(true);
    g.DrawImageF(&src, 1.5f, 2.5f);
    g.DrawImageRegionF(&src, 1.5f, 2.5f, Rect(1, 2, 3, 4));
    g.DrawImageRotatedAboutF(&src, 10, 20, 0.5, 3, 2);
    const Rect region(2, 2, 4, 2);
    g.DrawImageRotatedAboutF(&src, 10, 20, 0.5, 3, 2, &region);
    g.DrawImageRotatedF(&src, 10, 20, 1.0);
    g.DrawImageRotatedF(&src, 10, 20, 1.0, &region);
    g.DrawImageRotated(&src, 10, 20, 1.0, 7, 1, &region);
    Matrix3 m;
    m.Scale(2, 2);
    g.DrawImageMatrix(&src, m, region, 4, 5);
    EXPECT_EQ(dest.calls,
              (Calls{"BlitF 1.75,4.5 (0,0,8,6) clip(0,0,100,80) 255/255/255/255 m0",
                     "BlitF 1.75,4.5 (1,2,3,4) clip(0,0,100,80) 255/255/255/255 m0",
                     "BlitRotated 10.25,22 (0,0,8,6) clip(0,0,100,80) 255/255/255/255 m0 a0.5 c3,2",
                     "BlitRotated 10.25,22 (2,2,4,2) clip(0,0,100,80) 255/255/255/255 m0 a0.5 c3,2",
                     "BlitRotated 10.25,22 (0,0,8,6) clip(0,0,100,80) 255/255/255/255 m0 a1 c4,3",
                     "BlitRotated 10.25,22 (2,2,4,2) clip(0,0,100,80) 255/255/255/255 m0 a1 c2,1",
                     "BlitRotated 10.25,22 (2,2,4,2) clip(0,0,100,80) 255/255/255/255 m0 a1 c7,1",
                     "BlitMatrix 4.25,7 (2,2,4,2) clip(0,0,100,80) 255/255/255/255 m0 linear"}));
    EXPECT_EQ(dest.lastMatrix, m);
}

using GraphicsTransform = GraphicsFixture;

// The shape of the Transform picks the call: translation alone is Blit or BlitF, rotation is
// BlitRotated, a -1 x scale is BlitMirrored, scaling is BlitStretched or BlitStretchedMirrored,
// and Translate then Scale goes to BlitMatrix. For rotation the sub-pixel flag only changes
// whether the position keeps its .5.
TEST_F(GraphicsTransform, EachFormTakesItsPath) {
    struct Case {
        const char* name;
        void (*build)(Transform&);
        bool subPixel;
        Calls expected;
    } cases[] = {
        // Neither rotated nor scaled: the source centre goes to (x, y) = (20, 30);
        // px = 20 - 4 + 0.5 + 1 (tx1), py = 30 - 3 + 0.5 + 2.
        {"plain", [](Transform& t) { t.Translate(1, 2); }, false, {"Blit 17,29 (0,0,8,6) 255/255/255/255 m0"}},
        {"plain sub-pixel", [](Transform& t) { t.Translate(1, 2); }, true,
         {"BlitF 17.5,29.5 (0,0,8,6) clip(0,0,100,80) 255/255/255/255 m0"}},
        // Rotated: centre (4 - 1, 3 - 0) = (3, 3); position 20 + 5 - 3 + 0.5, 30 - 3 + 0.5.
        {"rotated", [](Transform& t) { t.Translate(1, 0); t.Rotate(0.5f); t.Translate(5, 0); }, true,
         {"BlitRotated 22.5,27.5 (0,0,8,6) clip(0,0,100,80) 255/255/255/255 m0 a0.5 c3,3"}},
        {"rotated whole pixels", [](Transform& t) { t.Translate(1, 0); t.Rotate(0.5f); t.Translate(5, 0); }, false,
         {"BlitRotated 22,27 (0,0,8,6) clip(0,0,100,80) 255/255/255/255 m0 a0.5 c3,3"}},
        // Mirror: at (trunc(20 - 4 + 0.5), trunc(30 - 3 + 0.5)).
        {"mirror", [](Transform& t) { t.Scale(-1, 1); }, false, {"BlitMirrored 16,27 (0,0,8,6) 255/255/255/255 m0"}},
        // Scaled: w' = 4 * 2, h' = 3 * 3; destination (20 - 8, 30 + 1 - 9, 16, 18).
        {"scaled", [](Transform& t) { t.Scale(2, 3); t.Translate(0, 1); }, false,
         {"BlitStretched (12,22,16,18) (0,0,8,6) clip(0,0,100,80) 255/255/255/255 m0 smooth"}},
        // Mirrored and stretched: w' = -4, h' = 6; destination (24, 24, -8, 12), mirror set.
        {"mirror stretched", [](Transform& t) { t.Scale(-1, 2); }, false,
         {"BlitStretchedMirrored (24,24,-8,12) (0,0,8,6) clip(0,0,100,80) 255/255/255/255 m0 smooth"}},
        // Matrix form: the matrix path at (x, y).
        {"matrix", [](Transform& t) { t.Translate(5, 0); t.Scale(2, 2); }, false,
         {"BlitMatrix 20,30 (0,0,8,6) clip(0,0,100,80) 255/255/255/255 m0 point"}},
    };
    // Each case builds a new Transform and context, so nothing carries over from the previous
    // case.
    for (const Case& c : cases) {
        dest.calls.clear();
        Transform t;
        c.build(t);
        Graphics g(&dest);
        g.DrawImageTransformF(&src, t, Rect(0, 0, 8, 6), 20, 30, c.subPixel);
        EXPECT_EQ(dest.calls, c.expected) << c.name;
    }
}

// The matrix path hands the image the Transform's own matrix and leaves the Transform unchanged.
TEST_F(GraphicsTransform, MatrixPathPassesTheTransformMatrix) {
    Transform t;
    t.Translate(5, 0);
    t.Scale(2, 2);
    const Transform before = t;
    Graphics g(&dest);
    g.DrawImageTransformRegion(&src, t, Rect(1, 1, 2, 2), 3, 4);
    Matrix3 expected;
    expected.Translate(5, 0);
    expected.Scale(2, 2);
    EXPECT_EQ(dest.lastMatrix, expected);
    EXPECT_EQ(dest.calls, Calls{"BlitMatrix 3,4 (1,1,2,2) clip(0,0,100,80) 255/255/255/255 m0 point"});
    EXPECT_EQ(t.mMatrix, before.mMatrix);
}

// On the 3D screen a sub-pixel draw goes to the matrix path even for a pure translation, while
// DrawImageTransform, which has sub-pixel off, still makes the plain Blit at 17,29 that the
// "plain" case above gives.
TEST_F(GraphicsTransform, SubPixelOnThe3DScreenUsesTheMatrix) {
    Transform t;
    t.Translate(1, 2);
    Graphics g(&dest);
    g.mIs3D = true;
    g.DrawImageTransformF(&src, t, Rect(0, 0, 8, 6), 20, 30, true);
    g.DrawImageTransform(&src, t, 20, 30); // sub-pixel off: the plain path
    EXPECT_EQ(dest.calls, (Calls{"BlitMatrix 20,30 (0,0,8,6) clip(0,0,100,80) 255/255/255/255 m0 point",
                                 "Blit 17,29 (0,0,8,6) 255/255/255/255 m0"}));
    Matrix3 expected;
    expected.Translate(1, 2);
    EXPECT_EQ(dest.lastMatrix, expected);
}

using GraphicsNineSlice = GraphicsFixture;

// The 10 x 10 box at (10,20) is filled by 2 x 2 blits stepping by 2, giving 5 x 5 = 25 calls from
// (10,20) to (18,28).
TEST_F(GraphicsNineSlice, TwoByTwoSourceRepeatsTheMiddle) {
    RecordingImage tile(2, 2);
    Graphics g(&dest);
    g.DrawNineSliceBoxWhole(Rect(10, 20, 10, 10), &tile);
    // Corners of size 0 draw nothing; 5 x 2 edge tiles are empty (cw, ch = 0); the
    // centre repeats the 2 x 2 middle 5 times each way.
    std::vector<std::string> blits;
    for (const std::string& call : dest.calls)
        blits.push_back(call);
    ASSERT_EQ(blits.size(), 25u);
    EXPECT_EQ(blits.front(), "Blit 10,20 (0,0,2,2) 255/255/255/255 m0");
    EXPECT_EQ(blits.back(), "Blit 18,28 (0,0,2,2) 255/255/255/255 m0");
}

// After the one-pixel translation the corners sit at x 1 and 1 + 10 - 3 = 8, and at y 0 and 8 - 3
// = 5. Tiles between them are cut by narrowed clips, so the second column of edge tiles at x 7
// keeps only 1 of its 3 columns.
TEST_F(GraphicsNineSlice, PartialTilesAreCutByTheNarrowedClips) {
    RecordingImage skin(9, 9); // corners 3 x 3, middles 3 x 3
    Graphics g(&dest);
    g.Translate(1, 0);
    g.DrawNineSliceBox(Rect(0, 0, 9, 9), Rect(0, 0, 10, 8), &skin);
    // Tiles: columns (10 - 6 + 2) / 3 = 2, rows (8 - 6 + 2) / 3 = 1.
    EXPECT_EQ(dest.calls,
              (Calls{"Blit 1,0 (0,0,3,3) 255/255/255/255 m0", "Blit 8,0 (6,0,3,3) 255/255/255/255 m0",
                     "Blit 1,5 (0,6,3,3) 255/255/255/255 m0", "Blit 8,5 (6,6,3,3) 255/255/255/255 m0",
                     // top and bottom edges, clipped to x 4..7
                     "Blit 4,0 (3,0,3,3) 255/255/255/255 m0", "Blit 4,5 (3,6,3,3) 255/255/255/255 m0",
                     "Blit 7,0 (3,0,1,3) 255/255/255/255 m0", "Blit 7,5 (3,6,1,3) 255/255/255/255 m0",
                     // left and right edges, clipped to y 3..4
                     "Blit 1,3 (0,3,3,2) 255/255/255/255 m0", "Blit 8,3 (6,3,3,2) 255/255/255/255 m0",
                     // centre, clipped to (4,3,4,2)
                     "Blit 4,3 (3,3,3,2) 255/255/255/255 m0", "Blit 7,3 (3,3,1,2) 255/255/255/255 m0"}));
    dest.calls.clear();
    // A skin rectangle of zero width draws nothing at all, not even the corners.
    g.DrawNineSliceBox(Rect(0, 0, 0, 9), Rect(0, 0, 10, 8), &skin);
    EXPECT_TRUE(dest.calls.empty());
}

} // namespace
