/*
 * Exercises SkillsManager against a SkillGame. It covers loading skills from a tasks file written
 * to a temporary folder, the fixed order and table lengths of the skills made, what happens
 * without a file, and the seeded random choice of skills offered for a level-up. It also covers
 * the owned list, the points multiplier and the manager's saved byte form. The choice tests seed
 * the C runtime generator with crt_srand before choose_level_up, so each expected order follows
 * from the seed alone.
 */
#include "SkillsFixture.h"

#include "core/SharedStream.h"
#include "platform/system/crt_random.h"
#include "support/GameLogSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <typeinfo>

namespace skilltest {
namespace {

// Two timed bonuses (the third number is missing, so the fourth is never read), one
// bonus at start, the seven tables; the stars have no table.
const char* const full_skills = R"(
  <sudden_bonus_arrive><b1 name="bomb" levels="30 20"/><b2 name="x2" levels="40"/><b4 name="freeze" levels="9"/></sudden_bonus_arrive>
  <bonus_at_start><b1 name="x2" levels="1,2,3"/></bonus_at_start>
  <points_k levels="1.1 1.25"/>
  <freeze_time levels="12 15 18"/>
  <time_bonus levels="10 x 30"/>
  <easy_life levels="2000 3000"/>
  <star_prob levels="1.5"/>
  <stars_at_start/>
  <bottle_k levels="0.8 0.6"/>
)";

// One expected skill: its exact dynamic type, its icon path and how many levels its table gives.
struct Made {
    const std::type_info* type;
    std::string icon_path;
    int levels;
};

// Counts level_up() calls until is_max_level(), capped at 10 so a skill that never reports its
// maximum cannot loop forever. It then lowers the skill by the same count, back to level 0 and
// still unowned for the check that follows; a skill with an empty table counts 0.
int levels_of(lx::Skill& skill)
{
    int levels = 0;
    while (!skill.is_max_level() && levels < 10) {
        skill.level_up();
        ++levels;
    }
    for (int i = 0; i < levels; ++i)
        skill.level_down();
    return levels;
}

TEST(SkillsManagerTest, MakesTheSkillsInTheFixedOrderWithTheirTables)
{
    testsupport::TempDir dir;
    SkillGame game;
    game.manager.load_skills(tasks_file(dir, full_skills));
    // Table lengths come from how far each levels attribute parses: "30 20" gives 2, "1,2,3" gives
    // 3 because commas separate too, and stars_at_start without levels gives 0.
    const Made expected[] = {
        {&typeid(lx::SuddenBonusArriveSkill), "root/skills/sudden_bonus_arrive/bomb", 2},
        {&typeid(lx::SuddenBonusArriveSkill), "root/skills/sudden_bonus_arrive/x2", 1},
        {&typeid(lx::BonusAtStartSkill), "root/skills/bonus_at_start/x2", 3},
        {&typeid(lx::PointsKSkill), "root/skills/points_k", 2},
        {&typeid(lx::FreezeTimeSkill), "root/skills/freeze_time", 3},
        {&typeid(lx::TimeBonusSkill), "root/skills/time_bonus", 1},  // reading stops at "x"
        {&typeid(lx::EasyLifeSkill), "root/skills/easy_life", 2},
        {&typeid(lx::StarProbSkill), "root/skills/star_prob", 1},
        {&typeid(lx::StarsAtStartSkill), "root/skills/stars_at_start", 0},
        {&typeid(lx::BottleKSkill), "root/skills/bottle_k", 2},
    };
    const lx::SkillList& skills = game.manager.skills();
    ASSERT_EQ(skills.size(), std::size(expected));
    for (std::size_t i = 0; i < skills.size(); ++i) {
        SCOPED_TRACE(i);
        lx::Skill& skill = *skills[i];
        EXPECT_EQ(typeid(skill), *expected[i].type);
        EXPECT_EQ(dynamic_cast<lx::LeveledSkill&>(skill).icon_path(), expected[i].icon_path);
        EXPECT_EQ(levels_of(skill), expected[i].levels);
        EXPECT_FALSE(skill.is_owned());
    }
    // The easy-life skill takes its base from the lives' inc_points, which SkillGame sets to
    // 10000.
    EXPECT_EQ(dynamic_cast<lx::EasyLifeSkill&>(*skills[6]).base(), 10000);

    // A manager that holds skills (a loaded game) keeps them.
    const lx::SkillList before = skills;
    game.manager.load_skills(tasks_file(dir, "<points_k levels=\"2\"/>"));
    // The lists compare shared pointers, so equality means the very same skill objects were kept.
    EXPECT_EQ(game.manager.skills(), before);
}

TEST(SkillsManagerTest, WithoutTheFileThereAreNoSkillsAndNoChoice)
{
    testsupport::TempDir dir;
    gametest::GameLogSink log;
    SkillGame game;
    game.manager.load_skills(dir.file("missing.xml"));
    EXPECT_TRUE(game.manager.skills().empty());
    EXPECT_NE(log.text().find("missing.xml"), std::string::npos) << log.text();
    // Starts with one null entry to show that choose_level_up() clears the list it is given rather
    // than appending to it.
    lx::SkillList offered{nullptr};
    game.manager.choose_level_up(offered);
    EXPECT_TRUE(offered.empty());
    game.manager.apply(1.0f);
    EXPECT_EQ(game.manager.count_owned(), 0);
}

// Eleven skills of three levels each, for the choice.
const char* const eleven_skills = R"(
  <sudden_bonus_arrive><b1 name="bomb" levels="30 20 10"/><b2 name="x2" levels="40 30 20"/></sudden_bonus_arrive>
  <bonus_at_start><b1 name="x2" levels="1 2 3"/><b2 name="bomb" levels="1 2 3"/></bonus_at_start>
  <points_k levels="1.1 1.2 1.3"/><freeze_time levels="12 15 18"/><time_bonus levels="10 20 30"/>
  <easy_life levels="200 400 600"/><star_prob levels="1.5 2 2.5"/><stars_at_start levels="1 2 3"/>
  <bottle_k levels="0.8 0.7 0.6"/>
)";

// Eight skills of three levels each.
const char* const eight_skills = R"(
  <sudden_bonus_arrive><b1 name="bomb" levels="30 20 10"/></sudden_bonus_arrive>
  <points_k levels="1.1 1.2 1.3"/><freeze_time levels="12 15 18"/><time_bonus levels="10 20 30"/>
  <easy_life levels="200 400 600"/><star_prob levels="1.5 2 2.5"/><stars_at_start levels="1 2 3"/>
  <bottle_k levels="0.8 0.7 0.6"/>
)";

// One draw: the eleven- or eight-skill file, the seed, which skills are raised first and the
// indexes expected. The cases bear out these rules: at most four skills are offered and none
// already at its maximum. Once eight are owned, only owned skills below their maximum qualify,
// while seven owned still leave room for new ones.
struct ChoiceCase {
    std::string name;
    const char* skills;
    unsigned seed;
    std::vector<int> owned_at_max;   // indexes raised to level 3
    std::vector<int> owned_below;    // indexes raised to level 1
    std::vector<int> expected;       // in the order drawn
};

std::ostream& operator<<(std::ostream& out, const ChoiceCase& c) { return out << c.name; }

class ChooseLevelUpTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseLevelUpTest, OffersTheQualifyingSkillsInTheOrderDrawn)
{
    const ChoiceCase& c = GetParam();
    testsupport::TempDir dir;
    SkillGame game;
    game.manager.load_skills(tasks_file(dir, c.skills));
    const lx::SkillList& skills = game.manager.skills();
    for (int i : c.owned_at_max)
        raise(*skills[static_cast<std::size_t>(i)], 3);
    for (int i : c.owned_below)
        raise(*skills[static_cast<std::size_t>(i)], 1);

    platform::crt_srand(c.seed);
    lx::SkillList offered;
    // For seed 1 the first value is (1 x 214013 + 2531011) >> 16 = 41. With eleven qualifying
    // skills, 41 x 10 / 32767 + 0.5 truncates to 0, the first index expected.
    game.manager.choose_level_up(offered);
    std::vector<int> indexes;
    for (const lx::SkillRef& skill : offered)
        indexes.push_back(static_cast<int>(std::find(skills.begin(), skills.end(), skill) - skills.begin()));
    EXPECT_EQ(indexes, c.expected);
}

// Orders worked out by hand from the generator's rule (state x 214013 + 2531011, bits 16
// to 30) and the draw index (value x (n - 1) / 32767 + 0.5, truncated).
INSTANTIATE_TEST_SUITE_P(
    Choices, ChooseLevelUpTest,
    ::testing::Values(
        ChoiceCase{"FourOfElevenSeed1", eleven_skills, 1, {}, {}, {0, 6, 3, 9}},
        ChoiceCase{"FourOfElevenSeed7", eleven_skills, 7, {}, {}, {0, 6, 5, 3}},
        ChoiceCase{"OnlyThreeBelowTheirMaximum", eight_skills, 1, {0, 1, 3, 4, 6}, {}, {2, 5, 7}},
        ChoiceCase{"EightOwnedAllAtMaximum", eleven_skills, 1, {0, 1, 2, 3, 4, 5, 6, 7}, {}, {}},
        ChoiceCase{"EightOwnedOnlyTheyGrow", eleven_skills, 1, {0, 1, 2, 3, 4, 5}, {6, 9}, {6, 9}},
        ChoiceCase{"SevenOwnedAnEighthCanBeLearnt", eleven_skills, 1, {0, 1, 2, 3, 4, 5, 7}, {}, {6, 9, 10, 8}}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

// owned_skills() replaces the list it is given (seeded here with skills[0]) by the owned skills in
// the manager's order. So skills[2] comes before skills[6], although skills[6] was raised first.
TEST(SkillsManagerTest, OwnedSkillsInOrderAndResetOnlyForOwned)
{
    testsupport::TempDir dir;
    SkillGame game;
    game.manager.load_skills(tasks_file(dir, eleven_skills));
    const lx::SkillList& skills = game.manager.skills();
    raise(*skills[6], 1);  // the time bonus
    raise(*skills[2], 2);
    lx::SkillList owned{skills[0]};
    game.manager.owned_skills(owned);
    EXPECT_EQ(owned, (lx::SkillList{skills[2], skills[6]}));
    EXPECT_EQ(game.manager.count_owned(), 2);
}

TEST(SkillsManagerTest, PointsMultiplierFollowsThePointsSkillAndIsSaved)
{
    testsupport::TempDir dir;
    SkillGame game;
    game.manager.load_skills(tasks_file(dir, "<points_k levels=\"1.1 1.25\"/>"));
    // Before the points skill is owned, apply() leaves the multiplier at 1; at level 1 of the
    // table it becomes 1.1.
    game.manager.apply(0.02f);
    EXPECT_FLOAT_EQ(game.manager.points_multiplier(), 1.0f);
    game.manager.skills()[0]->level_up();
    game.manager.apply(0.02f);
    EXPECT_FLOAT_EQ(game.manager.points_multiplier(), 1.1f);

    lx::SkillsManager read;
    // A fresh manager read from the saved bytes gets the multiplier and the owned, non-maximal
    // points skill, which sits first because the file has no bonus skills.
    load_bytes(read, saved(game.manager));
    EXPECT_FLOAT_EQ(read.points_multiplier(), 1.1f);
    // The seven tables are always made, the missing ones empty.
    ASSERT_EQ(read.skills().size(), 7u);
    EXPECT_EQ(read.count_owned(), 1);
    EXPECT_TRUE(read.skills()[0]->is_owned());
    EXPECT_FALSE(read.skills()[0]->is_max_level());
}

TEST(SkillsManagerTest, SavedFormWithoutSkillsIsReadAndWrittenBackByteForByte)
{
    // The manager's form: two u32 values (the second the skill count, 0 here), four null links and
    // the multiplier as a 32-bit float.
    const std::string fixture = u32(0) + u32(0) + null_link() + null_link() + null_link() + null_link() + f32(1.5f);
    lx::SkillsManager manager;
    manager.set_points_multiplier(1.5f);
    EXPECT_EQ(saved(manager), fixture);

    // A count of -2 is followed by the real count.
    const std::string marked = u32(0) + u32(0xFFFFFFFEu) + u32(0) + null_link() + null_link() + null_link() +
                               null_link() + f32(1.5f);
    // Both forms read into the same manager, and writing it back gives the plain form, so the -2
    // marker is not kept.
    for (const std::string& bytes : {fixture, marked}) {
        lx::SkillsManager read;
        load_bytes(read, bytes);
        EXPECT_FLOAT_EQ(read.points_multiplier(), 1.5f);
        EXPECT_EQ(saved(read), fixture);
    }
}

} // namespace
} // namespace skilltest
