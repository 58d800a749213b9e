// The skill tables, icons and texts of the build's game folder, through the program's own
// start-up; writes first_look/skill_icons.png into the build folder.
#include "SkillsFixture.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/app/Paths.h"
#include "support/PackedGameTest.h"
#include "core/TextArguments.h"
#include "tinbox/FlatXmlDocument.h"

#include <gtest/gtest.h>


namespace skilltest {
namespace {

using quarn::tinbox::Skin;

// Adds nothing to gametest::PackedGameTest; the tests below rely on its set-up alone to reach the
// build's game folder and skin.
class SkillsData : public gametest::PackedGameTest {};

// Loads the shipped tables through load_skills() with no path and raises each skill from 0 to 3.
// At every level it checks for a 64-pixel-wide icon and for a description that names the level and
// has each listed placeholder filled. Bonus skills must also name a prototype the real bonus
// generator has.
TEST_F(SkillsData, EverySkillHasThreeLevelsWithIconsAndTexts)
{
    SkillGame game;
    game.manager.load_skills();
    const lx::SkillList& skills = game.manager.skills();
    EXPECT_GT(skills.size(), 8u);
    Skin& skin = *Skin::instance();
    lx::SimpleBonusGenerator bonuses(nullptr, game.link(), {});
    for (const lx::SkillRef& skill : skills) {
        auto& leveled = dynamic_cast<lx::LeveledSkill&>(*skill);
        SCOPED_TRACE(leveled.icon_path());
        for (int level = 1; level <= 3; ++level) {
            // Raising before the checks means they see levels 1 to 3, matching the @l1 to @l3
            // level names.
            skill->level_up();
            Zesty::Image* icon = nullptr;
            EXPECT_NO_THROW(icon = skill->icon());
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(icon->mWidth, 64);
            const std::string text = skill->description();
            const std::string name = skin.text("root/skills_descriptions/level_names/@l" + std::to_string(level));
            EXPECT_TRUE(skin.has_text("root/skills_descriptions/level_names/@l" + std::to_string(level)));
            // If name were empty, find would return 0 and pass, so the has_text check above is
            // what proves the name exists.
            EXPECT_NE(text.find(name), std::string::npos) << text;
            // Any of these left in the text means a placeholder was not replaced or a skin path
            // was not resolved.
            for (const char* argument : {"%level%", "%k%", "%time%", "%count%", "%points%", "root/"})
                EXPECT_EQ(text.find(argument), std::string::npos) << text;
        }
        // Three raises must reach the maximum, so no shipped table may hold more than three
        // levels.
        EXPECT_TRUE(skill->is_max_level());
        // A count of exactly 1 ties each timed bonus name to one prototype in the real generator.
        if (auto* timed = dynamic_cast<lx::SuddenBonusArriveSkill*>(skill.get())) {
            EXPECT_EQ(bonuses.prototypes().count(timed->bonus_name()), 1u) << timed->bonus_name();
        }
        if (auto* start = dynamic_cast<lx::BonusAtStartSkill*>(skill.get())) {
            EXPECT_EQ(bonuses.prototypes().count(start->bonus_name()), 1u) << start->bonus_name();
        }
    }
}

TEST_F(SkillsData, TablesRaiseWhatTheyPromise)
{
    quarn::tinbox::FlatXmlDocument tasks, levels;
    ASSERT_TRUE(tasks.load(lx::tasks_file_path().c_str()));
    ASSERT_TRUE(levels.load(lx::levels_file_path().c_str()));
    // Reads skills/<element>/@levels as floats and still returns what it parsed when there are not
    // three, so the loops below run on whatever was read.
    const auto floats = [&](const char* element) {
        std::vector<float> values;
        lx::parse_float_list(tasks.get_string(std::string("skills/") + element + "/@levels"), values);
        EXPECT_EQ(values.size(), 3u) << element;
        return values;
    };
    for (const char* factor : {"points_k", "star_prob"})
        for (float k : floats(factor))
            EXPECT_GT(k, 1.0f) << factor;
    for (float k : floats("bottle_k")) {
        EXPECT_LT(k, 1.0f);
        EXPECT_GT(k, 0.0f);
    }
    for (const char* more : {"freeze_time", "time_bonus"})
        for (float seconds : floats(more))
            EXPECT_GT(seconds, 0.0f) << more;
    // A missing lives/@inc_points gives 0, which fails every check below. Each easy_life value is
    // taken from inc_points (10000 minus 2000 leaves 8000 in SkillsTest), so it must stay below
    // it.
    const int inc_points = levels.get_int("lives/@inc_points", 0);
    std::vector<int> easy;
    quarn::read_int_list(easy, tasks.get_string("skills/easy_life/@levels"));
    ASSERT_EQ(easy.size(), 3u);
    for (int points : easy) {
        EXPECT_GT(points, 0);
        EXPECT_LT(points, inc_points);
    }
}

TEST_F(SkillsData, FirstLookOfEverySkillIcon)
{
    SkillGame game;
    game.manager.load_skills();
    const lx::SkillList& skills = game.manager.skills();
    const int columns = static_cast<int>(skills.size());
    // Each column is 72 pixels, a 64-pixel icon plus an 8-pixel gap, after an 8-pixel margin. Ten
    // skills give 8 + 720 = 728 pixels, and the last icon ends at 72 x 10 = 720, leaving the same
    // margin on the right.
    const int width = 8 + 72 * columns;
    const int height = 8 + 72 * 3;
    Zesty::MemoryImage frame;
    frame.Create(width, height);
    std::uint32_t* pixels = frame.GetPixels();
    for (int i = 0; i < width * height; ++i)
        pixels[i] = 0xFF2B2140;
    // The pixels were written straight into the buffer, so the image is told before Graphics draws
    // into it.
    frame.OnPixelsChanged();
    Zesty::Graphics graphics(&frame);
    for (int column = 0; column < columns; ++column) {
        lx::Skill& skill = *skills[static_cast<std::size_t>(column)];
        // level_up() comes first, so rows 0 to 2 show levels 1 to 3.
        for (int level = 0; level < 3; ++level) {
            skill.level_up();
            Zesty::Image* icon = skill.icon();
            ASSERT_NE(icon, nullptr);
            graphics.DrawImage(icon, 8 + 72 * column, 8 + 72 * level);
        }
    }
    std::string error;
    ASSERT_TRUE(gametest::save_pixels_png(first_look + "/skill_icons.png", pixels, width, height, &error)) << error;
}

} // namespace
} // namespace skilltest
