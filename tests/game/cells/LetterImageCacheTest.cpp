/*
 * Checks that LetterImageCache draws each letter once, in white and centred on a 68 by 68
 * transparent picture, using the font it is given or, failing that, the skin's font. PenFont
 * reports fixed metrics, records each string it draws and writes a single pixel of the draw colour
 * at the pen point. The tests can then read where the letter was placed and in what colour.
 */
#include "game/cells/LetterImageCache.h"

#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "tinbox/gui/Skin.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>
#include <ostream>

namespace {

using quarn::lexorb::LetterImageCache;

// A font that records its calls and marks the pen point with the colour it is given.
class PenFont : public Zesty::Font {
public:
    PenFont(int width, int height, int ascent) : width_(width)
    {
        mHeight = height;
        mAscent = ascent;
    }
    int GetAscent() override { return mAscent; }
    int GetHeight() override { return mHeight; }
    int GetStringWidth(const std::string& text) override { return width_ * static_cast<int>(text.size()); }
    // Writes only the pixel at the given pen point, in the colour passed, so a white pixel there
    // shows the cache drew at that point in white. The destination must be a MemoryImage.
    void DrawString(Zesty::Graphics* graphics, int x, int y, const std::string& text, const Zesty::Color& color,
        const Zesty::Rect&) override
    {
        drawn.push_back(text);
        auto* image = static_cast<Zesty::MemoryImage*>(graphics->mDestImage);
        image->GetPixels()[y * image->mWidth + x] = color.ToInt();
    }
    Zesty::Font* Clone() override { return new PenFont(*this); }

    std::vector<std::string> drawn;

private:
    int width_;
};

std::uint32_t letter_pixel(Zesty::Image* image, int x, int y)
{
    return static_cast<Zesty::MemoryImage*>(image)->GetPixels()[y * image->mWidth + x];
}

struct Placement {
    int width, height, ascent; // of the font
    int x, y;                  // expected pen point
};

void PrintTo(const Placement& c, std::ostream* os) { *os << "width " << c.width << ", height " << c.height << ", ascent " << c.ascent; }

class LetterPlacement : public ::testing::TestWithParam<Placement> {};

TEST_P(LetterPlacement, CentresTheLetterInWhite)
{
    // For width 21, height 47 and ascent 37: x is 47 / 2, which rounds down to 23, and y is 21 / 2
    // = 10 plus 37, giving 47.
    const Placement& p = GetParam();
    PenFont font(p.width, p.height, p.ascent);
    LetterImageCache letters(&font);
    Zesty::Image* image = letters.get('m');
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->mWidth, 68);
    EXPECT_EQ(image->mHeight, 68);
    EXPECT_EQ(letter_pixel(image, p.x, p.y), 0xFFFFFFFFu);
    EXPECT_EQ(font.drawn, std::vector<std::string>{"m"});
    // The corner stays 0, so the rest of the picture is left transparent.
    EXPECT_EQ(letter_pixel(image, 0, 0), 0u);
}

// x = (68 - width) / 2, baseline y = (68 - height) / 2 + ascent, integer divisions.
INSTANTIATE_TEST_SUITE_P(Fonts, LetterPlacement,
    ::testing::Values(Placement{20, 30, 24, 24, 43}, Placement{21, 47, 37, 23, 47}, Placement{68, 68, 50, 0, 50}),
    [](const ::testing::TestParamInfo<Placement>& info) {
        return "Width" + std::to_string(info.param.width) + "Height" + std::to_string(info.param.height);
    });

TEST(LetterImageCache, DrawsEachLetterOnce)
{
    PenFont font(20, 30, 24);
    LetterImageCache letters(&font);
    Zesty::Image* a = letters.get('a');
    // The second request draws nothing; font.drawn below lists 'a' only once.
    EXPECT_EQ(letters.get('a'), a);
    Zesty::Image* star = letters.get('*');
    EXPECT_NE(star, a);
    EXPECT_EQ(font.drawn, (std::vector<std::string>{"a", "*"}));
    EXPECT_EQ(letters.image_count(), 2u);
}

TEST(LetterImageCache, ASkinWithoutTheFontGivesTheSkinsError)
{
    // A skin with no resources replaces whatever skin an earlier test left behind.
    quarn::tinbox::create_skin(nullptr);
    // Built without a font, so get looks the font up in the skin. The skin's lookup error passes
    // out of get unchanged, and nothing is cached.
    LetterImageCache letters;
    try {
        letters.get('a');
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Font resource not found: root/symbols/font");
    }
    EXPECT_EQ(letters.image_count(), 0u);
}

} // namespace
