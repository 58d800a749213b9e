// Drawing bonuses: the global factors, the weighted pick and its odds, the level's
// weights, and the placement after a submit.
#include "BonusFixture.h"

#include "core/Log.h"
#include "game/app/GameLog.h"
#include "game/core/ActiveProfile.h"
#include "platform/system/crt_random.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <typeinfo>

namespace {

using namespace bonustest;

// Writes the body inside global_bonus_prob under a levels_file root to levels.xml in dir and
// returns its path. Every call overwrites that one file, so a table has to be built from it before
// the next call.
std::string levels_file(const testsupport::TempDir& dir, const std::string& body)
{
    const std::string path = dir.file("levels.xml");
    testsupport::write_file(path, "<levels_file><global_bonus_prob>" + body + "</global_bonus_prob></levels_file>");
    return path;
}

// ---------------------------------------------------------------------------
// GlobalBonusProbability::factor

struct FactorCase {
    // Used both as the test's name suffix and as PrintTo's output.
    const char* name;
    // The number of removed cells, which selects the length row of the table.
    int removed;
    // The placement, counted from 1: k1 is placement 1, so index 0 matches no factor.
    int index;
    float factor;
};

// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const FactorCase& c, std::ostream* os) { *os << c.name; }

class GlobalFactor : public ::testing::TestWithParam<FactorCase> {
protected:
    // The table is built once and shared by every case. dir is a function-local static, so its
    // file stays until the process ends.
    static void SetUpTestSuite()
    {
        static testsupport::TempDir dir;
        // Lengths 3 to 5, then a gap before 7: the table ends at 5.
        probability = new lx::GlobalBonusProbability(levels_file(
            dir, "<len_3 k1=\"0.3\"/><len_4 k1=\"0.4\" k2=\"0.2\"/><len_5 k1=\"0.5\" k2=\"0.25\" k3=\"0.1\" k5=\"9\"/>"
                 "<len_7 k1=\"7\"/>"));
    }
    // Resets the pointer so no later suite sees a deleted table.
    static void TearDownTestSuite()
    {
        delete probability;
        probability = nullptr;
    }
    static inline lx::GlobalBonusProbability* probability = nullptr;
};

TEST_P(GlobalFactor, FactorOfRemovedCellsAndPlacement)
{
    EXPECT_FLOAT_EQ(probability->factor(GetParam().removed, GetParam().index), GetParam().factor);
}

// Traced cases: 6 removed is above the highest length 5, so len_5's k2 gives 0.25. len_5 has k5
// but no k4, so placement 5 reads nothing and gives 0. Length 7 lies past the gap, so 7 removed
// uses len_5's k1 of 0.5 and never len_7's 7.
INSTANTIATE_TEST_SUITE_P(
    Table, GlobalFactor,
    ::testing::Values(FactorCase{"below_the_lowest_length", 2, 1, 0.0f}, FactorCase{"no_length_zero", 0, 1, 0.0f},
                      FactorCase{"lowest_length", 3, 1, 0.3f}, FactorCase{"second_placement", 4, 2, 0.2f},
                      FactorCase{"placement_beyond_the_factors", 4, 3, 0.0f},
                      FactorCase{"factors_stop_at_the_first_gap", 5, 5, 0.0f},
                      FactorCase{"highest_length", 5, 3, 0.1f},
                      FactorCase{"above_the_highest_uses_the_highest", 6, 2, 0.25f},
                      FactorCase{"a_length_after_the_gap_is_never_read", 7, 1, 0.5f},
                      FactorCase{"placement_zero", 4, 0, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GlobalFactorFile, LengthsAndTheirEnds)
{
    testsupport::TempDir dir;
    const lx::GlobalBonusProbability table(
        levels_file(dir, "<len_3 k1=\"0.3\"/><len_4 k1=\"0.4\"/><len_5 k1=\"0.5\"/><len_7 k1=\"7\"/>"));
    // Only 3, 4 and 5 count: len_6 is missing, so len_7 is left out.
    EXPECT_EQ(table.lowest_length(), 3);
    EXPECT_EQ(table.highest_length(), 5);
    EXPECT_EQ(table.lengths().size(), 3u);

    // A file that does not exist gives an empty table and no exception.
    const lx::GlobalBonusProbability missing(dir.file("absent.xml"));
    EXPECT_TRUE(missing.lengths().empty());
    EXPECT_FLOAT_EQ(missing.factor(4, 1), 0.0f);

    // Nothing within the first eleven lengths: no table.
    const lx::GlobalBonusProbability far(levels_file(dir, "<len_12 k1=\"1\"/>"));
    EXPECT_TRUE(far.lengths().empty());
    EXPECT_FLOAT_EQ(far.factor(12, 1), 0.0f);

    // A first length after ten missing ones still ends at the next gap, so its factors
    // serve every longer word.
    const lx::GlobalBonusProbability late(levels_file(dir, "<len_11 k1=\"0.6\"/>"));
    EXPECT_EQ(late.lowest_length(), 11);
    EXPECT_EQ(late.highest_length(), 11);
    // 14 is above the highest length 11, so it reads len_11's k1.
    EXPECT_FLOAT_EQ(late.factor(14, 1), 0.6f);
}

TEST(GlobalFactorFile, AFactorThatIsNotANumberThrowsTheConversionErrorLoggedWithItsKey)
{
    testsupport::TempDir dir;
    const std::string path = levels_file(dir, "<len_2 k1=\"0.5\" k2=\"lots\"/>");
    const std::string log_path = dir.file("log.txt");
    {
        // open_truncate empties the log file so the search below sees only this test's output.
        quarn::LogStream stream{log_path.c_str(), quarn::open_out | quarn::open_truncate};
        lx::game_log().set_stream(&stream);
        // The bad value is read while the table is built, so the constructor itself throws.
        EXPECT_THROW(lx::GlobalBonusProbability table(path), std::domain_error);
        // Flushing before the stream is detached ensures the log text is on disk for read_file.
        stream.flush();
        // Detaching the log before the block ends keeps game_log from holding a pointer to the
        // destroyed stream.
        lx::game_log().set_stream(nullptr);
    }
    // The logged line names the key by its path and gives the raw value in quotes.
    EXPECT_NE(testsupport::read_file(log_path).find("global_bonus_prob/len_2/@k2 = \"lots\""), std::string::npos);
}

// ---------------------------------------------------------------------------
// SimpleBonusGenerator

class Generator : public ::testing::Test {
protected:
    // The seed makes the draws repeatable. The fixture's members are built in declaration order:
    // skin first, then game, then the generator, whose prototypes need the skin's pictures (a
    // missing picture makes construction throw).
    Generator() : generator(game.calculator, game.link(), game.applier) { platform::crt_srand(7); }

    BonusSkin skin;
    BonusGame game;
    lx::SimpleBonusGenerator generator;
};

TEST_F(Generator, HoldsOnePrototypeOfEachKindByItsDataFileName)
{
    // The data file name maps to the kind: the three jewel pictures share the kind "jewel", and
    // lightning_ball is the kind "lightning_bolt".
    const std::map<std::string, std::string> kinds = {
        {"bomb", "bomb"}, {"freeze", "freeze"}, {"jewel_1", "jewel"}, {"jewel_2", "jewel"}, {"jewel_3", "jewel"},
        {"lightning_ball", "lightning_bolt"}, {"new_row", "new_row"}, {"sota", "sota"}, {"x2", "x2"}};
    ASSERT_EQ(generator.prototypes().size(), kinds.size());
    for (const auto& [name, kind] : kinds) {
        const lx::BonusRef made = generator.bonus_by_name(name);
        ASSERT_TRUE(made) << name;
        EXPECT_EQ(made->kind(), kind);
        // Each call returns a new object, so a test can change it without touching the generator's
        // prototype.
        EXPECT_NE(made, generator.prototypes().at(name)) << "a clone, not the prototype";
    }
    // An unknown name gives an empty reference instead of throwing.
    EXPECT_FALSE(generator.bonus_by_name("nothing"));
    EXPECT_EQ(static_cast<lx::JewelBonus&>(*generator.bonus_by_name("jewel_2")).skin_path(), "root/bonuses/jewel_2");
}

struct PickCase {
    const char* name;
    std::vector<std::pair<std::string, float>> entries; // "" for a nothing entry
    float k;
    // -1 suits tables whose exact count depends on the seeded draws.
    int bonuses;                                        // of 200 draws: -1 some but not all
};

void PrintTo(const PickCase& c, std::ostream* os) { *os << c.name; }

class Pick : public Generator, public ::testing::WithParamInterface<PickCase> {};

TEST_P(Pick, CountOfBonusesOver200Draws)
{
    const PickCase& c = GetParam();
    for (const auto& [name, weight] : c.entries)
        generator.add_entry(name.empty() ? nullptr : generator.bonus_by_name(name), weight);
    int made = 0;
    for (int i = 0; i < 200; ++i)
        if (const lx::BonusRef bonus = generator.pick(c.k)) {
            ++made;
            // A picked bonus is not placed yet, so it has no cell.
            EXPECT_FALSE(bonus->cell());
        }
    if (c.bonuses < 0) {
        EXPECT_GT(made, 0);
        EXPECT_LT(made, 200);
    } else {
        EXPECT_EQ(made, c.bonuses);
    }
}

// With a single bomb and no nothing entry, every draw yields a bomb whatever its weight or k. A
// zero-weight bomb next to a nothing entry never wins. A k of zero or below draws nothing, even
// from a non-empty table.
INSTANTIATE_TEST_SUITE_P(
    Tables, Pick,
    ::testing::Values(PickCase{"no_entries", {}, 1.0f, 0}, PickCase{"k_zero", {{"x2", 1.0f}}, 0.0f, 0},
                      PickCase{"k_negative", {{"x2", 1.0f}}, -1.0f, 0},
                      PickCase{"only_nothing", {{"", 1.0f}, {"", 3.0f}}, 5.0f, 0},
                      PickCase{"one_prototype_no_nothing", {{"bomb", 0.5f}}, 0.3f, 200},
                      PickCase{"zero_weight_prototype_and_nothing", {{"bomb", 0.0f}, {"", 1.0f}}, 1.0f, 0},
                      PickCase{"mixed", {{"bomb", 1.0f}, {"", 1.0f}}, 1.0f, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Generator, KDrawsNoRandomNumberWhenItIsNotAboveZero)
{
    generator.add_entry(generator.bonus_by_name("x2"), 1.0f);
    // The same seed is set twice: if pick(0) consumed a value, the next crt_rand would differ from
    // first.
    platform::crt_srand(11);
    const int first = platform::crt_rand();
    platform::crt_srand(11);
    EXPECT_FALSE(generator.pick(0.0f));
    EXPECT_EQ(platform::crt_rand(), first);
}

TEST_F(Generator, TheEntryIsChosenByTheDrawnValueInTableOrder)
{
    // Spans with k = 2: x2 0..2, nothing 2..5, bomb 5..6 of a total of 6.
    generator.add_entry(generator.bonus_by_name("x2"), 1.0f);
    generator.add_entry(nullptr, 3.0f);
    generator.add_entry(generator.bonus_by_name("bomb"), 0.5f);
    platform::crt_srand(99);
    std::vector<int> values;
    for (int i = 0; i < 300; ++i)
        values.push_back(platform::crt_rand());
    platform::crt_srand(99);
    std::map<std::string, int> seen;
    for (int value : values) {
        // The test mirrors the generator's mapping of a random value onto the weighted total of 6:
        // 1 * 2 + 3 + 0.5 * 2.
        const float drawn = static_cast<float>(value) / 32767.0f * 6.0f;
        // Only value 32767 gives exactly 6.0, which lies outside bomb's half-open span, so the
        // expected result is nothing.
        const std::string expected = drawn < 2.0f ? "x2" : drawn < 5.0f ? "none" : drawn < 6.0f ? "bomb" : "none";
        const lx::BonusRef bonus = generator.pick(2.0f);
        const std::string got = bonus ? bonus->kind() : "none";
        EXPECT_EQ(got, expected) << "value " << value;
        ++seen[got];
    }
    // The 300 seeded values reach all three outcomes, so each span is exercised.
    EXPECT_EQ(seen.size(), 3u);
}

// k scales the real bonuses against the nothing weight: chance k W / (k W + Z).
struct OddsCase {
    float k;
    float bonus_weight;
    float nothing_weight;
};

// Prints as, for example, "k 1 W 1 Z 3", which also becomes the case's test name.
void PrintTo(const OddsCase& c, std::ostream* os) { *os << "k " << c.k << " W " << c.bonus_weight << " Z " << c.nothing_weight; }

class Odds : public Generator, public ::testing::WithParamInterface<OddsCase> {};

TEST_P(Odds, TheShareOfBonusesOverSeededDrawsMatchesTheFormula)
{
    const OddsCase& c = GetParam();
    // The bonus weight W is split over two prototypes placed around the nothing entry, so their
    // sum is still W and table order does not matter.
    generator.add_entry(generator.bonus_by_name("freeze"), c.bonus_weight / 2);
    generator.add_entry(nullptr, c.nothing_weight);
    generator.add_entry(generator.bonus_by_name("jewel_1"), c.bonus_weight / 2);
    constexpr int draws = 20000;
    // Two seeds guard against one lucky sequence.
    for (unsigned seed : {1u, 2024u}) {
        platform::crt_srand(seed);
        int made = 0;
        for (int i = 0; i < draws; ++i)
            made += generator.pick(c.k) ? 1 : 0;
        // Worked: k 0.24, W 6.6, Z 12 gives 1.584 / 13.584, about 0.117. k 3, W 1, Z 3 gives 0.5.
        const double expected = c.k * c.bonus_weight / (c.k * c.bonus_weight + c.nothing_weight);
        // With 20000 draws, the 0.015 tolerance is several standard deviations of the sampled
        // share.
        EXPECT_NEAR(static_cast<double>(made) / draws, expected, 0.015) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Weights, Odds,
                         ::testing::Values(OddsCase{1.0f, 1.0f, 3.0f}, OddsCase{3.0f, 1.0f, 3.0f},
                                           OddsCase{0.24f, 6.6f, 12.0f}, OddsCase{0.08f, 6.6f, 12.0f}),
                         [](const auto& info) {
                             std::ostringstream name;
                             PrintTo(info.param, &name);
                             // case_name turns the printed text into the test's name.
                             return testsupport::case_name(name.str());
                         });

TEST_F(Generator, TheLevelsWeightsFillTheTableInNameOrderUnknownNamesDrawNothing)
{
    boardtest::FixedLevel level;
    level.no_bonuses = {{"x2", 2.0f}, {"nothing", 5.0f}, {"bomb", 1.0f}, {"mystery", 0.5f}};
    // This entry is gone after init, which leaves only the level's four names, so init replaces
    // the table rather than adding to it.
    generator.add_entry(generator.bonus_by_name("sota"), 9.0f);
    lx::LevelDataBonusGeneratorIniter(&level).init(generator);
    const auto& entries = generator.entries();
    // The level's names come out in sorted order: bomb, mystery, nothing, x2. Both mystery and
    // nothing get null prototypes but keep their weights.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].prototype->kind(), "bomb");
    EXPECT_FLOAT_EQ(entries[0].weight, 1.0f);
    EXPECT_FALSE(entries[1].prototype); // mystery
    EXPECT_FLOAT_EQ(entries[1].weight, 0.5f);
    EXPECT_FALSE(entries[2].prototype); // nothing
    EXPECT_FLOAT_EQ(entries[2].weight, 5.0f);
    EXPECT_EQ(entries[3].prototype->kind(), "x2");
    // The table's prototypes are clones: the generator's own stay its own.
    EXPECT_NE(entries[0].prototype, generator.prototypes().at("bomb"));
}

// ---------------------------------------------------------------------------
// Placement after a submit

class TutorialProfile : public lx::ActiveProfile {
public:
    int used_word_count() const override { return 0; }
    std::string name() const override { return "pupil"; }
    // The test flips this field to switch the tutorial off between placements.
    bool in_tutorial() const override { return tutorial; }
    bool tutorial = true;
};

class Placement : public Generator {
protected:
    // Runs after the Generator constructor, so the generator and its seed already exist. The
    // default-constructed table is replaced here.
    Placement()
    {
        // One factor of 1 for every placement; a bonus always comes when one is drawn.
        probability = lx::GlobalBonusProbability(levels_file(
            dir, "<len_1 k1=\"1\"/><len_2 k1=\"1\" k2=\"1\"/><len_3 k1=\"1\" k2=\"1\" k3=\"1\"/>"
                 "<len_4 k1=\"1\" k2=\"1\" k3=\"1\" k4=\"0\"/>"));
        // There is only an x2 entry and no nothing entry, so every draw with a positive k yields a
        // bonus.
        generator.add_entry(generator.bonus_by_name("x2"), 1.0f);
    }
    // Clears the profile source so a lambda that points at a test's local profile does not outlive
    // that test.
    ~Placement() override { lx::set_active_profile_source({}); }

    int place(int removed)
    {
        // Returns how many bonuses were placed.
        return lx::place_new_bonuses(removed, *game.grid, game.level, *game.bonuses, generator, probability);
    }

    testsupport::TempDir dir;
    lx::GlobalBonusProbability probability;
};

TEST_F(Placement, EachRemovedCellGivesAtMostOneBonusOnAVisibleFreeCellInsideTheBand)
{
    // Cells are 61 apart from x 100 and y 50: cell 8 is at x 588 and cell 17 at 588;111.
    game.build({"abcdefghi", "jklmnopqr"});
    // Cells 8 and 17 lie right of the band (x 588 + 60 > 600 is still inside by x; 100
    // + 8 * 61 = 588 < 600), so move two cells out of it and hide two others.
    game.cell(8)->set_position({640, 50});
    game.cell(17)->set_position({40, 111});
    game.cell(0)->hide();
    game.cell(9)->hide();
    int placed = 0;
    for (int round = 0; round < 30; ++round) {
        game.log.clear();
        const int now = place(3);
        // Three removed cells with factors 1, 1, 1 allow at most three per round, fewer once free
        // cells run out.
        EXPECT_LE(now, 3);
        EXPECT_EQ(game.log.size(), static_cast<std::size_t>(now)); // one appeared event each
        placed += now;
    }
    // Every placed bonus is still held, so no placement replaced an earlier bonus.
    EXPECT_EQ(static_cast<std::size_t>(placed), game.bonuses->size());
    EXPECT_GT(placed, 0);
    std::set<lx::Bonus*> distinct;
    for (const auto& [cell, bonus] : game.bonuses->entries()) {
        const int index = game.index_of(cell);
        EXPECT_NE(index, 0);
        EXPECT_NE(index, 9);
        EXPECT_NE(index, 8);
        EXPECT_NE(index, 17);
        EXPECT_EQ(bonus->cell(), cell);
        distinct.insert(bonus.get());
    }
    // Equal sizes show that no bonus object sits on two cells.
    EXPECT_EQ(distinct.size(), game.bonuses->size());
}

TEST_F(Placement, TheFactorOfEachPlacementDecides)
{
    game.build({"abcdefgh", "ijklmnop"});
    // Four removed cells: factors 1, 1, 1 and 0, so three bonuses each time.
    EXPECT_EQ(place(4), 3);
    EXPECT_EQ(place(4), 3);
    // No factors for five (the highest length is 4, its fourth factor is 0): three again.
    EXPECT_EQ(place(5), 3);
    // Zero removed cells place nothing.
    EXPECT_EQ(place(0), 0);
}

TEST_F(Placement, AFullBoardGivesNoBonusAfterTwentyTries)
{
    // Cell 0 holds a bomb and cell 1 is hidden, so no visible free cell remains.
    game.build({"ab"});
    game.put(0, std::make_shared<lx::BombBonus>(game.link(), game.applier));
    game.cell(1)->hide();
    game.log.clear();
    // The put's own appeared event was cleared just before, so an empty log means placement raised
    // no event.
    EXPECT_EQ(place(2), 0);
    EXPECT_TRUE(game.log.empty());
}

TEST_F(Placement, NothingIsPlacedDuringTheTutorial)
{
    game.build({"abcdefgh"});
    TutorialProfile profile;
    lx::set_active_profile_source([&profile] { return &profile; });
    EXPECT_EQ(place(3), 0);
    EXPECT_EQ(game.bonuses->size(), 0u);
    profile.tutorial = false;
    // The same board gives three bonuses once the profile leaves the tutorial, so the tutorial
    // alone blocked them.
    EXPECT_EQ(place(3), 3);
}

TEST_F(Placement, NoLevelsFilePlacesNoBonus)
{
    game.build({"abcdefgh"});
    // A missing file gives an empty table, whose factors are all 0.
    probability = lx::GlobalBonusProbability(dir.file("absent.xml"));
    EXPECT_EQ(place(3), 0);
    EXPECT_EQ(game.bonuses->size(), 0u);
}

} // namespace
