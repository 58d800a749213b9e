// The bonuses of the build's game folder, through the program's own start-up: every
// icon, flash, sound and description the bonuses name, the levels file's bonus sections,
// and a first look at every icon on its cell and the lightning flash across a line
// (first_look/bonuses.png in the build folder).
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "support/Canvas.h"
#include "game/app/App.h"
#include "game/app/Paths.h"
#include "game/board/Cell.h"
#include "game/bonuses/BonusGenerator.h"
#include "game/bonuses/BonusKinds.h"
#include "game/bonuses/PointsCalculator.h"
#include "game/cells/CellImageCache.h"
#include "game/cells/SimpleCellSkin.h"
#include "game/core/GameStat.h"
#include "game/effects/FloatingPoints.h"
#include "game/words/LevelData.h"
#include "platform/display/display.h"
#include "support/GameDoubles.h"
#include "support/PackedGameTest.h"
#include "tinbox/gui/AnimationSpot.h"
#include "tinbox/gui/Skin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace lx = quarn::lexorb;
using quarn::tinbox::Skin;

// Order matters: the first-look test uses placed[0] as the bomb and placed[1] as the freeze, and
// its nine letters line up with these names.
const std::vector<std::string> icon_names = {"bomb",           "freeze",  "jewel_1", "jewel_2", "jewel_3",
                                             "lightning_ball", "new_row", "sota",    "x2"};
// Description keys use kind names, which differ from icon names: lightning_bolt rather than
// lightning_ball, and a single jewel.
const std::vector<std::string> kind_names = {"bomb", "freeze", "jewel", "lightning_bolt", "new_row", "sota", "x2"};
const std::vector<std::string> sound_names = {"bomb", "freeze", "jewel", "lightning", "new_row", "sota", "x2"};

class BonusData : public gametest::PackedGameTest {
protected:
    void SetUp() override
    {
        PackedGameTest::SetUp();
        // The image cache is a single shared instance, cleared before and after each test so cell
        // images do not carry over between tests.
        lx::CellImageCache::instance().clear();
    }
    void TearDown() override
    {
        lx::CellImageCache::instance().clear();
        PackedGameTest::TearDown();
    }

    // The loose game folder beside the packed one, where the generated files lie.
    static std::string loose_folder()
    {
        // A folder named game beside the packed folder, under the same parent.
        return (std::filesystem::path(gametest::packed_game_folder()).parent_path() / "game").string();
    }
};

TEST_F(BonusData, EveryIconIsALoopingBadgeOnTheCellAndTheFlashPlaysOnceAcrossTheBand)
{
    Skin& skin = *Skin::instance();
    for (const std::string& name : icon_names) {
        const std::string path = "root/bonuses/" + name;
        quarn::tinbox::AnimationSpot spot;
        ASSERT_NO_THROW(quarn::tinbox::apply_animation_skin(spot, path, skin)) << path;
        EXPECT_EQ(spot.frame_size(), Zesty::Point(32, 32)) << path;
        EXPECT_TRUE(spot.loops()) << path;
        EXPECT_GT(spot.play_time(), 0.0f) << path;
        // On the cell's lower left corner, at most a few pixels over its edges.
        const Zesty::Point offset = skin.offset(path);
        EXPECT_GE(offset.mX, -6) << path;
        // With a 68-pixel cell and a 32-pixel icon, these checks leave the icon's y between 34 and
        // 42.
        EXPECT_LE(offset.mY + 32, 68 + 6) << path;
        EXPECT_GE(offset.mY, 68 / 2) << path;
    }
    quarn::tinbox::AnimationSpot flash;
    ASSERT_NO_THROW(quarn::tinbox::apply_animation_skin(flash, "root/bonuses/lightning_ball_effect", skin));
    EXPECT_FALSE(flash.loops());
    EXPECT_GT(flash.play_time(), 0.0f);
    // It spans the board's 552 pixels and a line's 68 from a little before both.
    const Zesty::Point offset = skin.offset("root/bonuses/lightning_ball_effect");
    EXPECT_LE(offset.mX, 0);
    EXPECT_GE(offset.mX + flash.frame_size().mX, 552);
    EXPECT_LE(offset.mY, 0);
    EXPECT_GE(offset.mY + flash.frame_size().mY, 68);
}

TEST_F(BonusData, EverySoundHasAFileOrNumberedVariantsAndEveryKindADescription)
{
    Skin& skin = *Skin::instance();
    for (const std::string& name : sound_names) {
        const std::string path = skin.path("root/sounds/" + name);
        // rfind starting at 0 can only match at the front, so this is a prefix test.
        ASSERT_EQ(path.rfind("data/sounds/", 0), 0u) << name << ": " << path;
        // Drops a four-character extension, then accepts either the plain .wav or the first
        // numbered variant, _0.wav.
        const std::string stem = loose_folder() + "/" + path.substr(0, path.size() - 4);
        EXPECT_TRUE(std::filesystem::exists(stem + ".wav") || std::filesystem::exists(stem + "_0.wav")) << stem;
    }
    for (const std::string& kind : kind_names) {
        const std::string key = "root/bonus_description/@" + kind;
        EXPECT_TRUE(skin.has_text(key)) << key;
        // Each description must be longer than ten characters.
        EXPECT_GT(skin.text(key).size(), 10u) << key;
    }
}

TEST_F(BonusData, TheLevelsFileGivesJewelPointsFactorsWithoutGapsAndKnownWeights)
{
    gametest::StubGame game;
    auto calculator = std::make_shared<lx::SimplePointsCalculator>();
    lx::SimpleBonusGenerator generator(calculator, game.link(), {});
    // The static_cast takes these names to yield JewelBonus objects; their points are 25, 50 and
    // 100.
    EXPECT_EQ(static_cast<lx::JewelBonus&>(*generator.bonus_by_name("jewel_1")).points(), 25);
    EXPECT_EQ(static_cast<lx::JewelBonus&>(*generator.bonus_by_name("jewel_2")).points(), 50);
    EXPECT_EQ(static_cast<lx::JewelBonus&>(*generator.bonus_by_name("jewel_3")).points(), 100);

    const lx::GlobalBonusProbability probability(lx::levels_file_path());
    EXPECT_EQ(probability.lowest_length(), 1);
    EXPECT_GE(probability.highest_length(), 8);
    // A word length n must list exactly n factors, each above 0 and at most 1.
    for (const auto& [length, factors] : probability.lengths()) {
        EXPECT_EQ(static_cast<int>(factors.size()), length) << "len_" << length;
        for (const auto& [index, k] : factors) {
            EXPECT_GT(k, 0.0f) << "len_" << length << " k" << index;
            EXPECT_LE(k, 1.0f) << "len_" << length << " k" << index;
        }
    }

    const lx::LevelTable& levels = lx::LevelTable::game();
    ASSERT_FALSE(levels.levels().empty());
    for (const auto& [number, level] : levels.levels()) {
        float bonus_weight = 0.0f;
        for (const auto& [name, weight] : level->bonuses) {
            // Every bonus a level names must be "nothing" or one of the generator's prototypes.
            // "nothing" is left out of the bonus weight.
            EXPECT_TRUE(name == "nothing" || generator.prototypes().count(name)) << "level " << number << ": " << name;
            if (name != "nothing")
                bonus_weight += weight;
        }
        ASSERT_TRUE(level->bonuses.count("nothing")) << "level " << number;
        // Bonuses now and then: a four-letter word's first placement brings one with
        // a chance between 5% and 40%.
        const float k = probability.factor(4, 1);
        // For example, k 0.5, bonus weight 20 and nothing 80 give 10 / 90 ≈ 0.11, which lies
        // inside the range.
        const float chance = k * bonus_weight / (k * bonus_weight + level->bonuses.at("nothing"));
        EXPECT_GT(chance, 0.05f) << "level " << number;
        EXPECT_LT(chance, 0.4f) << "level " << number;
    }
}

// A game with statistics, flying points and the first level, for a jewel that fires
// with the program's own services.
class JewelGame : public gametest::StubGame {
public:
    lx::GameStat* game_stat() override { return &stat; }
    lx::FloatingPointsList* floating_points() override { return &points; }
    lx::LevelData* level_data() override { return &level; }

    lx::GameStat stat;
    lx::FloatingPointsList points{0, 0, 800, 600};
    lx::XmlParseLevelData level{1};
};

TEST_F(BonusData, AJewelFiredByTheProgramsServicesScoresAndStartsAFlyingNumber)
{
    lx::reset_bonus_services();
    JewelGame game;
    ASSERT_TRUE(game.level.exists());
    lx::SimpleBonusGenerator generator(std::make_shared<lx::SimplePointsCalculator>(), game.link(), {});
    const lx::BonusRef jewel = generator.bonus_by_name("jewel_2");
    auto on = std::make_shared<lx::Cell>();
    on->set_size(68, 68);
    // One 69-pixel pitch to the right of the level's board position, on its top row.
    on->set_position({game.level.position().mX + 69, game.level.position().mY});
    jewel->attach(on);
    // Attached, taken off, then applied, the path a fired bonus follows.
    jewel->detach();
    jewel->apply();
    // 50 is jewel_2's points, as the levels-file test checks.
    EXPECT_EQ(game.stat.total(), 50);
    EXPECT_EQ(game.points.flights().size(), 1u);
}

// Every icon on a cell of the first line, the flash across the second line, on the
// plum of the game's background.
TEST_F(BonusData, FirstLookAtEveryIconOnItsCellAndTheLightningFlash)
{
    constexpr int cell = 68;
    constexpr int pitch = 69;
    const int margin = 20;
    // Width is 40 + 621 + 8 = 669 and height is 40 + 134 + 20 = 194.
    const int width = 2 * margin + 9 * pitch + 8;
    const int height = 2 * margin + 2 * 67 + 20;
    Zesty::MemoryImage sheet;
    testsupport::fill_canvas(sheet, width, height, 0xFF3D2E5C);
    // Fetched once before drawing; at() reads it row by row, width pixels to a row.
    const std::uint32_t* pixels = sheet.GetPixels();
    Zesty::Graphics graphics(&sheet);
    lx::SimpleCellSkin cell_skin;

    gametest::StubGame game;
    lx::SimpleBonusGenerator generator(std::make_shared<lx::SimplePointsCalculator>(), game.link(), {});
    const std::string letters = "bombsnowy";
    std::vector<lx::BonusRef> placed;
    for (std::size_t i = 0; i < icon_names.size(); ++i) {
        auto on = std::make_shared<lx::Cell>();
        on->set_size(cell, cell);
        // Cells run along the first row 69 apart, starting 20 pixels in.
        on->set_position({margin + static_cast<int>(i) * pitch, margin});
        graphics.DrawImage(lx::CellImageCache::instance().get(letters[i], 1, 1, {cell, cell}, cell_skin),
                           on->position().mX, on->position().mY);
        lx::BonusRef bonus = generator.bonus_by_name(icon_names[i]);
        bonus->attach(on);
        // Advances each icon's animation by 0.15 seconds before it is drawn.
        bonus->update(0.15f);
        placed.push_back(bonus);
    }
    // The second row starts 67 below the first, so it overlaps the 68-pixel cells above it by one
    // pixel.
    const int row_y = margin + 67;
    // "lightnin" gives one letter for each of the eight cells.
    for (int i = 0; i < 8; ++i)
        graphics.DrawImage(lx::CellImageCache::instance().get("lightnin"[i], 1, 0, {cell, cell}, cell_skin),
                           margin + i * pitch, row_y);
    // Icons are drawn after every letter, so no cell image covers a badge.
    for (const lx::BonusRef& bonus : placed)
        bonus->icon()->draw(&graphics);
    quarn::tinbox::AnimationSpot flash;
    quarn::tinbox::apply_animation_skin(flash, "root/bonuses/lightning_ball_effect");
    const Zesty::Point offset = Skin::instance()->offset("root/bonuses/lightning_ball_effect");
    // The flash is placed at its skin offset from the second row's left edge.
    flash.set_position({margin + offset.mX, row_y + offset.mY});
    flash.play();
    flash.update(flash.play_time() * 0.3f); // the brightest frames
    flash.draw(&graphics);

    const auto at = [&](int x, int y) { return pixels[y * width + x]; };
    // The plum stays where nothing is drawn; the bomb's berry body at its badge's middle;
    // the freeze badge's teal; the flash lights the second line's cream.
    EXPECT_EQ(at(2, 2), 0xFF3D2E5Cu);
    const Zesty::Point bomb = placed[0]->icon()->position();
    const std::uint32_t berry = at(bomb.mX + 14, bomb.mY + 20);
    // The byte at bits 16 to 23 must beat the byte at bits 8 to 15 by more than 80.
    EXPECT_GT(static_cast<int>(berry >> 16 & 0xFF), static_cast<int>(berry >> 8 & 0xFF) + 80);
    const Zesty::Point freeze = placed[1]->icon()->position();
    const std::uint32_t teal = at(freeze.mX + 22, freeze.mY + 22);
    // The lowest byte must beat the byte at bits 16 to 23 by more than 40.
    EXPECT_GT(static_cast<int>(teal & 0xFF), static_cast<int>(teal >> 16 & 0xFF) + 40);

    std::string error;
    // Writes the sheet as a PNG into the first-look folder, and any failure shows the saver's
    // error text.
    ASSERT_TRUE(gametest::save_pixels_png(first_look + "/bonuses.png", pixels, width, height, &error)) << error;
}

} // namespace
