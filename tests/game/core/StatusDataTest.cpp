// The clock and the bottle from the build's game folder, through the program's own
// start-up; writes first_look/clock_bottle.png into the build folder.
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/core/Bottle.h"
#include "game/core/LevelTime.h"
#include "game/core/Lives.h"
#include "platform/display/display.h"
#include "platform/system/crt_random.h"
#include "support/GameHarness.h"
#include "support/PackedGameTest.h"
#include "tinbox/PositionsPath.h"
#include "tinbox/gui/AnimationSpot.h"
#include "tinbox/gui/Skin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

using quarn::lexorb::Bottle;
using quarn::lexorb::SimpleLevelTime;
using quarn::lexorb::SimpleLives;
using quarn::tinbox::Skin;

using testsupport::plum;

using StatusData = gametest::PackedGameTest;

// Checks against the game's real skin that every picture, sound and position the clock and the
// bottle use resolves, and that their sizes fit the screen layout.
TEST_F(StatusData, EveryPictureSoundAndPlaceOfTheClockAndTheBottleResolves)
{
    Skin& s = *Skin::instance();
    // In each of the three digit sets, every glyph must share the height of n0, and the ten digits
    // must also share its width.
    for (const char* set : {"normal", "normal_slow", "freezed"}) {
        const std::string base = std::string("root/level_time/") + set;
        const int height = s.image(base + "/n0")->mHeight;
        for (const char* glyph : {"/n0", "/n1", "/n2", "/n3", "/n4", "/n5", "/n6", "/n7", "/n8", "/n9", "/separator"}) {
            Zesty::Image* image = s.image(base + glyph);
            EXPECT_EQ(image->mHeight, height) << base << glyph;
            // Digits share one width, so the clock does not jitter.
            if (std::string(glyph) != "/separator") {
                EXPECT_EQ(image->mWidth, s.image(base + "/n0")->mWidth) << base << glyph;
            }
        }
    }
    // The frozen digits are required to be shorter than the normal ones.
    EXPECT_LT(s.image("root/level_time/freezed/n0")->mHeight, s.image("root/level_time/normal/n0")->mHeight);
    for (const char* id : {"root/level_time/freeze", "root/level_time/frost", "root/bottle/water",
             "root/bottle/water_2", "root/bottle/water_3", "root/bottle/bleb", "root/bottle/bleb_2",
             "root/bottle/bleb_3", "root/bottle/mark_2", "root/bottle/mark_3", "root/bottle/mark_gag",
             "root/bottle/bleb_path"})
        EXPECT_NO_THROW(s.image(id)) << id;

    // The clock sits in the bottom strip, centred about 360.
    const Zesty::Point clock = s.position("root/game/time");
    // The width of "m:ss" is three digits plus one separator. Its centre, x plus half that width,
    // must lie within 4 pixels of 360.
    const int clock_width = 3 * s.image("root/level_time/normal/n0")->mWidth +
                            s.image("root/level_time/normal/separator")->mWidth;
    EXPECT_NEAR(clock.mX + clock_width / 2, 360, 4);
    // The whole clock, from its y to its y plus the digit height, must lie between 540 and 600.
    EXPECT_GE(clock.mY, 540);
    EXPECT_LE(clock.mY + s.image("root/level_time/normal/n0")->mHeight, 600);
    // Both attributes must be present on the frozen panel and the frozen digits.
    EXPECT_TRUE(s.has_attribute("root/game/time/freeze", "additive"));
    EXPECT_TRUE(s.has_attribute("root/game/time/freezed_nums", "approach"));
    // The panel, at the clock's position plus its offset, may not begin above y 530.
    EXPECT_GE(clock.mY + s.offset("root/game/time/freeze").mY, 530);

    // The bottle fills the left column below the progress bar.
    Zesty::Image* glass = s.image("root/bottle/glass");
    const Zesty::Point bottle = s.position("root/bottle");
    EXPECT_GE(bottle.mX, 0);
    // The glass must lie between x 0 and 125 and end above y 540. Each mark, measured with the
    // widest mark picture, must also end by x 125.
    EXPECT_LE(bottle.mX + glass->mWidth, 125);
    EXPECT_LE(bottle.mY + glass->mHeight, 540);
    for (const char* mark : {"root/bottle/mark_1", "root/bottle/mark_2"})
        EXPECT_LE(bottle.mX + s.offset(mark).mX + s.image("root/bottle/mark_3")->mWidth, 125) << mark;
    for (const char* surface : {"root/bottle/water_top", "root/bottle/water_top_2", "root/bottle/water_top_3"}) {
        quarn::tinbox::AnimationSpot spot;
        // Each water surface must load as an animation whose frame is as wide as the glass, that
        // loops and that plays for a positive time.
        ASSERT_NO_THROW(quarn::tinbox::apply_animation_skin(spot, surface, s)) << surface;
        EXPECT_EQ(spot.frame_size().mX, glass->mWidth) << surface;
        EXPECT_TRUE(spot.loops()) << surface;
        EXPECT_GT(spot.play_time(), 0.0f) << surface;
    }
    for (const char* water : {"root/bottle/water", "root/bottle/water_2", "root/bottle/water_3"}) {
        EXPECT_EQ(s.image(water)->mWidth, glass->mWidth) << water;
        EXPECT_EQ(s.image(water)->mHeight, glass->mHeight) << water;
    }
    // The bubbles' way starts in the middle of the glass, a bubble's height above the
    // floor (bubbles are drawn from their top left), and climbs past the glass top.
    quarn::tinbox::PositionsPath way(s.image("root/bottle/bleb_path"));
    // The bubble path must have a point. Its first point sits at half the glass width, at least
    // one bubble height but at most 16 pixels from its origin, and its last point lies at least
    // one glass height from that origin.
    ASSERT_GT(way.size(), 0);
    EXPECT_EQ(way.position(0).mX, glass->mWidth / 2);
    EXPECT_GE(way.position(0).mY, s.image("root/bottle/bleb")->mHeight);
    EXPECT_LE(way.position(0).mY, 16);
    EXPECT_GE(way.position(way.size() - 1).mY, glass->mHeight);

    for (const char* sound : {"root/sounds/tick_10", "root/sounds/tick_30"}) {
        const std::string path = s.path(sound);
        ASSERT_FALSE(path.empty()) << sound;
        // Each tick sound must exist either in the game folder beside the packed one or in the
        // sandbox.
        EXPECT_TRUE(std::filesystem::exists(gametest::packed_game_folder() + "/../game/" + path) ||
                    std::filesystem::exists(sandbox->file(path)))
            << path;
    }
}

TEST_F(StatusData, TheLevelsFileGivesLivesAndThreeBottleLevels)
{
    // Default-constructed, the counter and the bottle read the game's own levels file.
    SimpleLives lives;
    EXPECT_EQ(lives.count(), 3);
    EXPECT_GT(lives.inc_points(), 0);
    Bottle bottle;
    ASSERT_EQ(bottle.thresholds().size(), 3u);
    EXPECT_GT(bottle.thresholds().front(), 0);
    // An add of 1000 must reach level index 2 of the three, with the fill at the top threshold and
    // not above it.
    bottle.add(1000);
    EXPECT_EQ(bottle.level(), 2);
    EXPECT_EQ(bottle.fill(), static_cast<float>(bottle.thresholds().back()));
    bottle.update(1.0f); // each level has its rate: the drain is by time, not one a step
    // One second of drain must lower the fill by more than nothing but by less than one.
    EXPECT_GT(bottle.fill(), static_cast<float>(bottle.thresholds().back()) - 1.0f);
    EXPECT_LT(bottle.fill(), static_cast<float>(bottle.thresholds().back()));
}

struct Tint {
    // Sums of the red, green and blue channels over the counted pixels, and how many pixels were
    // counted.
    long r = 0, g = 0, b = 0, count = 0;
};

// The summed colour of every pixel in the box that is not the background.
Tint tint(Zesty::MemoryImage& image, int x0, int y0, int w, int h)
{
    Tint t;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            // Pixels are read row by row; those still plum were never drawn on and are left out.
            const std::uint32_t p = image.GetPixels()[y * image.mWidth + x];
            if (p == plum)
                continue;
            // Splits a 32-bit pixel, e.g. 0xFF336699 gives red 0x33, green 0x66 and blue 0x99.
            t.r += p >> 16 & 0xFF;
            t.g += p >> 8 & 0xFF;
            t.b += p & 0xFF;
            ++t.count;
        }
    return t;
}

// A normal, a slowed and a frozen clock beside the bottle at level 2 with its bubbles,
// on the plum of the game's background.
TEST_F(StatusData, FirstLookOfTheClocksAndTheBottle)
{
    constexpr int width = 300, height = 280;
    Zesty::MemoryImage sheet;
    sheet.Create(width, height);
    // Every pixel starts as plum, so tint counts only what was drawn.
    for (int i = 0; i < width * height; ++i)
        sheet.GetPixels()[i] = plum;
    // The image is told about the direct writes, as it is again once drawing is done.
    sheet.OnPixelsChanged();
    Zesty::Graphics graphics(&sheet);

    SimpleLevelTime normal, slow, frozen;
    for (SimpleLevelTime* clock : {&normal, &slow, &frozen}) {
        clock->set_sound_player([](const std::string&) {});
        // 185 seconds shows as "3:05". The silent sound player keeps the draws from needing real
        // sounds.
        clock->set(185.0f);
    }
    slow.set_speed(0.5f);
    // The frozen clock first runs 60 seconds, down to 125 ("2:05"), and is then frozen for 10.5
    // seconds.
    frozen.update(60.0f);
    frozen.add_freeze(10.5f);
    normal.draw(graphics, 160, 30);
    slow.draw(graphics, 160, 100);
    frozen.draw(graphics, 160, 190);
    frozen.draw_frost(graphics, 160, 190);

    // A fixed seed makes the bubbles, and so the saved picture, repeat from run to run.
    platform::crt_srand(3);
    Bottle bottle;
    bottle.add(40);
    // Sixty steps of 0.02 seconds let the bubbles run for 1.2 seconds.
    for (int i = 0; i < 60; ++i)
        bottle.update(0.02f);
    ASSERT_EQ(bottle.level(), 2);
    ASSERT_FALSE(bottle.blebs().empty());
    const Zesty::Point at = Skin::instance()->position("root/bottle");
    // Shifts drawing so that the bottle lands at 10;20 wherever the skin places it; the opposite
    // shift afterwards undoes it.
    graphics.Translate(10 - at.mX, 20 - at.mY);
    bottle.draw(graphics);
    bottle.draw_marks(graphics);
    graphics.Translate(at.mX - 10, at.mY - 20);
    sheet.OnPixelsChanged();

    // Cream and gold digits, teal slow digits, an icy panel; the richest teal in the bottle.
    const Tint gold = tint(sheet, 160, 30, 76, 30);
    ASSERT_GT(gold.count, 100);
    // On average each counted pixel must have at least 40 more red than blue.
    EXPECT_GT(gold.r, gold.b + gold.count * 40);
    const Tint teal = tint(sheet, 160, 100, 76, 30);
    ASSERT_GT(teal.count, 100);
    EXPECT_GT(teal.g, teal.r + teal.count * 30);
    // This box lies beside the frozen clock, where its remaining time is drawn.
    const Tint ice = tint(sheet, 240, 195, 44, 20);
    ASSERT_GT(ice.count, 100);
    EXPECT_GT(ice.b, ice.r + ice.count * 20);
    // In the lower part of the bottle, green and blue must each exceed red by 60 per pixel.
    const Tint water = tint(sheet, 30, 150, 50, 60);
    EXPECT_GT(water.g, water.r + water.count * 60);
    EXPECT_GT(water.b, water.r + water.count * 60);

    std::filesystem::create_directories(first_look);
    platform::Frame frame;
    frame.width = width;
    frame.height = height;
    // The sheet's pixels are copied into a frame for saving as a PNG; if saving fails, its error
    // text is shown.
    frame.argb.assign(sheet.GetPixels(), sheet.GetPixels() + width * height);
    std::string error;
    ASSERT_TRUE(platform::save_png(first_look + "/clock_bottle.png", frame, &error)) << error;
}

} // namespace
