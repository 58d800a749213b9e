// The cell pictures, letters and animations of the build's game folder, through the
// program's own start-up; writes first_look/cell_states.png into the build folder.
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/app/App.h"
#include "game/cells/CellImageCache.h"
#include "game/cells/SimpleCellSkin.h"
#include "game/cells/LetterImageCache.h"
#include "platform/display/display.h"
#include "support/PackedGameTest.h"
#include "tinbox/gui/AnimationSpot.h"
#include "tinbox/gui/Skin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using quarn::lexorb::CellImageCache;
using quarn::lexorb::SimpleCellSkin;
using quarn::tinbox::Skin;

constexpr int cell = 68;

struct Argb {
    int a, r, g, b;
};

Argb at(Zesty::Image* image, int x, int y)
{
    const std::uint32_t p = static_cast<Zesty::MemoryImage*>(image)->GetPixels()[y * image->mWidth + x];
    return {static_cast<int>(p >> 24), static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF),
        static_cast<int>(p & 0xFF)};
}

// The program started from the build's packed game folder with the program's seams.
class CellPicturesData : public gametest::PackedGameTest {
protected:
    void SetUp() override
    {
        PackedGameTest::SetUp();
        CellImageCache::instance().clear();
    }
    void TearDown() override
    {
        CellImageCache::instance().clear();
        PackedGameTest::TearDown();
    }

    Zesty::Image* compose(char letter, std::uint32_t state, int group)
    {
        return CellImageCache::instance().get(letter, state, group, Zesty::Point(cell, cell), skin());
    }
    SimpleCellSkin& skin()
    {
        if (!skin_)
            skin_ = std::make_unique<SimpleCellSkin>();
        return *skin_;
    }

    std::unique_ptr<SimpleCellSkin> skin_;
};

TEST_F(CellPicturesData, EveryPieceOfTheSkinIsAuthoredAtTheGlyphSize)
{
    SimpleCellSkin& pieces = skin();
    for (Zesty::Image* image : {pieces.normal(), pieces.active(), pieces.valid(), pieces.invalid(),
             pieces.selected(), pieces.star(), pieces.price_mark(0), pieces.price_mark(1), pieces.price_mark(2)}) {
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->mWidth, quarn::lexorb::LetterImageCache::size);
        EXPECT_EQ(image->mHeight, quarn::lexorb::LetterImageCache::size);
    }
    EXPECT_EQ(pieces.price_mark(-1), nullptr);
    EXPECT_EQ(pieces.price_mark(3), nullptr);
    // The application's letters, made by the program's seams.
    ASSERT_NE(harness->app().letter_images(), nullptr);
    Zesty::Image* a = pieces.glyph('a');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(harness->app().letter_images()->get('a'), a);
}

TEST_F(CellPicturesData, AnimationsAndPositionsOfTheBoardExist)
{
    Skin& s = *Skin::instance();
    for (const char* path : {"root/cell_fall_anim", "root/hint"}) {
        quarn::tinbox::AnimationSpot spot;
        EXPECT_NO_THROW(quarn::tinbox::apply_animation_skin(spot, path, s)) << path;
        EXPECT_GT(spot.play_time(), 0.0f) << path;
        EXPECT_GT(spot.frame_size().mX, 0) << path;
        EXPECT_NE(s.offset(path), Zesty::Point(0, 0)) << path;
    }
    EXPECT_TRUE(s.bool_attribute("root/hint", "loop"));
    EXPECT_FALSE(s.bool_attribute("root/cell_fall_anim", "loop"));
    EXPECT_FALSE(s.path("root/sounds/cell_fall").empty());

    // Eight cells of the word row fit the game area below the board's last line (y 443).
    const Zesty::Point word = s.position("root/game/word");
    const Zesty::Point arrive = s.position("root/game/cell_arrive");
    const int half_row = 8 * cell / 2;
    EXPECT_GE(word.mX - half_row, 0);
    EXPECT_LE(word.mX + half_row, 800);
    EXPECT_GT(arrive.mY, 443);
    EXPECT_LE(arrive.mY + cell, 600);
    EXPECT_GE(arrive.mX, 0);
    EXPECT_LE(arrive.mX + cell, 800);
}

// The bounding box of a letter's white fill.
struct Box {
    int left = cell, top = cell, right = -1, bottom = -1;
};

Box white_box(Zesty::Image* image)
{
    Box box;
    for (int y = 0; y < cell; ++y) {
        for (int x = 0; x < cell; ++x) {
            const Argb p = at(image, x, y);
            if (p.a > 200 && p.r > 220 && p.g > 220 && p.b > 220) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

TEST_F(CellPicturesData, LettersAreWhiteOnABrownOutlineAndCentredOnTheTile)
{
    quarn::lexorb::LetterImageCache& letters = *harness->app().letter_images();
    std::string alphabet = "*";
    for (char c = 'a'; c <= 'z'; ++c)
        alphabet += c;
    for (char c : alphabet) {
        const Box box = white_box(letters.get(c));
        ASSERT_GE(box.right, box.left) << c << " has no white fill";
        // The tile's face is centred on 33.5; capitals stand on one baseline, so only the
        // descending J and Q sit lower.
        const double cx = (box.left + box.right) / 2.0;
        const double cy = (box.top + box.bottom) / 2.0;
        EXPECT_NEAR(cx, 33.5, 1.5) << c;
        EXPECT_NEAR(cy, 33.5, c == 'j' || c == 'q' ? 4.0 : 2.0) << c;
    }
    // The stem of the L: white inside, the letter-brown outline just left of it.
    Zesty::Image* l = letters.get('l');
    const Box box = white_box(l);
    const Argb outline = at(l, box.left - 2, (box.top + box.bottom) / 2);
    EXPECT_EQ(outline.a, 255);
    EXPECT_LT(outline.r, 90);
    EXPECT_LT(outline.b, 60);
}

TEST_F(CellPicturesData, TilesShowTheirStateColoursAndTheirShadowStaysTranslucent)
{
    // A point of the face left of the letters and the marks, near the bottom.
    const int x = 12;
    const int y = 58;
    const Argb normal = at(compose('w', 1, 0), x, y);
    EXPECT_GT(normal.r, 230);
    EXPECT_GT(normal.g, 200);
    EXPECT_GT(normal.b, 140);
    const Argb selected = at(compose('w', 16 | 1, 0), x, y);
    EXPECT_GT(selected.r, 240);
    EXPECT_LT(selected.b, 150);
    EXPECT_GT(normal.b - selected.b, 40);
    const Argb valid = at(compose('w', 4, 0), x, y);
    EXPECT_GT(valid.g, valid.r + 60);
    EXPECT_GT(valid.b, valid.r + 60);
    const Argb invalid = at(compose('w', 8, 0), x, y);
    EXPECT_GT(invalid.r, invalid.g + 80);
    // The hover frame turns the wood outline orange.
    const Argb wood = at(compose('w', 1, 0), 3, 34);
    const Argb hovered = at(compose('w', 1 | 2, 0), 3, 34);
    EXPECT_LT(wood.r, 160);
    EXPECT_GT(hovered.r, 230);
    EXPECT_GT(hovered.g, 130);
    // The drop shadow right of the tile stays see-through after composing.
    const Argb shadow = at(compose('w', 1, 0), 66, 40);
    EXPECT_GT(shadow.a, 30);
    EXPECT_LT(shadow.a, 130);
    // One pip for the common letters, three for the rare ones.
    EXPECT_EQ(at(compose('w', 1, 0), 39, 11).r, at(compose('w', 1, 1), 39, 11).r);
    EXPECT_NE(at(compose('w', 1, 0), 39, 11).r, at(compose('w', 1, 2), 39, 11).r);
}

// Every state and price group, then every letter, on the plum of the game's background.
TEST_F(CellPicturesData, FirstLookSheetOfEveryStateAndLetter)
{
    const std::vector<std::uint32_t> states = {1, 1 | 2, 16 | 1, 16 | 1 | 2, 4, 8, 1 | 32, 4 | 32, 16 | 1 | 32, 0};
    const char group_letters[3] = {'e', 'h', 'q'};
    const int pitch = cell + 1;
    const int margin = 16;
    const int columns = 14;
    const int width = 2 * margin + columns * pitch;
    const int height = 2 * margin + 5 * pitch + 8;
    Zesty::MemoryImage sheet;
    sheet.Create(width, height);
    std::uint32_t* pixels = sheet.GetPixels();
    for (int i = 0; i < width * height; ++i)
        pixels[i] = 0xFF3D2E5C;
    sheet.OnPixelsChanged();
    Zesty::Graphics graphics(&sheet);
    for (int group = 0; group < 3; ++group) {
        for (std::size_t s = 0; s < states.size(); ++s)
            graphics.DrawImage(compose(group_letters[group], states[s], group), margin + static_cast<int>(s) * pitch,
                margin + group * pitch);
    }
    std::string alphabet = "abcdefghijklmnopqrstuvwxyz*";
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        const int column = static_cast<int>(i % columns);
        const int row = 3 + static_cast<int>(i / columns);
        graphics.DrawImage(compose(alphabet[i], 1, 1), margin + column * pitch, margin + row * pitch + 8);
    }

    // Chosen pixels: the plum between cells, the cream face of the first cell, the gold of
    // the selected one.
    EXPECT_EQ(pixels[4 * width + 4], 0xFF3D2E5Cu);
    const auto sheet_at = [&](int x, int y) { return pixels[y * width + x]; };
    const std::uint32_t face = sheet_at(margin + 12, margin + 58);
    EXPECT_GT(static_cast<int>(face >> 16 & 0xFF), 230);
    const std::uint32_t gold = sheet_at(margin + 2 * pitch + 12, margin + 58);
    EXPECT_LT(static_cast<int>(gold & 0xFF), 150);

    std::string error;
    ASSERT_TRUE(gametest::save_pixels_png(first_look + "/cell_states.png", pixels, width, height, &error)) << error;
}

} // namespace
