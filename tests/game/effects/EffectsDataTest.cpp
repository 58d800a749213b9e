// The effects' pictures, fonts, sounds, layout and words in the build's game folder,
// through the program's own start-up; writes first_look/effects.png into the build folder.
#include "EffectsFixture.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "support/Canvas.h"
#include "engine/resources/PakInterface.h"
#include "game/app/App.h"
#include "game/app/Paths.h"
#include "game/cells/CellImageCache.h"
#include "game/cells/SimpleCellSkin.h"
#include "game/effects/CommonSoundsManager.h"
#include "game/effects/FloatingPoints.h"
#include "game/effects/InterfaceHints.h"
#include "game/effects/RainManager.h"
#include "platform/system/crt_random.h"
#include "support/GameHarness.h"
#include "support/PackedGameTest.h"
#include "tinbox/PositionsPath.h"
#include "tinbox/gui/StaticText.h"
#include "tinbox/gui/TextTooltip.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace {

using namespace effects_test;
using quarn::tinbox::Skin;

struct Rgb {
    int r, g, b;
};

// Splits an ARGB pixel into its red, green and blue bytes; alpha is dropped.
Rgb rgb(std::uint32_t p)
{
    return {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p & 0xFF)};
}

// The average colour of the opaque pixels.
Rgb body_colour(Zesty::Image* image)
{
    // Reads the raw pixels through `MemoryImage`.
    auto* memory = static_cast<Zesty::MemoryImage*>(image);
    long r = 0, g = 0, b = 0, n = 0;
    for (int i = 0; i < image->mWidth * image->mHeight; ++i) {
        const std::uint32_t p = memory->GetPixels()[i];
        // Only fully opaque pixels count, so soft edges do not pull the average. An image with no
        // opaque pixels yields black.
        if ((p >> 24) == 0xFF) {
            const Rgb c = rgb(p);
            r += c.r, g += c.g, b += c.b, ++n;
        }
    }
    return n == 0 ? Rgb{0, 0, 0} : Rgb{static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}

class EffectsData : public gametest::PackedGameTest {
protected:
    void TearDown() override
    {
        // Empties the shared cell image cache so later tests rebuild their images.
        quarn::lexorb::CellImageCache::instance().clear();
        PackedGameTest::TearDown();
    }

    std::set<std::string> dictionary()
    {
        std::set<std::string> words;
        std::ifstream in(quarn::lexorb::dictionary_file_path());
        // One dictionary word per line, taken as it stands.
        for (std::string line; std::getline(in, line);)
            words.insert(line);
        return words;
    }

};

TEST_F(EffectsData, EveryDigitStyleHasOneHeightAndAColourOfItsOwn)
{
    lx::SimpleFloatingPointsCreator creator;
    Skin& skin = *Skin::instance();
    std::vector<Rgb> colours;
    int height = 0;
    for (const std::string& style : styles()) {
        for (const char* piece : {"n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9", "plus"}) {
            Zesty::Image* image = skin.image("root/floating_points/" + style + "/" + piece);
            // The first image seen sets the height every piece of every style must match.
            if (height == 0)
                height = image->mHeight;
            EXPECT_EQ(image->mHeight, height) << style << " " << piece;
        }
        // A ten-digit number built from the pieces must have that same height.
        const auto number = creator.create_image(style, 1234567890);
        ASSERT_NE(number, nullptr) << style;
        EXPECT_EQ(number->mHeight, height);
        colours.push_back(body_colour(skin.image("root/floating_points/" + style + "/n8")));
    }
    for (std::size_t a = 0; a < colours.size(); ++a)
        for (std::size_t b = a + 1; b < colours.size(); ++b) {
            // Manhattan distance over RGB must exceed 60. For example, (200, 150, 50) against
            // (180, 140, 40) gives 40, which fails.
            const int distance = std::abs(colours[a].r - colours[b].r) + std::abs(colours[a].g - colours[b].g) +
                                 std::abs(colours[a].b - colours[b].b);
            EXPECT_GT(distance, 60) << styles()[a] << " and " << styles()[b] << " look alike";
        }
    // The submit digits are gold: more red than blue.
    const Rgb gold = colours[3];
    EXPECT_GT(gold.r, gold.b + 80);

    // Where the points start: over the word row, and beside the bottle's top.
    const Zesty::Point submit = skin.position("root/floating_points/submit");
    EXPECT_GE(submit.mX, 130);
    EXPECT_LE(submit.mX, 682);
    EXPECT_GE(submit.mY, 440);
    EXPECT_LE(submit.mY, 540);
    const Zesty::Point bottle = skin.position("root/floating_points/bottle");
    EXPECT_GT(bottle.mX, 0);
    EXPECT_LT(bottle.mX, 130);
    EXPECT_GE(bottle.mY, 250);
    EXPECT_LE(bottle.mY, 360);
}

TEST_F(EffectsData, BreakPiecesPathsAndTheTooltipAreAuthored)
{
    Skin& skin = *Skin::instance();
    lx::CellBreakInterfaceHint hint({200, 200});
    EXPECT_EQ(hint.piece_count(), 5);
    for (const char* piece : {"top_left", "top_right", "down_left", "down_right", "center"}) {
        const std::string path = std::string("root/cell_broke/") + piece;
        EXPECT_GT(skin.int_attribute(path, "speed"), 0) << path;
        EXPECT_GT(skin.float_attribute(path, "play_time"), 0.0f) << path;
    }
    // Long enough to carry a piece from the top line off the bottom of the screen.
    quarn::tinbox::PositionsPath path(skin.image("root/cell_broke/path"));
    ASSERT_GT(path.size(), 600);
    int lowest = path.position(0).mX;
    for (int i = 0; i < path.size(); ++i)
        lowest = std::min(lowest, path.position(i).mX);
    // The drop is taken as the start's mX minus the smallest mX anywhere along the path.
    EXPECT_GT(path.position(0).mX - lowest, 600);

    quarn::tinbox::PositionsPath blocks(skin.image("root/task_complete_block_path"));
    EXPECT_GT(blocks.size(), 100);
    lx::TaskIcon icon;
    icon.blocks = {std::shared_ptr<Zesty::Image>(), std::shared_ptr<Zesty::Image>()};
    // Two empty block images are enough to check that building the hint does not throw.
    EXPECT_NO_THROW(lx::TaskCompleteInerfaceHint{icon});

    auto tooltip = quarn::tinbox::TextTooltip::create("root/tooltip");
    EXPECT_FALSE(tooltip->uses_fallback_font());
    const Zesty::Color text = skin.color("root/tooltip/text");
    EXPECT_GT(text.mRed, 230);
    EXPECT_GT(text.mBlue, 200);
}

TEST_F(EffectsData, RainAndSoundWordsAreDictionaryWordsWithTheirSounds)
{
    const std::set<std::string> words = dictionary();
    ASSERT_GT(words.size(), 1000u);
    RainGame game;
    lx::RainManager rain(&game);
    EXPECT_GE(rain.words().size(), 3u);
    for (const std::string& word : rain.words())
        EXPECT_EQ(words.count(word), 1u) << "rain word " << word;

    std::vector<std::string> played;
    // The play callback records each path, so the count of recorded paths shows each sound word
    // played once.
    lx::CommonSoundsManager sounds(quarn::lexorb::local_settings_file_path(),
        [&](const std::string& path) { played.push_back(path); });
    EXPECT_GE(sounds.sounds().size(), 3u);
    for (const auto& [word, file] : sounds.sounds()) {
        EXPECT_EQ(words.count(word), 1u) << "sound word " << word;
        const std::string path = sounds.folder() + file + ".wav";
        EXPECT_NE(Zesty::PakFilePtr(Zesty::PakFOpen(path, "rb")), nullptr) << path;
        FixedWord submitted(word);
        sounds.on_word_submitted(&submitted);
    }
    EXPECT_EQ(played.size(), sounds.sounds().size());
    // The program's own sound player takes them too.
    lx::CommonSoundsManager real;
    // The first word from the settings-based manager is submitted to the default-constructed one.
    FixedWord bell(sounds.sounds().begin()->first);
    EXPECT_NO_THROW(real.on_word_submitted(&bell));
}

// Cells of the board, flying points of several styles, a cell breaking in mid-flight,
// rain and a bonus tooltip, on the plum of the game's background.
TEST_F(EffectsData, FirstLookOfFlyingPointsABreakingCellRainAndATooltip)
{
    constexpr int width = 800;
    constexpr int height = 600;
    Zesty::MemoryImage frame;
    // Fills the frame with the plum background, the same value checked far from everything below.
    testsupport::fill_canvas(frame, width, height, 0xFF3D2E5C);
    const std::uint32_t* pixels = frame.GetPixels();
    Zesty::Graphics graphics(&frame);

    lx::SimpleCellSkin cell_skin;
    const char* row = "lanterns";
    for (int i = 0; i < 8; ++i) {
        if (i == 3)
            continue; // the broken one
        // Draws the letters of "lanterns" as 68-pixel cells 69 pixels apart from x 130, skipping
        // index 3 where the broken cell goes; i % 3 varies the third argument.
        graphics.DrawImage(quarn::lexorb::CellImageCache::instance().get(row[i], 1, i % 3, Zesty::Point(68, 68),
                               cell_skin),
            130 + 69 * i, 320);
    }

    // A fixed seed makes the breaking pieces land the same way on every run.
    platform::crt_srand(11);
    lx::CellBreakInterfaceHint broken({130 + 69 * 3, 320});
    // Twelve updates of 0.02 s take the break 0.24 s in.
    for (int i = 0; i < 12; ++i)
        broken.update(0.02f);

    lx::SimpleFloatingPointsCreator creator;
    lx::FloatingPointsList points(0, 0, width, height);
    const Zesty::Point submit = Skin::instance()->position("root/floating_points/submit");
    const Zesty::Point bottle = Skin::instance()->position("root/floating_points/bottle");
    // Added one after another, so some rise while others are still in flight.
    const auto step = [&points](float seconds) {
        // Rounds to whole 0.02 s steps: 0.3 s gives 15 steps, 0.12 s gives 6 and 0.06 s gives 3.
        for (int i = 0; i < static_cast<int>(seconds / 0.02f + 0.5f); ++i)
            points.update(0.02f);
    };
    points.add(creator.create_image("submit", 120), submit);
    step(0.3f);
    points.add(creator.create_image("water_2", 35), bottle);
    step(0.3f);
    points.add(creator.create_image("jewel_1", 250), {300, 200});
    step(0.3f);
    points.add(creator.create_image("tasks", 500), {700, 150});
    step(0.12f);
    points.add(creator.create_image("jewel_3", 75), {560, 230});
    step(0.06f);

    lx::RainInterfaceHint rain;
    rain.intensity = 1.0f;
    // 150 steps of 0.02 s make 3 s of rain.
    for (int i = 0; i < 150; ++i) // drops all the way down the screen
        rain.update(0.02f);

    // Drawn back to front: rain, then the broken cell, then the points, with the tooltip last on
    // top.
    rain.draw(graphics);
    broken.draw(graphics);
    points.draw(graphics);

    auto tooltip = quarn::tinbox::TextTooltip::create("root/tooltip");
    tooltip->set_text("Freeze: the clock stops for ten seconds.");
    const Zesty::Point at(470, 410);
    // The tooltip draws at the origin, so the state is shifted to `at`, then by the text control's
    // own offset, and restored afterwards.
    graphics.PushState();
    graphics.Translate(at.mX, at.mY);
    tooltip->draw(&graphics);
    graphics.Translate(tooltip->text_control().position().mX, tooltip->text_control().position().mY);
    tooltip->text_control().draw(&graphics);
    graphics.PopState();

    // Chosen pixels: the background far from everything, the cream of a whole cell, the
    // tooltip's plum panel inside its gold rim, some grey rain.
    EXPECT_EQ(pixels[5 * width + 795], 0xFF3D2E5Cu);
    // A point 12 pixels in and 58 down inside the first cell, which sits at (130, 320).
    const Rgb cell = rgb(pixels[(320 + 58) * width + 130 + 12]);
    EXPECT_GT(cell.r, 230);
    const Rgb rim = rgb(pixels[(at.mY + 2) * width + at.mX + 24]);
    EXPECT_GT(rim.r, 200);
    EXPECT_GT(rim.g, 170);
    // A point at half the panel height, 8 pixels left of its right edge.
    const Rgb panel = rgb(pixels[(at.mY + tooltip->size().mY / 2) * width + at.mX + tooltip->size().mX - 8]);
    EXPECT_LT(panel.g, 90);
    EXPECT_GT(panel.b, panel.g);
    EXPECT_EQ(points.flights().size(), 5u);
    EXPECT_GT(broken.piece_count(), 0);

    std::string error;
    // Writes the frame to effects.png in the `first_look` folder for a person to look at.
    ASSERT_TRUE(gametest::save_pixels_png(first_look + "/effects.png", pixels, width, height, &error)) << error;
}

} // namespace
