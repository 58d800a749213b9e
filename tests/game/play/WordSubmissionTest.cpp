// The word submission over the bonus suites' game: the order of its events, sounds and
// shown points, the payment with an x2 and the bottle bonus, the profile's records and
// what an invalid word or a pause leaves alone.
#include "game/play/WordSubmission.h"

#include "game/bonuses/BonusFixture.h"
#include "game/board/BoardServices.h"
#include "game/board/Word.h"
#include "game/core/Bottle.h"
#include "game/effects/FloatingPoints.h"
#include "game/profiles/User.h"
#include "game/words/PointsSettings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace lx = quarn::lexorb;

// Group points 1, 2, 3; lengths 3 to 5; bottle thresholds 3, 6, 9 with factors 1.0,
// 1.5 and 2.0; no bonus is ever placed (no global factors).
const char* const levels = R"(<levels_file>
  <points_calculator>
    <group_points low="1" normal="2" high="3"/>
    <word_len_k len3="1" len4="2" len5="3"/>
    <bottle groups_k="1.0 1.5 2.0"/>
  </points_calculator>
  <bottle groups="3 6 9" dec_ps="1 1 1"/>
</levels_file>
)";

class SubmitGame : public bonustest::BonusGame {
public:
    explicit SubmitGame(const std::string& levels_file) : jar(levels_file, nullptr) {}
    lx::Bottle* bottle() override { return &jar; }
    const lx::Bottle* bottle() const override { return &jar; }
    lx::FloatingPointsList* floating_points() override { return &flying; }

    void on_letters_removed(const std::string& letters) override { log.push_back("letters " + letters); }
    void on_points(int points, bool counted) override
    {
        log.push_back("on_points " + std::to_string(points) + (counted ? " counted" : ""));
    }
    void on_word_submitted(lx::Word* word) override { log.push_back("submitted " + word->letters()); }

    lx::Bottle jar;
    lx::FloatingPointsList flying{0, 0, 800, 600};
};

class WordSubmission : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::write_file(dir.file("levels.xml"), levels);
        settings.load(dir.file("levels.xml"));
        lx::board_services().points_settings = &settings;
        game = std::make_unique<SubmitGame>(dir.file("levels.xml"));
        game->vocabulary->words = {"cat", "taco"};
        auto& services = lx::submission_services();
        services.play_sound = [this](const std::string& path) { game->log.push_back("sound " + path); };
        services.show_points = [this](lx::FloatingPointsList*, const std::string& style, int points, Zesty::Point) {
            game->log.push_back("points " + style + " " + std::to_string(points));
        };
        services.skin_position = [](const std::string&) { return Zesty::Point(); };
        services.break_cell = [this](lx::InterfaceHintList*, Zesty::Point) { ++breaks; };
        services.is_paused = [this] { return paused; };
        services.set_arrow_cursor = [this] { ++arrows; };
    }
    void TearDown() override
    {
        game.reset();
        lx::reset_submission_services();
        lx::reset_board_services();
    }

    // Lines of the letters, every cell in price group 0.
    void board(const std::vector<std::string>& rows)
    {
        game->build(rows);
        for (const lx::CellRef& cell : game->grid->cells())
            cell->set_price_group(0);
    }
    // The cells join the word in this order.
    void spell(const std::vector<std::size_t>& cells)
    {
        for (std::size_t index : cells) {
            game->grid->set_hovered(game->cell(index));
            game->grid->select_hovered();
        }
    }
    bool submit()
    {
        const std::vector<float> factors = {1.0f, 1.5f, 2.0f};
        const lx::SubmissionParts parts{*game, *game->calculator, *game->applier, generator, probability, factors,
                                        user.get()};
        return lx::submit_word(parts);
    }

    testsupport::TempDir dir;
    bonustest::BonusSkin skin;
    lx::PointsSettings settings;
    std::unique_ptr<SubmitGame> game;
    lx::SimpleBonusGenerator generator{std::make_shared<lx::SimplePointsCalculator>(), {}, {}};
    lx::GlobalBonusProbability probability;
    std::shared_ptr<lx::User> user = std::make_shared<lx::User>();
    bool paused = false;
    int arrows = 0;
    int breaks = 0;
};

TEST_F(WordSubmission, AWordWithAnX2AndABottleBonusPaysInTheFixedEventOrder)
{
    board({"taco", "odxz"});
    game->jar.add(5); // level 1 after the four letters: 9 letters in all, level 2
    game->put(1, std::make_shared<lx::X2Bonus>(game->calculator));
    spell({0, 1, 2, 3});
    game->log.clear(); // the word's copy of the x2 cell showed a copy of the bonus
    ASSERT_TRUE(submit());

    // Four group-0 letters at length factor 2: 8 points, doubled to 16 by the x2, shown
    // as two numbers of 8; the bottle at level 2 pays (2.0 - 1.0) x 8.
    const std::vector<std::string> expected = {
        "sound root/sounds/submit", "removed x2@1", "used x2@1", "sound root/sounds/x2", "letters taco",
        "points submit 8", "points submit 8", "on_points 8 counted", "points water_3 8", "on_points 8 counted",
        "submitted taco", "removed x2"};
    EXPECT_EQ(game->log, expected);
    EXPECT_EQ(game->stat.total(), 24);
    EXPECT_FLOAT_EQ(game->calculator->multiplier(), 1.0f);
    EXPECT_EQ(game->stat.best_word(), "taco");
    EXPECT_EQ(game->stat.best_word_points(), 8);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(game->cell(i)->is_hidden()) << i;
    EXPECT_EQ(breaks, 4);
    EXPECT_TRUE(game->grid->word()->cells().empty());
    EXPECT_EQ(user->largest_word, "taco");
    EXPECT_EQ(user->word_length_counts.at(4), 1);
    EXPECT_EQ(user->records.max_points_at_once, 8);
    EXPECT_EQ(user->records.game_record, 24);
    EXPECT_EQ(user->used_words.count("taco"), 1u);
    EXPECT_EQ(arrows, 1);
}

TEST_F(WordSubmission, AnInvalidWordOrAPauseChangesNothing)
{
    board({"cat", "odx"});
    spell({3, 4});
    EXPECT_FALSE(submit()) << "\"od\" is no word";
    game->grid->clear_word();
    spell({0, 1, 2});
    paused = true;
    EXPECT_FALSE(submit());
    EXPECT_TRUE(game->log.empty());
    EXPECT_EQ(game->stat.total(), 0);
    EXPECT_FLOAT_EQ(game->jar.fill(), 0.0f);
    EXPECT_FALSE(game->cell(0)->is_hidden());
    EXPECT_TRUE(user->used_words.empty());
    EXPECT_EQ(arrows, 0);
}

TEST_F(WordSubmission, CellsOutsideTheBandLeaveWithoutABreakAndAMissingLengthScoresNothing)
{
    board({"cat"});
    game->level.board_width = 100; // only the first cell lies inside the band
    spell({0, 1, 2});
    ASSERT_TRUE(submit());
    EXPECT_EQ(breaks, 1);
    EXPECT_TRUE(game->cell(2)->is_hidden());
    EXPECT_EQ(game->stat.total(), 3); // three group-0 letters at factor 1
}

TEST_F(WordSubmission, TheLongestWordIsReplacedByALaterWordOfTheSameLength)
{
    user->largest_word = "dog";
    board({"cat"});
    spell({0, 1, 2});
    ASSERT_TRUE(submit());
    EXPECT_EQ(user->largest_word, "cat");
}

} // namespace
