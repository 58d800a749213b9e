/*
 * Checks ImageFont, a font built from a descriptor script of named layers over a glyph picture.
 * Fonts come from the fixture font.txt or from inline descriptor text written into a
 * DescriptorDir, and PopupApp collects load errors as popups. Tests read widths and metrics and
 * render onto transparent MemoryImage canvases inspected with Row, or onto RecordingImage targets
 * whose call strings carry colour and draw mode. They also follow how tags and point size choose
 * active layers, how layers rescale, order and colour glyphs, how long strings are capped, how
 * clones share data, and how failed loads behave.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FontTestSupport.h"
#include "RecordingImage.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/ImageFont.h"
#include "engine/graphics/MemoryImage.h"

using Zesty::Color;
using Zesty::Graphics;
using Zesty::ImageFont;
using Zesty::MemoryImage;
using Zesty::Rect;

namespace {

class ImageFontTest : public ::testing::Test {
protected:
    std::unique_ptr<ImageFont> Fixture() { return std::make_unique<ImageFont>(&app, fonttest::FixtureDir() + "/font.txt"); }
    std::unique_ptr<ImageFont> FromText(const std::string& text)
    {
        // Writes the text to a descriptor file and loads it, so each test can state its font
        // inline.
        return std::make_unique<ImageFont>(&app, files.Write(text));
    }
    // A w x h image whose pixels all start as 0, which Row reads as transparent.
    static std::unique_ptr<MemoryImage> Canvas(int w, int h)
    {
        auto image = std::make_unique<MemoryImage>();
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, 0);
        image->SetPixels(pixels.data(), w, h, true);
        return image;
    }
    // One row of the canvas as characters: '.' transparent, 'W' white, 'R' red, '?' other.
    static std::string Row(MemoryImage* image, int y, int x0, int x1)
    {
        std::string out;
        const std::uint32_t* px = image->GetPixels();
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t p = px[y * image->mWidth + x];
            const int a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // An opaque-enough pixel with red above 240 and green and blue below 16 counts as 'R'.
            const bool reddish = a > 240 && r > 240 && g < 16 && b < 16;
            out += a == 0 ? '.' : p == 0xFFFFFFFF ? 'W' : reddish ? 'R' : '?';
        }
        return out;
    }
    fonttest::PopupApp app;
    fonttest::DescriptorDir files;
};

// A one-layer font of glyphs A, B, C from the fixture picture with the given extra commands.
std::string OneLayer(const std::string& extra)
{
    // Layer L maps A, B and C through rectangle list R in glyphs.png, each advancing 5 with ascent
    // 6; extra is appended so tests can add layers or override L.
    return "CreateHorzSpanRectList R (0 0 0 8) (4 4 4); CreateLayer L; LayerSetImage L 'glyphs.png';"
           "LayerSetImageMap L ('A' 'B' 'C') R; LayerSetCharWidths L ('A' 'B' 'C') (5 5 5); LayerSetAscent L 6;" +
           extra;
}

} // namespace

TEST_F(ImageFontTest, FixtureMetricsAndWidths)
{
    auto font = Fixture();
    ASSERT_TRUE(font->IsLoaded()) << (app.popups.empty() ? "" : app.popups[0]);
    EXPECT_TRUE(app.popups.empty());
    EXPECT_EQ(font->GetPointSize(), 16);
    EXPECT_EQ(font->GetDefaultPointSize(), 16);
    EXPECT_EQ(font->mActiveLayerList.size(), 1u);
    EXPECT_EQ(font->GetAscent(), 6);
    EXPECT_EQ(font->GetHeight(), 8);
    EXPECT_EQ(font->GetDescent(), 2);
    EXPECT_EQ(font->GetCharWidth('A'), 5);
    EXPECT_EQ(font->GetKernedCharWidth('B', 'A'), 4); // 5 - 2 kerning + 1 spacing
    EXPECT_EQ(font->GetKernedCharWidth('C', 'B'), 6);
    EXPECT_EQ(font->GetStringWidth("AB"), 9);
    // "ABC" is 5 + 4 + 6 = 15: each character after the first is measured against the one before
    // it.
    EXPECT_EQ(font->GetStringWidth("ABC"), 15);
    EXPECT_EQ(font->GetStringWidth("abc"), 15); // the character map sends a, b, c to A, B, C
    EXPECT_EQ(font->GetStringWidth("A A"), 5 + 4 + 6);
    EXPECT_EQ(font->GetStringWidth(""), 0);
    EXPECT_EQ(font->GetDefineText("title"), "\"Lexorb \"fonts\"\"");
    EXPECT_EQ(font->GetDefineText("glyphs"), "(A, B, C)");
    EXPECT_EQ(font->GetDefineText("nothing"), "");
}

TEST_F(ImageFontTest, RendersGlyphsAtTheBaseline)
{
    auto font = Fixture();
    auto canvas = Canvas(40, 30);
    Graphics g(canvas.get());
    g.SetColor(Color(0, 0, 0, 255));
    std::vector<Rect> areas;
    int width = -1;
    // Baseline 20 minus ascent 6 puts glyph tops at 14; B starts at 10 + 4 = 14 after its kerned
    // width and C at 14 + 6 = 20, and 'c' draws as C.
    font->RenderString(&g, 10, 20, "ABc", Color(255, 255, 255, 255), g.mClipRect, &areas, &width);
    EXPECT_EQ(width, 15);
    EXPECT_EQ(areas, (std::vector<Rect>{Rect(10, 14, 4, 8), Rect(14, 14, 4, 8), Rect(20, 14, 4, 8)}));
    EXPECT_EQ(Row(canvas.get(), 13, 8, 26), "..................");
    // From x 8, A and B fill x 10 to 15 and C fills 20 to 23; rows 13 and 22 lie just outside the
    // 8-high glyphs.
    EXPECT_EQ(Row(canvas.get(), 14, 8, 26), "..WWWWWW....WWWW..");
    EXPECT_EQ(Row(canvas.get(), 18, 8, 26), "..WWWWWW..........");
    EXPECT_EQ(Row(canvas.get(), 22, 8, 26), "..................");
    // The context's colour and tint flag come back as they were.
    EXPECT_EQ(g.GetColor().mRed, 0);
    EXPECT_FALSE(g.mColorizeImages);
}

TEST_F(ImageFontTest, TagsSwitchLayersAndOrderDecidesWhatIsOnTop)
{
    auto font = Fixture();
    EXPECT_TRUE(font->AddTag("outlined"));
    EXPECT_TRUE(font->HasTag("OUTLINED"));
    EXPECT_TRUE(font->HasTag("outlined"));
    EXPECT_FALSE(font->AddTag("Outlined")); // stored once, whatever the case
    EXPECT_EQ(font->mTagVector, (std::vector<std::string>{"OUTLINED"}));
    EXPECT_FALSE(font->mActiveListValid);
    // Measuring rebuilds the invalidated active list, now with the outline layer, while the width
    // stays 9.
    EXPECT_EQ(font->GetStringWidth("AB"), 9);
    EXPECT_EQ(font->mActiveLayerList.size(), 2u);

    auto canvas = Canvas(40, 30);
    Graphics g(canvas.get());
    font->DrawString(&g, 10, 20, "ABC", Color(255, 255, 255, 255), g.mClipRect);
    // The red outline layer (order 0) lies under the white main layer (order 1).
    EXPECT_EQ(Row(canvas.get(), 14, 10, 26), "WWWWWWRR..WWWW..");
    EXPECT_EQ(Row(canvas.get(), 19, 10, 26), "WWWWWWRR..RRRR..");

    // Removing an absent tag reports false; EnsureActiveLayers rebuilds the list without waiting
    // for a draw or a measurement.
    EXPECT_TRUE(font->RemoveTag("OUTLINED"));
    EXPECT_FALSE(font->RemoveTag("OUTLINED"));
    font->EnsureActiveLayers();
    EXPECT_EQ(font->mActiveLayerList.size(), 1u);
}

TEST_F(ImageFontTest, PointRangesAndTagRules)
{
    // Each copy of L gets one rule: -1 leaves a point bound open, and L itself is limited to 1000,
    // so it never appears at the sizes tried; names come back in upper case.
    auto font = FromText(OneLayer("CreateLayerFrom Always L; LayerPointRange Always -1 -1;"
                                  "CreateLayerFrom From10 L; LayerPointRange From10 10 -1;"
                                  "CreateLayerFrom Ten12 L; LayerPointRange Ten12 10 12;"
                                  "CreateLayerFrom Bold L; LayerRequireTags Bold ('bold');"
                                  "CreateLayerFrom Plain L; LayerExcludeTags Plain ('bold');"
                                  "LayerPointRange L 1000 1000"));
    ASSERT_TRUE(font->IsLoaded());
    // Maps each active layer back to its name by scanning the layer map, keeping the active list's
    // order.
    auto active = [&]() {
        font->EnsureActiveLayers();
        std::vector<std::string> names;
        for (const auto& a : font->mActiveLayerList)
            for (const auto& [name, layer] : font->mFontData->mFontLayerMap)
                if (layer == a.mBaseFontLayer)
                    names.push_back(name);
        return names;
    };
    font->SetPointSize(0);
    EXPECT_EQ(active(), (std::vector<std::string>{"ALWAYS", "PLAIN"}));
    font->SetPointSize(11);
    EXPECT_EQ(active(), (std::vector<std::string>{"ALWAYS", "FROM10", "TEN12", "PLAIN"}));
    font->SetPointSize(13);
    EXPECT_EQ(active(), (std::vector<std::string>{"ALWAYS", "FROM10", "PLAIN"}));
    font->AddTag("bold");
    // The 'bold' tag switches Bold on and Plain off; at 13, Ten12 (10 to 12) is already out.
    EXPECT_EQ(active(), (std::vector<std::string>{"ALWAYS", "FROM10", "BOLD"}));
}

TEST_F(ImageFontTest, RescalesLayersForOtherPointSizes)
{
    auto font = Fixture();
    font->SetPointSize(24);
    EXPECT_EQ(font->GetCharWidth('A'), 7);        // trunc(24 x 5 / 16)
    EXPECT_EQ(font->GetStringWidth("AB"), 7 + 6); // B: 7 + trunc(24 x (-2 + 1) / 16)
    // Ascent 6 x 1.5 = 9 and height 8 x 1.5 = 12; the 4 x 8 glyph rectangles become 6 x 12 in a
    // picture the active layer owns.
    EXPECT_EQ(font->GetAscent(), 9);
    EXPECT_EQ(font->GetHeight(), 12);
    const auto& active = font->mActiveLayerList.front();
    ASSERT_NE(active.mOwnedImage, nullptr);
    EXPECT_EQ(active.mScaledCharImageRects['A'], Rect(0, 0, 6, 12));
    EXPECT_EQ(active.mScaledCharImageRects['B'], Rect(6, 0, 6, 12));

    auto canvas = Canvas(40, 30);
    Graphics g(canvas.get());
    std::vector<Rect> areas;
    int width = 0;
    font->RenderString(&g, 2, 20, "AB", Color(255, 255, 255, 255), g.mClipRect, &areas, &width);
    EXPECT_EQ(width, 13);
    // A's area starts at 2; B's starts at 2 + 7 - 1 = 8, because the rescaled kerning and spacing
    // shift it before drawing.
    EXPECT_EQ(areas, (std::vector<Rect>{Rect(2, 11, 6, 12), Rect(8, 11, 6, 12)}));
    EXPECT_EQ(Row(canvas.get(), 11, 2, 10), "WWWWWWWW"); // A, then the solid half of B
    EXPECT_EQ(Row(canvas.get(), 11, 12, 16), "....");

    font->SetPointSize(16);
    // The scale multiplies the point size's factor: at 16 and 2.0, width 5 and height 8 double.
    font->SetScale(2.0);
    EXPECT_EQ(font->GetCharWidth('A'), 10);
    EXPECT_EQ(font->GetHeight(), 16);
}

TEST_F(ImageFontTest, HostilePointSizesDoNotAllocateHugeImages)
{
    auto font = Fixture();
    font->SetPointSize(2000000000);
    EXPECT_GT(font->GetCharWidth('A'), 0);
    auto canvas = Canvas(10, 10);
    Graphics g(canvas.get());
    font->DrawString(&g, 0, 5, "ABC", Color(255, 255, 255, 255), g.mClipRect); // nothing to see, no crash
    font->SetScale(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(font->mScale, 1.0);
}

TEST_F(ImageFontTest, LayerColoursAndDrawModes)
{
    // The multiply keeps red and alpha and clears green and blue, the add puts 0x40 on blue, and
    // draw mode 1 applies to the layer's blit only.
    auto font = FromText(OneLayer("LayerSetColorMult L (1 0 0 1); LayerSetColorAdd L 0x00000040; LayerSetDrawMode L 1"));
    ASSERT_TRUE(font->IsLoaded());
    gfxtest::RecordingImage target(40, 30);
    Graphics g(&target);
    g.SetDrawMode(Zesty::DRAWMODE_NORMAL);
    font->DrawString(&g, 0, 10, "A", Color(255, 255, 255, 128), g.mClipRect);
    ASSERT_EQ(target.calls.size(), 1u);
    // Red 255 x 255 / 255; blue 0 + 0x40; the packed add without alpha byte is opaque,
    // so alpha saturates.
    EXPECT_NE(target.calls[0].find("255/0/64/255"), std::string::npos) << target.calls[0];
    EXPECT_NE(target.calls[0].find(" m1"), std::string::npos) << target.calls[0];
    EXPECT_EQ(g.GetDrawMode(), Zesty::DRAWMODE_NORMAL);

    auto saturated = FromText(OneLayer("LayerSetColorAdd L (0.5 0.5 0.5 0)"));
    target.calls.clear();
    saturated->DrawString(&g, 0, 10, "A", Color(200, 10, 0, 255), g.mClipRect);
    ASSERT_EQ(target.calls.size(), 1u);
    // Adding 0.5 per channel lifts 200 past 255, where it saturates, and 10 to 137, so 0.5 adds
    // 127.
    EXPECT_NE(target.calls[0].find("255/137/127/255"), std::string::npos) << target.calls[0];
}

TEST_F(ImageFontTest, DrawOrderBuckets)
{
    auto font = FromText(OneLayer("CreateLayerFrom Back L; LayerSetBaseOrder L 1; LayerSetColorMult Back 0xFF00FF00;"
                                  "LayerSetCharOrders Back ('C') (-200); LayerSetCharOrders L ('C') (200)"));
    ASSERT_TRUE(font->IsLoaded());
    gfxtest::RecordingImage target(60, 30);
    Graphics g(&target);
    // Each character advances 5, so A, B and C draw at x 0, 5 and 10 in every layer.
    font->DrawString(&g, 0, 10, "ABC", Color(255, 255, 255, 255), g.mClipRect);
    // Bucket 0: Back's C (-200 clamps to 0); then Back's A and B (order 0), then L's A
    // and B (order 1); L's C (201) clamps into the last bucket.
    std::vector<std::string> colours;
    std::vector<int> xs;
    for (const std::string& call : target.calls) {
        colours.push_back(call.find("0/255/0/255") != std::string::npos ? "back" : "main");
        xs.push_back(std::stoi(call.substr(call.find(' ') + 1)));
    }
    EXPECT_EQ(colours, (std::vector<std::string>{"back", "back", "back", "main", "main", "main"}));
    EXPECT_EQ(xs, (std::vector<int>{10, 0, 5, 0, 5, 10}));
}

TEST_F(ImageFontTest, CommandPoolLimitsLongStrings)
{
    auto font = FromText(OneLayer("LayerSetSpacing L 1"));
    gfxtest::RecordingImage target(40000, 20);
    Graphics g(&target);
    std::vector<Rect> areas;
    int width = 0;
    font->RenderString(&g, 0, 10, std::string(5000, 'A'), Color(255, 255, 255, 255), g.mClipRect, &areas, &width);
    // Only 4096 draw calls and areas are made for 5000 characters; the rendered width covers those
    // 4096 at 5 + 1 each, while GetStringWidth counts all 5000 with spacing only between them.
    EXPECT_EQ(target.calls.size(), 4096u);
    EXPECT_EQ(areas.size(), 4096u);
    EXPECT_EQ(width, 4096 * 6);
    EXPECT_EQ(font->GetStringWidth(std::string(5000, 'A')), 4999 * 6 + 5);
}

TEST_F(ImageFontTest, KerningOnlyBetweenCharacters)
{
    auto font = FromText(OneLayer("LayerSetSpacing L 3; LayerSetKerningPairs L ('AB') (-1)"));
    EXPECT_EQ(font->GetCharWidth('B'), 5);
    EXPECT_EQ(font->GetStringWidth("AB"), 5 + 5 - 1 + 3);
    int width = 0;
    gfxtest::RecordingImage target(40, 30);
    Graphics g(&target);
    font->RenderString(&g, 0, 10, "B", Color(255, 255, 255, 255), g.mClipRect, nullptr, &width);
    // A single character gets no spacing; "BA" adds spacing 3 once and no kerning, since only the
    // pair AB is kerned.
    EXPECT_EQ(width, 5);
    font->RenderString(&g, 0, 10, "BA", Color(255, 255, 255, 255), g.mClipRect, nullptr, &width);
    EXPECT_EQ(width, 5 + 3 + 5);
}

TEST_F(ImageFontTest, CopiesShareTheDataAndKeepTheirOwnState)
{
    auto font = Fixture();
    font->SetPointSize(24);
    font->EnsureActiveLayers();
    std::unique_ptr<Zesty::Font> copy(font->Clone());
    auto* image = dynamic_cast<ImageFont*>(copy.get());
    ASSERT_NE(image, nullptr);
    // The clone points at the same font data and keeps point size 24, with its own active layer
    // whose scaled image is its own picture, separate from the original's.
    EXPECT_EQ(image->mFontData, font->mFontData);
    EXPECT_EQ(image->GetPointSize(), 24);
    ASSERT_EQ(image->mActiveLayerList.size(), 1u);
    EXPECT_NE(image->mActiveLayerList.front().mOwnedImage.get(), font->mActiveLayerList.front().mOwnedImage.get());
    EXPECT_EQ(image->mActiveLayerList.front().mScaledImage, image->mActiveLayerList.front().mOwnedImage.get());
    font.reset();
    EXPECT_EQ(image->GetStringWidth("AB"), 13); // the data lives on with the copy
    image->AddTag("outlined");
    EXPECT_EQ(image->mTagVector.size(), 1u);
}

TEST_F(ImageFontTest, FailedDescriptorMeasuresAndDrawsNothing)
{
    // A non-numeric argument makes the load fail and raise a popup; the failed font then measures
    // 0, and RenderString writes 0 into width over the 7 without drawing.
    auto font = FromText(OneLayer("LayerSetHeight L x"));
    EXPECT_FALSE(font->IsLoaded());
    EXPECT_FALSE(app.popups.empty());
    EXPECT_EQ(font->GetStringWidth("ABC"), 0);
    gfxtest::RecordingImage target(40, 30);
    Graphics g(&target);
    int width = 7;
    font->RenderString(&g, 0, 10, "ABC", Color(255, 255, 255, 255), g.mClipRect, nullptr, &width);
    EXPECT_EQ(width, 0);
    EXPECT_TRUE(target.calls.empty());

    ImageFont missing(&app, files.dir.file("absent.txt"));
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_EQ(missing.GetHeight(), 0);
}

TEST_F(ImageFontTest, WidthListFont)
{
    // The width sums show a space measuring 3 and a, b and c measuring 4 each, with B measured
    // like b; the ascent comes out as 6.
    testsupport::write_file(files.dir.file("widths.txt"), "3 6\na 4 b 4 c 4\n");
    auto picture = std::make_unique<MemoryImage>();
    {
        Zesty::SharedImageHandle h = app.AcquireSharedImage(files.dir.file("glyphs.png"), "");
        ASSERT_NE(h.GetImage(), nullptr);
        // The picture takes 12 x 8 pixels from the shared image while the handle is held in this
        // block.
        picture->SetPixels(h.GetImage()->GetPixels(), 12, 8, true);
    }
    ImageFont font(picture.get(), files.dir.file("widths.txt"));
    ASSERT_TRUE(font.IsLoaded());
    EXPECT_EQ(font.GetAscent(), 6);
    EXPECT_EQ(font.GetHeight(), 8);
    EXPECT_EQ(font.GetStringWidth("aB c"), 4 + 4 + 3 + 4);
    auto canvas = Canvas(30, 20);
    Graphics g(canvas.get());
    font.DrawString(&g, 1, 10, "CB", Color(255, 255, 255, 255), g.mClipRect);
    EXPECT_EQ(Row(canvas.get(), 4, 0, 12), ".WWWWWW.....");
    EXPECT_EQ(Row(canvas.get(), 9, 0, 12), ".....WW.....");
}
