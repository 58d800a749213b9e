// The drawing context on a software image: which pixels translation, clipping,
// scaling and mirroring reach. Sources are opaque, so every reached pixel is an exact
// copy and every other pixel stays transparent (0).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"

using namespace Zesty;

namespace {

constexpr uint32_t W = 0xFFFFFFFFu;
constexpr uint32_t Rd = 0xFFFF0000u;
constexpr uint32_t Gr = 0xFF00FF00u;
constexpr uint32_t Bl = 0xFF0000FFu;
constexpr uint32_t Yl = 0xFFFFFF00u;

// The image as rows of characters: '.' transparent, 'W' 'R' 'G' 'B' 'Y' for the opaque
// colours above, '?' for anything else.
std::vector<std::string> Picture(MemoryImage& image) {
    const uint32_t* pixels = image.GetPixels();
    std::vector<std::string> rows;
    for (int y = 0; y < image.mHeight; ++y) {
        std::string row;
        for (int x = 0; x < image.mWidth; ++x) {
            const uint32_t p = pixels[y * image.mWidth + x];
            row += p == 0 ? '.' : p == W ? 'W' : p == Rd ? 'R' : p == Gr ? 'G' : p == Bl ? 'B' : p == Yl ? 'Y' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

struct OnMemoryImage : ::testing::Test {
    MemoryImage dest;
    MemoryImage quad; // 2 x 2: R G / B Y
    OnMemoryImage() {
        dest.Create(8, 6);
        const uint32_t pixels[4] = {Rd, Gr, Bl, Yl};
        quad.SetPixels(pixels, 2, 2, true);
    }
};

TEST_F(OnMemoryImage, OpaqueWhiteFillStaysWhiteInsideTheClip) {
    Graphics g(&dest);
    g.SetColor(Color::White);
    g.Translate(1, 1);
    g.IntersectClip(0, 0, 4, 3);
    g.FillRect(-1, -1, 10, 10);
    EXPECT_EQ(Picture(dest), (std::vector<std::string>{"........", ".WWWW...", ".WWWW...", ".WWWW...",
                                                       "........", "........"}));
}

TEST_F(OnMemoryImage, OutlineCrossingTheClip) {
    Graphics g(&dest);
    g.SetColor(Color::White);
    g.IntersectClip(0, 0, 6, 6);
    g.DrawRect(2, 1, 5, 3); // columns 2..7, rows 1..4; the clip cuts columns 6 and 7
    EXPECT_EQ(Picture(dest), (std::vector<std::string>{"........", "..WWWW..", "..W.....", "..W.....",
                                                       "..WWWW..", "........"}));
}

TEST_F(OnMemoryImage, ImageClippedAndTranslated) {
    struct Case {
        float tx, ty;
        int x, y;
        std::vector<std::string> picture;
    } cases[] = {
        {0, 0, 0, 0, {"RG......", "BY......", "........", "........", "........", "........"}},
        {0.5f, 0.5f, 3, 2, {"........", "........", "...RG...", "...BY...", "........", "........"}},
        {1.5f, 0, 5, 4, {"........", "........", "........", "........", "......RG", "......BY"}},
        {0, 0, -1, -1, {"Y.......", "........", "........", "........", "........", "........"}},
        {0, 0, 7, 5, {"........", "........", "........", "........", "........", ".......R"}},
        {0, 0, 8, 0, {"........", "........", "........", "........", "........", "........"}},
    };
    for (const Case& c : cases) {
        dest.Create(8, 6);
        Graphics g(&dest);
        g.mTransX = c.tx;
        g.mTransY = c.ty;
        g.DrawImage(&quad, c.x, c.y);
        EXPECT_EQ(Picture(dest), c.picture) << c.x << "," << c.y << " t" << c.tx;
    }
}

TEST_F(OnMemoryImage, RegionAndColourWithoutTint) {
    Graphics g(&dest);
    g.SetColor(Color(255, 0, 0, 255)); // not used for images while tinting is off
    g.DrawImageRegion(&quad, 2, 1, Rect(1, 0, 1, 2));
    EXPECT_EQ(Picture(dest), (std::vector<std::string>{"........", "..G.....", "..Y.....", "........",
                                                       "........", "........"}));
}

TEST_F(OnMemoryImage, TintMultipliesByTheColour) {
    const uint32_t white[4] = {W, W, W, W};
    MemoryImage source;
    source.SetPixels(white, 2, 2, true);
    Graphics g(&dest);
    g.SetColor(Color(255, 0, 0, 255));
    g.SetTintImages(true);
    g.DrawImage(&source, 0, 0);
    const uint32_t* pixels = dest.GetPixels();
    for (int i : {0, 1, 8, 9}) {
        EXPECT_EQ(pixels[i] & 0x0000FFFFu, 0u) << i; // no green or blue left
        EXPECT_NE(pixels[i] & 0x00FF0000u, 0u) << i;
    }
    EXPECT_EQ(pixels[2], 0u);
}

TEST_F(OnMemoryImage, ScaleDoublesThroughTheFastStretch) {
    Graphics g(&dest);
    g.mScaleX = 2.0f;
    g.mScaleY = 2.0f;
    g.SetFastStretch(true);
    g.IntersectClip(0, 0, 8, 3);
    g.DrawImage(&quad, 1, 0); // destination (2, 0, 4, 4), clipped to three rows
    EXPECT_EQ(Picture(dest), (std::vector<std::string>{"..RRGG..", "..RRGG..", "..BBYY..", "........",
                                                       "........", "........"}));
}

TEST_F(OnMemoryImage, MirroredClippedOnTheLeftShowsTheSourcesLeftPart) {
    const uint32_t row[4] = {Rd, Gr, Bl, Yl};
    MemoryImage strip;
    strip.SetPixels(row, 4, 1, true);
    Graphics g(&dest);
    g.DrawImageMirrored(&strip, 2, 0, Rect(0, 0, 4, 1), true);
    g.DrawImageMirrored(&strip, -2, 1, Rect(0, 0, 4, 1), true);
    EXPECT_EQ(Picture(dest)[0], "..YBGR..");
    EXPECT_EQ(Picture(dest)[1], "GR......"); // as an unclipped mirrored draw would show it
}

} // namespace
