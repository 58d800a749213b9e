/*
 * Tests single skills built directly against a SkillGame, with a PictureSkin supplying the
 * description texts below. It covers the level-change skills that set one game setting after each
 * change of level, and the level-start skills (time bonus, stars, bonuses at start) that act once
 * per game level. It also covers the timed sudden bonus and the saved byte form of each kind.
 * Random placement is made repeatable by seeding with crt_srand first, and a countdown of 15 takes
 * fifteen apply(1.0f) calls.
 */
#include "SkillsFixture.h"

#include "platform/system/crt_random.h"
#include "support/PictureSkin.h"

#include <gtest/gtest.h>

namespace skilltest {
namespace {

// Placeholders are filled from the current level: points 1.1 shows 10 and star 1.5 shows 50 (the
// part above 1 as a percent). Bottle 0.8 shows 20 (the part below 1), freeze 14.5 shows 14, and
// easy life shows the resulting inc_points, not the table value.
const char* const description_texts = R"(
  <skills_descriptions>
    <level_names l1="one" l2="two" l3="three"/>
    <points_k desc="points %k% %level%"/>
    <bottle_k desc="bottle %k% %level%"/>
    <freeze_time desc="freeze %time% %level%"/>
    <easy_life desc="life %points% %level%"/>
    <star_prob desc="star %k% %level%"/>
    <time_bonus desc="time %time% %level%"/>
    <stars_at_start desc="stars %count% %level%"/>
    <bonus_at_start x2="start x2 %count% %level%"/>
    <sudden_bonus_arrive bomb="bomb %time% %level%"/>
  </skills_descriptions>
)";

TEST(LevelChangeSkillTest, EachSetsItsSettingOnceAfterALevelChangeAndDescribesIt)
{
    testsupport::PictureSkin skin({}, {}, "", description_texts);
    SkillGame game;
    lx::PointsKSkill points(game.link(), {1.1f, 1.25f}, "root/skills/points_k");
    lx::BottleKSkill bottle(game.link(), {0.8f}, "root/skills/bottle_k");
    lx::FreezeTimeSkill freeze(game.link(), {14.5f}, "root/skills/freeze_time");
    lx::EasyLifeSkill life(game.link(), {2000}, "root/skills/easy_life");
    lx::StarProbSkill star(game.link(), {1.5f}, "root/skills/star_prob");

    // Level 0 changes nothing.
    for (lx::Skill* skill : std::initializer_list<lx::Skill*>{&points, &bottle, &freeze, &life, &star})
        skill->apply(0.02f);
    EXPECT_FLOAT_EQ(game.manager.points_multiplier(), 1.0f);
    EXPECT_FLOAT_EQ(game.glass.drain_k(), 1.0f);
    // 10.5 is the freeze setting before any skill sets it; at level 1 it is replaced by the table
    // value, not added to.
    EXPECT_FLOAT_EQ(game.freeze_setting()->seconds(), 10.5f);
    EXPECT_EQ(game.lives_->inc_points(), 10000);
    EXPECT_FLOAT_EQ(game.weights.probability('*'), 2.0f);

    for (lx::Skill* skill : std::initializer_list<lx::Skill*>{&points, &bottle, &freeze, &life, &star}) {
        skill->level_up();
        skill->apply(0.02f);
    }
    EXPECT_FLOAT_EQ(game.manager.points_multiplier(), 1.1f);
    EXPECT_EQ(points.description(), "points 10 one");
    EXPECT_FLOAT_EQ(game.glass.drain_k(), 0.8f);
    EXPECT_EQ(bottle.description(), "bottle 20 one");
    EXPECT_FLOAT_EQ(game.freeze_setting()->seconds(), 14.5f);
    EXPECT_EQ(freeze.description(), "freeze 14 one");
    // Easy life subtracts its value from the base: 10000 - 2000 = 8000.
    EXPECT_EQ(game.lives_->inc_points(), 8000);
    EXPECT_EQ(life.description(), "life 8000 one");
    // The star skill multiplies the '*' weight: 2.0 x 1.5 = 3.0.
    EXPECT_FLOAT_EQ(game.weights.probability('*'), 3.0f);
    EXPECT_EQ(star.description(), "star 50 one");

    // Applied once: a setting changed since stays until the level changes again.
    game.manager.set_points_multiplier(3.0f);
    points.apply(0.02f);
    EXPECT_FLOAT_EQ(game.manager.points_multiplier(), 3.0f);
    // The new level sets the second table value, 1.25, over the 3.0 set by hand.
    points.level_up();
    points.apply(0.02f);
    EXPECT_FLOAT_EQ(game.manager.points_multiplier(), 1.25f);
    EXPECT_EQ(points.description(), "points 25 two");
    EXPECT_TRUE(points.is_max_level());
}

TEST(LevelStartSkillTest, TimeBonusActsOncePerLevelAgainAfterResetNotTwiceAfterALoad)
{
    testsupport::TempDir dir;
    SkillGame game;
    game.manager.load_skills(tasks_file(dir, "<time_bonus levels=\"10 20\"/>"));
    // With only time_bonus in the file, the seven tables still come in their fixed order, putting
    // it third after points_k and freeze_time.
    lx::Skill& time = *game.manager.skills()[2];
    ASSERT_NE(dynamic_cast<lx::TimeBonusSkill*>(&time), nullptr);

    game.manager.apply(0.02f);
    EXPECT_FLOAT_EQ(game.clock.limit(), 100.0f);  // not owned
    time.level_up();
    game.manager.apply(0.02f);
    // A second apply() in the same level adds nothing: 100 + 10 once gives 110.
    game.manager.apply(0.02f);
    EXPECT_FLOAT_EQ(game.clock.limit(), 110.0f);

    // A life lost: the level is played again from its limit and gets the seconds again.
    game.clock.set(100.0f);
    // reset_owned() lets owned level-start skills act again in the same level.
    game.manager.reset_owned();
    game.manager.apply(0.02f);
    EXPECT_FLOAT_EQ(game.clock.limit(), 110.0f);

    // The next level.
    game.stat.next_level();
    game.clock.set(90.0f);
    // Another level gives 90 + 10 = 100.
    game.manager.apply(0.02f);
    EXPECT_FLOAT_EQ(game.clock.limit(), 100.0f);

    // Saved in the middle of the level and read back: no second helping.
    lx::SkillsManager read;
    load_bytes(read, saved(game.manager));
    ASSERT_EQ(read.skills().size(), 7u);
    auto* loaded = dynamic_cast<lx::TimeBonusSkill*>(read.skills()[2].get());
    ASSERT_NE(loaded, nullptr);
    // The marker matches the level reached by next_level(); because it is kept through the load,
    // apply() in that level adds nothing.
    EXPECT_EQ(loaded->marker(), 2);
    // attach() gives the loaded skill the running game's links before it acts.
    loaded->attach(game.manager);  // the link of the running game
    loaded->apply(0.02f);
    EXPECT_FLOAT_EQ(game.clock.limit(), 100.0f);
}

TEST(LevelStartSkillTest, StarsFillTheTopLineAndDescribeTheirCount)
{
    testsupport::PictureSkin skin({}, {}, "", description_texts);
    platform::crt_srand(3);
    struct Case {
        std::string letters;
        std::string stars;  // the line afterwards; '?' any letter that may have become a star
        int expected_stars;
    };
    // With a table of {2}, two stars among four letters give 4. With one letter left, only it can
    // change, giving 6, and an all-star line stays 6.
    const Case cases[] = {
        {"ab*de*", "", 4},  // two more among four letters
        {"*a****", "******", 6},  // fewer letters than stars: all of them
        {"******", "******", 6},  // nothing to change
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letters);
        SkillGame game(static_cast<int>(c.letters.size()));
        for (std::size_t i = 0; i < c.letters.size(); ++i)
            game.cells()[i]->set_letter(c.letters[i]);
        lx::StarsAtStartSkill stars(game.link(), {2}, "root/skills/stars_at_start");
        stars.level_up();
        stars.apply(0.02f);
        std::string line;
        for (const lx::CellRef& cell : game.cells())
            line += cell->letter();
        EXPECT_EQ(std::count(line.begin(), line.end(), '*'), c.expected_stars) << line;
        for (std::size_t i = 0; i < line.size(); ++i)
            EXPECT_TRUE(line[i] == '*' || line[i] == c.letters[i]) << line;
        EXPECT_EQ(stars.description(), "stars 2 one");
    }
    // No cell in the line: nothing happens.
    SkillGame empty(0);
    lx::StarsAtStartSkill stars(empty.link(), {2}, "root/skills/stars_at_start");
    stars.level_up();
    stars.apply(0.02f);
    // Even with no cells, the skill marks level 1 as done.
    EXPECT_EQ(stars.marker(), 1);
}

TEST(LevelStartSkillTest, BonusesAtStartSkipHiddenCellsAndSpendUnknownNames)
{
    testsupport::PictureSkin skin({}, {}, "", description_texts);
    platform::crt_srand(5);
    SkillGame game(6);
    // Only cell 4 stays visible, so the one bonus of level 1 must land there.
    for (std::size_t i = 0; i < 6; ++i) {
        if (i != 4)
            game.cells()[i]->hide();
    }
    lx::BonusAtStartSkill x2(game.link(), game.bonuses, game.generator_, "x2", {1, 3}, "root/skills/bonus_at_start/x2");
    x2.level_up();
    x2.apply(0.02f);
    ASSERT_EQ(game.bonus_count(), 1);
    EXPECT_EQ(game.bonuses->entries()[0].first, game.cells()[4]);
    EXPECT_EQ(x2.description(), "start x2 1 one");

    // The next level: three more wanted, but no visible cell is free.
    game.stat.next_level();
    x2.level_up();
    x2.apply(0.02f);
    // Cell 4 counts as taken once it holds a bonus, so the count stays at 1.
    EXPECT_EQ(game.bonus_count(), 1);

    // A name the generator does not know places nothing.
    SkillGame other(6);
    lx::BonusAtStartSkill unknown(other.link(), other.bonuses, other.generator_, "nothing", {2}, "p");
    unknown.level_up();
    unknown.apply(0.02f);
    EXPECT_EQ(other.bonus_count(), 0);
    // The generator is asked once per wanted bonus, two at level 1, even though each answer is
    // null.
    EXPECT_EQ(other.generator_->asked, (std::vector<std::string>{"nothing", "nothing"}));
}

TEST(SuddenBonusArriveSkillTest, FirstBonusOneFullPeriodAfterArmingThenEveryPeriod)
{
    testsupport::PictureSkin skin({}, {}, "", description_texts);
    platform::crt_srand(11);
    SkillGame game(6);
    lx::SuddenBonusArriveSkill bomb(game.grid, game.bonuses, game.generator_, "bomb", {15.0f, 7.5f},
                                    "root/skills/sudden_bonus_arrive/bomb");
    bomb.apply(1.0f);
    EXPECT_FALSE(bomb.armed());  // level 0
    bomb.level_up();
    EXPECT_EQ(bomb.description(), "bomb 15 one");
    // The apply() that arms the skill only loads the countdown with the level's period. Counting
    // starts with the next call, so the first bonus comes on the fifteenth call after it.
    bomb.apply(1.0f);
    EXPECT_TRUE(bomb.armed());
    EXPECT_FLOAT_EQ(bomb.countdown(), 15.0f);
    for (int second = 1; second < 15; ++second)
        bomb.apply(1.0f);
    EXPECT_EQ(game.bonus_count(), 0);
    bomb.apply(1.0f);
    EXPECT_EQ(game.bonus_count(), 1);
    // Each further period of 15 seconds places one more.
    for (int second = 0; second < 15; ++second)
        bomb.apply(1.0f);
    EXPECT_EQ(game.bonus_count(), 2);

    bomb.level_up();
    EXPECT_EQ(bomb.description(), "bomb 7.5 two");

    // No free cell: the period passes without a bonus.
    for (const lx::CellRef& cell : game.cells())
        cell->hide();
    // Twenty seconds cover more than two 7.5-second periods, and none places a bonus.
    for (int step = 0; step < 20; ++step)
        bomb.apply(1.0f);
    EXPECT_EQ(game.bonus_count(), 2);

    // Attached afresh (to the manager's links), the clock starts over.
    bomb.attach(game.manager);
    // attach() clears the armed flag and the countdown, so the first bonus again waits a full
    // period after re-arming.
    EXPECT_FALSE(bomb.armed());
    EXPECT_EQ(bomb.countdown(), 0.0f);
}

TEST(SuddenBonusArriveSkillTest, AWordCellAndABonusCellAreNotFreeAndNoCellsMeansNothing)
{
    platform::crt_srand(2);
    SkillGame game(3);
    // Cell 0 already holds a bonus and cell 1 is linked to cell 2, so neither is free. With a
    // period of 1, the arming call and one more place the bonus on cell 2.
    game.bonuses->attach(game.cells()[0], std::make_shared<boardtest::CountingBonus>());
    game.cells()[1]->set_linked(game.cells()[2]);
    lx::SuddenBonusArriveSkill bomb(game.grid, game.bonuses, game.generator_, "bomb", {1.0f}, "p");
    bomb.level_up();
    bomb.apply(1.0f);
    bomb.apply(1.0f);
    ASSERT_EQ(game.bonus_count(), 2);
    EXPECT_EQ(game.bonuses->entries()[1].first, game.cells()[2]);

    SkillGame empty(0);
    lx::SuddenBonusArriveSkill none(empty.grid, empty.bonuses, empty.generator_, "bomb", {1.0f}, "p");
    none.level_up();
    none.apply(1.0f);
    none.apply(1.0f);
    EXPECT_EQ(empty.bonus_count(), 0);
    // With no cells the generator is never asked, unlike an unknown name, which is asked for each
    // wanted bonus.
    EXPECT_TRUE(empty.generator_->asked.empty());
}

// ---------------------------------------------------------------- saved forms

struct FormCase {
    // name labels the case, make builds a default skill, bytes is the hand-written saved form, and
    // check inspects the skill after reading.
    std::string name;
    std::function<std::shared_ptr<lx::Skill>()> make;
    std::string bytes;
    std::function<void(lx::Skill&)> check;
};

std::ostream& operator<<(std::ostream& out, const FormCase& c) { return out << c.name; }

class SkillFormTest : public ::testing::TestWithParam<FormCase> {};

// Reading and then writing back must give the same bytes, so each case pins both load() and save()
// of one skill kind.
TEST_P(SkillFormTest, ReadsTheHandWrittenFormAndWritesItBackByteForByte)
{
    const FormCase& c = GetParam();
    const std::shared_ptr<lx::Skill> skill = c.make();
    load_bytes(*skill, c.bytes);
    c.check(*skill);
    EXPECT_EQ(saved(*skill), c.bytes);
}

template <class T>
std::function<std::shared_ptr<lx::Skill>()> maker()
{
    // Each kind needs a default constructor, so a fresh object can be read into.
    return [] { return std::make_shared<T>(); };
}

// A float table: a u32 count, then the values; ints_2 has the same layout with u32 values.
const std::string floats_2 = u32(2) + f32(1.5f) + f32(2.5f);
const std::string ints_2 = u32(2) + u32(3) + u32(7);

INSTANTIATE_TEST_SUITE_P(
    Forms, SkillFormTest,
    ::testing::Values(
        FormCase{"PointsK", maker<lx::PointsKSkill>(),
                 u32(0) + null_link() + floats_2 + text("root/skills/points_k") + u32(2) + u32(1),
                 [](lx::Skill& s) {
                     // Points form: u32 0, a null link, the table, the icon path as a u32 length
                     // and its bytes, then the level and one more u32.
                     auto& k = dynamic_cast<lx::PointsKSkill&>(s);
                     EXPECT_EQ(k.level(), 2);
                     EXPECT_EQ(k.values(), (std::vector<float>{1.5f, 2.5f}));
                     EXPECT_EQ(k.icon_path(), "root/skills/points_k");
                 }},
        FormCase{"BottleK", maker<lx::BottleKSkill>(),
                 u32(0) + null_link() + floats_2 + text("b") + u32(1) + u32(0),
                 [](lx::Skill& s) { EXPECT_EQ(dynamic_cast<lx::BottleKSkill&>(s).level(), 1); }},
        FormCase{"FreezeTime", maker<lx::FreezeTimeSkill>(),
                 u32(0) + null_link() + floats_2 + text("f") + u32(2) + u32(2),
                 [](lx::Skill& s) { EXPECT_TRUE(s.is_max_level()); }},
        FormCase{"EasyLife", maker<lx::EasyLifeSkill>(),
                 u32(0) + null_link() + ints_2 + text("e") + u32(1) + u32(1) + u32(9000),
                 [](lx::Skill& s) {
                     // Easy life adds its base, 9000, as a last u32 after the same layout.
                     auto& life = dynamic_cast<lx::EasyLifeSkill&>(s);
                     EXPECT_EQ(life.level(), 1);
                     EXPECT_EQ(life.base(), 9000);
                 }},
        FormCase{"StarProb", maker<lx::StarProbSkill>(),
                 u32(0) + null_link() + floats_2 + f32(0.25f) + text("s") + u32(1) + u32(1),
                 [](lx::Skill& s) {
                     // Star probability puts its base as a float between the table and the icon
                     // path.
                     auto& star = dynamic_cast<lx::StarProbSkill&>(s);
                     EXPECT_EQ(star.base(), 0.25f);
                     EXPECT_EQ(star.icon_path(), "s");
                     EXPECT_EQ(star.level(), 1);
                 }},
        FormCase{"TimeBonus", maker<lx::TimeBonusSkill>(),
                 u32(0) + null_link() + floats_2 + text("t") + u32(1) + u32(4),
                 [](lx::Skill& s) {
                     // The time bonus keeps its marker, 4, in the last u32.
                     auto& time = dynamic_cast<lx::TimeBonusSkill&>(s);
                     EXPECT_EQ(time.level(), 1);
                     EXPECT_EQ(time.marker(), 4);
                 }},
        FormCase{"StarsAtStart", maker<lx::StarsAtStartSkill>(),
                 u32(0) + null_link() + text("st") + u32(1) + ints_2 + u32(0xFFFFFFFFu),
                 [](lx::Skill& s) {
                     // Stars at start put the icon path and level before the table, and 0xFFFFFFFF
                     // reads back as marker -1; level 1 of two is not the maximum.
                     auto& stars = dynamic_cast<lx::StarsAtStartSkill&>(s);
                     EXPECT_EQ(stars.icon_path(), "st");
                     EXPECT_EQ(stars.level(), 1);
                     EXPECT_EQ(stars.marker(), -1);
                     EXPECT_FALSE(stars.is_max_level());
                 }},
        FormCase{"BonusAtStart", maker<lx::BonusAtStartSkill>(),
                 u32(0) + null_link() + null_link() + null_link() + text("x2") + text("root/skills/bonus_at_start/x2") +
                     u32(2) + ints_2 + u32(3),
                 [](lx::Skill& s) {
                     // Bonus at start: three null links, the bonus name, the icon path, the level,
                     // the count table and the marker.
                     auto& bonus = dynamic_cast<lx::BonusAtStartSkill&>(s);
                     EXPECT_EQ(bonus.bonus_name(), "x2");
                     EXPECT_EQ(bonus.icon_path(), "root/skills/bonus_at_start/x2");
                     EXPECT_EQ(bonus.level(), 2);
                     EXPECT_EQ(bonus.marker(), 3);
                 }},
        FormCase{"SuddenBonusArrive", maker<lx::SuddenBonusArriveSkill>(),
                 u32(0) + null_link() + null_link() + null_link() + text("bomb") + floats_2 + text("i") + u32(1) +
                     f32(0.75f) + std::string(1, '\1'),
                 [](lx::Skill& s) {
                     // Sudden bonus: three null links, the name, the period table, the icon path,
                     // the level, the countdown as a float and a single byte for armed.
                     auto& bomb = dynamic_cast<lx::SuddenBonusArriveSkill&>(s);
                     EXPECT_EQ(bomb.bonus_name(), "bomb");
                     EXPECT_EQ(bomb.icon_path(), "i");
                     EXPECT_EQ(bomb.level(), 1);
                     EXPECT_EQ(bomb.countdown(), 0.75f);
                     EXPECT_TRUE(bomb.armed());
                 }}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return info.param.name; });

} // namespace
} // namespace skilltest
