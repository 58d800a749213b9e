// The snowfall's and the decor's layout, pictures and words in the build's game folder,
// through the program's own start-up; writes first_look/decor.png into the build folder.
#include "DecorFixture.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "support/Canvas.h"
#include "game/app/Paths.h"
#include "game/decor/DecorAnimations.h"
#include "game/decor/SnowfallControl.h"
#include "platform/system/crt_random.h"
#include "support/GameHarness.h"
#include "support/PackedGameTest.h"
#include "support/WordDoubles.h"
#include "tinbox/gui/AnimationSpot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>

namespace {

using namespace decor_test;
using quarn::tinbox::AnimationSpot;
using quarn::tinbox::Skin;

// The length of one game tick, used for every update in these tests.
constexpr float step = 0.033f;

// The ten pieces in the game screen's order, with whether each plays backward.
struct ShippedPiece {
    // The resource name of the piece under root/decor_animations.
    const char* name;
    std::function<std::shared_ptr<AnimationSpot>()> make;
    // The direction the piece is started in, both here and on the game screen.
    bool backward;
};

const std::vector<ShippedPiece>& shipped_pieces()
{
    // Built once; the order fixes the indices used for the drawing order below, where 7, 8 and 9
    // are the shadows.
    static const std::vector<ShippedPiece> pieces = {{"center_gear", lx::create_center_gear, true},
        {"right_gear", lx::create_right_gear, false}, {"golden_wheel", lx::create_golden_wheel, true},
        {"jewel_wheel", lx::create_jewel_wheel, true}, {"top_two_stones", lx::create_top_two_stones, false},
        {"left_rope_wheel", lx::create_left_rope_wheel, true}, {"right_two_gears", lx::create_right_two_gears, false},
        {"left_rope_wheel_shadow", lx::create_left_rope_wheel_shadow, true},
        {"right_gear_shadow", lx::create_right_gear_shadow, false},
        {"right_two_gears_shadow", lx::create_right_two_gears_shadow, false}};
    return pieces;
}

class DecorData : public gametest::PackedGameTest {};

TEST_F(DecorData, SnowWordsAreDictionaryWordsAndTheSnowIsTuned)
{
    std::set<std::string> dictionary;
    std::ifstream in(quarn::lexorb::dictionary_file_path());
    // One word per line; more than 1000 entries shows that the real dictionary file was read.
    for (std::string line; std::getline(in, line);)
        dictionary.insert(line);
    ASSERT_GT(dictionary.size(), 1000u);

    DecorGame game;
    quarn::tinbox::Control screen;
    screen.set_size(Zesty::Point(800, 600));
    lx::SnowfallControl snow(&screen, &game);
    // A set's count is 0 or 1, so each snow word must appear in the dictionary.
    EXPECT_GE(snow.words().size(), 3u);
    for (const std::string& word : snow.words())
        EXPECT_EQ(dictionary.count(word), 1u) << "snow word " << word;

    const Skin& skin = *Skin::instance();
    EXPECT_GT(skin.float_attribute("root/snowfall", "flakes_delay"), 0.0f);
    EXPECT_GT(skin.int_attribute("root/snowfall", "flakes_at_once"), 0);
    EXPECT_GT(skin.int_attribute("root/snowfall", "max_flakes"), 0);
    EXPECT_GT(skin.float_attribute("root/snowfall", "time_to_stop"), 5.0f);
    EXPECT_TRUE(skin.bool_attribute("root/snowfall/snowflake", "loop"));

    // Submitting the first snow word starts the snowfall. Sixty ticks of 0.033 s, about 2 seconds,
    // must produce more than 10 flakes and no more than max_flakes.
    gametest::LettersWord word(*snow.words().begin());
    snow.on_word_submitted(&word);
    EXPECT_TRUE(snow.is_active());
    for (int i = 0; i < 60; ++i)
        snow.on_tick(step);
    EXPECT_GT(snow.flakes().size(), 10u);
    EXPECT_LE(static_cast<int>(snow.flakes().size()), skin.int_attribute("root/snowfall", "max_flakes"));
}

TEST_F(DecorData, EveryPieceLoopsInsideTheScreen)
{
    for (const ShippedPiece& shipped : shipped_pieces()) {
        const auto piece = shipped.make();
        ASSERT_NE(piece->image(), nullptr) << shipped.name;
        EXPECT_TRUE(piece->loops()) << shipped.name;
        EXPECT_GT(piece->play_time(), 0.0f) << shipped.name;
        // More than one column, so the piece really has frames to turn through.
        EXPECT_GT(piece->image()->mNumCols, 1) << shipped.name;
        const Zesty::Point at = piece->position();
        const Zesty::Point size = piece->frame_size();
        EXPECT_GE(at.mX, 0) << shipped.name;
        EXPECT_GE(at.mY, 0) << shipped.name;
        // The whole frame must lie inside the 800 x 600 screen, not just its corner.
        EXPECT_LE(at.mX + size.mX, 800) << shipped.name;
        EXPECT_LE(at.mY + size.mY, 600) << shipped.name;
    }
}

TEST_F(DecorData, BothDripsRunTheirCycleAndFallAPixelAStep)
{
    const Skin& skin = *Skin::instance();
    for (const std::string path : {"root/drops/left", "root/drops/right"}) {
        const int min_delay = skin.int_attribute(path, "min_time_delay");
        const int max_delay = skin.int_attribute(path, "max_time_delay");
        EXPECT_GT(min_delay, 0) << path;
        EXPECT_LE(min_delay, max_delay) << path;
        // At least 16 px/s, because 16 x 0.033 + 0.5 = 1.028 is the lowest speed that still moves
        // one pixel in a single step.
        EXPECT_GE(skin.int_attribute(path + "/falling", "fall_speed"), 16) << path;
        EXPECT_FALSE(skin.bool_attribute(path + "/anim", "loop")) << path;

        lx::Drops drops(path);
        std::vector<int> states{drops.state()};
        float t = 0.0f;
        // Runs until four states have been recorded or max_delay plus 10 seconds has passed. The
        // expected record is one full cycle.
        while (t < static_cast<float>(max_delay) + 10.0f && states.size() < 4) {
            drops.update(step);
            t += step;
            if (drops.state() != states.back())
                states.push_back(drops.state());
        }
        EXPECT_EQ(states, (std::vector<int>{lx::Drops::waiting, lx::Drops::forming, lx::Drops::falling,
                              lx::Drops::waiting}))
            << path;
    }
}

// The pieces mid-turn, both drips (one swelling, one falling) and a snowfall on the plum of
// the game's background.
TEST_F(DecorData, FirstLookOfTheDecorDripsAndSnow)
{
    constexpr int width = 800;
    constexpr int height = 600;
    Zesty::MemoryImage frame;
    testsupport::fill_canvas(frame, width, height, 0xFF3D2E5C);
    const std::uint32_t* pixels = frame.GetPixels();
    Zesty::Graphics graphics(&frame);

    std::vector<std::shared_ptr<AnimationSpot>> pieces;
    for (const ShippedPiece& shipped : shipped_pieces()) {
        pieces.push_back(shipped.make());
        lx::start_decor_piece(*pieces.back(), shipped.backward);
        // 0.25 s into their turns, so the picture shows the pieces mid-turn instead of on their
        // first frame.
        pieces.back()->update(0.25f);
    }
    // Shadows first, as the screen draws them under their pieces.
    for (std::size_t k : {7u, 8u, 9u, 0u, 1u, 2u, 3u, 4u, 5u, 6u})
        pieces[k]->draw(&graphics);

    // The seed fixes both drips' delays, so the loops below end on the same frame on every run.
    platform::crt_srand(5);
    lx::Drops left("root/drops/left");
    lx::Drops right("root/drops/right");
    // The left drip ends 8 steps into its fall; the right one ends 20 steps into forming.
    while (left.state() != lx::Drops::falling)
        left.update(step);
    for (int i = 0; i < 8; ++i)
        left.update(step);
    while (right.state() != lx::Drops::forming)
        right.update(step);
    for (int i = 0; i < 20; ++i)
        right.update(step);
    left.draw(&graphics);
    right.draw(&graphics);

    DecorGame game;
    quarn::tinbox::Control screen;
    screen.set_size(Zesty::Point(width, height));
    lx::SnowfallControl snow(&screen, &game);
    snow.start(10.0f);
    for (int i = 0; i < 150; ++i)
        snow.on_tick(step);
    snow.draw(&graphics);

    // Snow-white pixels of the flakes.
    int white = 0;
    // Counts near-white pixels: red and green at least 0xF0 and blue at least 0xE0. The plum
    // ground, 0x3D2E5C, is far below these thresholds.
    for (int i = 0; i < width * height; ++i)
        if ((pixels[i] >> 16 & 0xFF) >= 0xF0 && (pixels[i] >> 8 & 0xFF) >= 0xF0 && (pixels[i] & 0xFF) >= 0xE0)
            ++white;
    EXPECT_GT(white, 50);
    EXPECT_EQ(left.state(), lx::Drops::falling);
    EXPECT_EQ(right.state(), lx::Drops::forming);

    std::string error;
    // On failure the save's error text is printed with the assertion.
    ASSERT_TRUE(gametest::save_pixels_png(first_look + "/decor.png", pixels, width, height, &error)) << error;
}

} // namespace
