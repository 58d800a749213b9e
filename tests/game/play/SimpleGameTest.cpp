// The game assembled from the packed game folder: a fresh game, saving and loading it
// as one object graph, and the stream names its graph is read back by.
#include "SimpleGameFixture.h"

#include "core/Exception.h"
#include "core/Factory.h"
#include "game/app/App.h"
#include "game/board/BonusManager.h"
#include "game/board/Cell.h"
#include "game/board/GameBoard.h"
#include "game/board/Word.h"
#include "game/bonuses/BonusGenerator.h"
#include "game/bonuses/BonusKinds.h"
#include "game/bonuses/PointsCalculator.h"
#include "game/cells/SimpleCellSkin.h"
#include "game/core/Bottle.h"
#include "game/core/GameStat.h"
#include "game/core/LevelTime.h"
#include "game/core/Lives.h"
#include "game/medals/MedalsManager.h"
#include "game/tasks/RPGLevel.h"
#include "game/tasks/RPGTask.h"
#include "game/words/LevelData.h"
#include "game/words/SymbolStat.h"
#include "game/words/ValueGenerator.h"
#include "game/words/Vocabulary.h"

#include <algorithm>
#include <set>
#include <typeinfo>

namespace {

using namespace playtest;

// Each test here starts from the fixture's started harness and the fresh high-score and
// level-record tables, and makes its own game: through new_game(), so that TearDown drops it, or
// as a local SimpleGame that lives only in the test.
class GameAssembly : public SimpleGameTest {};

TEST_F(GameAssembly, AFreshGameStartsAtLevelOneWithNothingAnnounced)
{
    lx::SimpleGame& fresh = new_game();
    // These are the constructor's starting values. play_a_little below moves several of them (the
    // place to 4, the freeze seconds to 12), so that the load test can tell a loaded value from a
    // default.
    EXPECT_EQ(fresh.high_score_place(), 1000);
    EXPECT_FLOAT_EQ(fresh.difficulty_factor(), 1.0f);
    EXPECT_TRUE(fresh.can_close());
    EXPECT_EQ(fresh.current_mode(), nullptr);
    EXPECT_EQ(fresh.queued_modes(), 0u);
    EXPECT_FLOAT_EQ(fresh.freeze_setting()->seconds(), 10.5f);
    EXPECT_FALSE(fresh.level_record_medal_given());
    EXPECT_FALSE(fresh.is_game_over());

    // Level 1 of the levels file, its board built and its clock set.
    ASSERT_NE(fresh.level_data(), nullptr);
    EXPECT_EQ(fresh.level_data()->number(), 1);
    EXPECT_FALSE(fresh.board()->cells().empty());
    EXPECT_FLOAT_EQ(fresh.level_time()->limit(), fresh.level_data()->time());
    EXPECT_EQ(fresh.level_progress()->rows_needed(), fresh.level_data()->need_rows());
    EXPECT_EQ(fresh.level_progress()->rows_done(), 0);
    EXPECT_EQ(fresh.game_stat()->level_name(), "level_1");
    EXPECT_GT(fresh.lives()->count(), 0);
    EXPECT_FALSE(fresh.skills()->skills().empty());
    // The three tasks checked here are what the load test's loop over indices 0 to 2 relies on.
    EXPECT_EQ(fresh.rpg_level_manager()->level()->task_count(), 3);
    // The game-wide values of the levels file.
    EXPECT_GT(fresh.difficulty_increment(), 0.0f);
    EXPECT_EQ(fresh.bottle_bonus_factors().size(), 3u);
    // Four listeners: the tasks, the progress bar, the rain and the word sounds.
    EXPECT_EQ(fresh.events()->listener_count(), 4u);
    // Only the task manager and the progress bar are checked by identity; the other two listeners
    // are counted and not named.
    EXPECT_TRUE(fresh.events()->has_listener(fresh.rpg_level_manager()));
    EXPECT_TRUE(fresh.events()->has_listener(fresh.level_progress()));
}

TEST_F(GameAssembly, MedalsReadTheHighScorePlaceFromTheGameWideTable)
{
    new_game();
    // With Ann at 900 and Bob at 500 in the table, a score's place is the number of entries above
    // it. 1000 beats both and gives 0, 600 sits under Ann only and gives 1, and 100 sits under
    // both and gives 2.
    lx::HighScores::instance().insert({"Ann", 900, false});
    lx::HighScores::instance().insert({"Bob", 500, false});
    EXPECT_EQ(lx::high_score_place_for(1000), 0);
    EXPECT_EQ(lx::high_score_place_for(600), 1);
    EXPECT_EQ(lx::high_score_place_for(100), 2);
}

TEST_F(GameAssembly, ASubmittedWordPaysTheGameAndTheActiveProfile)
{
    lx::SimpleGame& playing = new_game();
    const auto user = log_in("Zoe");
    lx::GameBoard& board = *playing.board();
    const std::string word = "cat";
    // Each of the first three cells gets one letter of "cat" and is hovered and then selected. The
    // word is therefore built in board order, and both steps must report success before the word
    // is checked.
    for (std::size_t i = 0; i < word.size(); ++i) {
        const lx::CellRef cell = board.cells()[i];
        cell->set_letter(word[i]);
        ASSERT_TRUE(board.set_hovered(cell));
        ASSERT_TRUE(board.select_hovered());
    }
    ASSERT_EQ(board.word()->letters(), word);
    ASSERT_TRUE(board.word()->validate());
    // A paused application takes no word, and the off-screen one may well be paused.
    harness->app().set_paused(false);
    playing.submit_word();
    // A taken word empties its selection. Because log_in made Zoe the active profile holding this
    // game, the profile's used words, largest word and game record follow the submission too.
    EXPECT_TRUE(board.word()->cells().empty());
    EXPECT_GT(playing.game_stat()->total(), 0);
    EXPECT_EQ(playing.game_stat()->best_word(), word);
    EXPECT_EQ(user->used_words.count(word), 1u);
    EXPECT_EQ(user->largest_word, word);
    EXPECT_EQ(user->records.game_record, playing.game_stat()->total());
}

TEST_F(GameAssembly, TheLevelRecordIsBeatenOnlyWhenAPlayerHoldsItWithFewerPoints)
{
    lx::SimpleGame& fresh = new_game();
    fresh.game_stat()->add_points(500);
    // With no record held, even 500 points beat nothing. The look-up alone leaves an empty
    // "level_1" entry behind.
    EXPECT_FALSE(fresh.is_level_record_beaten()) << "no record yet";
    EXPECT_EQ(lx::LevelRecords::instance().records().count("level_1"), 1u) << "the look-up makes the empty record";
    // The record falls only to strictly more points. 500 against 499 beats it, and 500 against 500
    // does not.
    lx::LevelRecords::instance().set("level_1", {"Ann", 499, 10.0f});
    EXPECT_TRUE(fresh.is_level_record_beaten());
    lx::LevelRecords::instance().set("level_1", {"Ann", 500, 10.0f});
    EXPECT_FALSE(fresh.is_level_record_beaten());
}

TEST_F(GameAssembly, TheLevelRecordMedalFlagStaysForTheRestOfTheGameAndIsSaved)
{
    lx::SimpleGame& first = new_game();
    // The flag is set on level 1 and must survive two level changes. It must then travel through a
    // save and a load into a game built directly.
    first.mark_level_record_medal();
    first.next_level();
    first.next_level();
    EXPECT_TRUE(first.level_record_medal_given());
    lx::SimpleGame second;
    load(second, saved(first));
    EXPECT_TRUE(second.level_record_medal_given());
}

TEST_F(GameAssembly, CopyingAGameIsRefused)
{
    lx::SimpleGame& fresh = new_game();
    try {
        // Both the copy constructor and the factory's copy throw quarn::Exception.
        lx::SimpleGame copy(fresh);
        FAIL() << "copied";
    } catch (const quarn::Exception& e) {
        EXPECT_STREQ(e.what(), "NOT IMPLEMENTED");
    }
    // The factory's copy goes the same way.
    quarn::AbstractFactory* factory = quarn::AbstractFactory::find("class quarn::lexorb::SimpleGame");
    ASSERT_NE(factory, nullptr);
    // allocate gives raw storage with no object in it. Because uninitialized_copy throws before
    // constructing anything, the storage is freed with operator delete and no destructor is run.
    void* storage = factory->allocate();
    EXPECT_THROW(factory->uninitialized_copy(storage, &fresh), quarn::Exception);
    ::operator delete(storage);
    // The original still plays.
    fresh.update(0.1f);
    EXPECT_GT(fresh.level_time()->elapsed(), 0.0f);
}

// A game moved away from its fresh state in every saved item.
void play_a_little(lx::SimpleGame& game)
{
    // Each step changes one item that the load test then compares, so an item the save drops shows
    // up as a mismatch there.
    game.update(0.5f);
    game.level_time()->update(12.5f);
    game.level_time()->add_freeze(3.0f);
    game.points_calculator()->multiply(2.0f);
    lx::BonusRef bonus = game.bonus_generator()->bonus_by_name("x2");
    // This ASSERT in a void helper only returns from the helper. The calling test still goes on
    // and must not count on the bonus having been attached.
    ASSERT_NE(bonus, nullptr);
    game.bonus_manager()->attach(game.board()->cells().front(), bonus);
    game.lives()->add_life();
    game.game_stat()->add_points(120);
    game.game_stat()->set_best_word("cat", 5);
    game.bottle()->add(15);
    // Raising the first skill is what makes count_owned equal 1 after the load.
    game.skills()->skills().front()->level_up();
    game.freeze_setting()->set_seconds(12.0f);
    game.set_high_score_place(4);
    game.mark_level_record_medal();
    game.level_progress()->set_rows(1);
    game.set_snowfall_seconds(3.5f);
}

std::string letters_of(lx::GameBoard& board)
{
    // The letters are joined in board order, so a comparison catches both changed letters and
    // changed order.
    std::string letters;
    for (const lx::CellRef& cell : board.cells())
        letters += cell->letter();
    return letters;
}

TEST_F(GameAssembly, ALoadedGameKeepsEverySavedItemAndWritesTheSameBytes)
{
    lx::SimpleGame& first = new_game();
    play_a_little(first);
    const std::string bytes = saved(first);

    lx::SimpleGame second;
    load(second, bytes);
    // Writing the loaded game again must give the very same bytes. This also catches an item that
    // is read back but not written, which the field checks below would miss.
    EXPECT_EQ(saved(second), bytes);

    EXPECT_FLOAT_EQ(second.level_time()->limit(), first.level_time()->limit());
    EXPECT_FLOAT_EQ(second.level_time()->elapsed(), first.level_time()->elapsed());
    EXPECT_EQ(second.level_time()->is_frozen(), first.level_time()->is_frozen());
    EXPECT_FLOAT_EQ(second.points_calculator()->multiplier(), 2.0f);
    ASSERT_EQ(second.bonus_manager()->size(), 1u);
    EXPECT_EQ(second.bonus_manager()->entries().front().second->kind(), "x2");
    EXPECT_EQ(second.bonus_manager()->entries().front().first, second.board()->cells().front());
    EXPECT_EQ(letters_of(*second.board()), letters_of(*first.board()));
    EXPECT_EQ(second.board()->lines().size(), first.board()->lines().size());
    EXPECT_EQ(second.lives()->count(), first.lives()->count());
    EXPECT_EQ(second.game_stat()->total(), first.game_stat()->total());
    EXPECT_EQ(second.game_stat()->level_points(), first.game_stat()->level_points());
    EXPECT_EQ(second.game_stat()->best_word(), "cat");
    EXPECT_EQ(second.game_stat()->level_name(), "level_1");
    EXPECT_EQ(second.skills()->count_owned(), 1);
    EXPECT_EQ(second.rpg_level_manager()->level()->task_count(), 3);
    // This loop relies on the task count of 3 asserted just above.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(second.rpg_level_manager()->level()->task_remaining(i),
                  first.rpg_level_manager()->level()->task_remaining(i));
    EXPECT_FLOAT_EQ(second.bottle()->fill(), first.bottle()->fill());
    EXPECT_EQ(second.bottle()->level(), first.bottle()->level());
    EXPECT_FLOAT_EQ(second.freeze_setting()->seconds(), 12.0f);
    EXPECT_EQ(second.high_score_place(), 4);
    EXPECT_TRUE(second.level_record_medal_given());
    EXPECT_FLOAT_EQ(second.difficulty_factor(), 1.0f);
    EXPECT_EQ(second.level_progress()->rows_done(), 1);
    EXPECT_EQ(second.level_progress()->rows_needed(), first.level_progress()->rows_needed());
    EXPECT_FLOAT_EQ(second.snowfall_seconds(), 3.5f);
    EXPECT_EQ(second.rain().state(), first.rain().state());
    EXPECT_FLOAT_EQ(second.rain().timer(), first.rain().timer());
    // Not saved: made again by the constructor.
    EXPECT_TRUE(second.can_close());
    EXPECT_EQ(second.current_mode(), nullptr);
    // These come from the levels file again at construction, so they match without being in the
    // stream.
    EXPECT_EQ(second.bottle_bonus_factors(), first.bottle_bonus_factors());
    EXPECT_FLOAT_EQ(second.difficulty_increment(), first.difficulty_increment());
    // The parts reach the game they were loaded into.
    EXPECT_EQ(second.holder()->game(), &second);
    EXPECT_EQ(lx::linked_game(second.skills()->game()), &second);
    // And it plays on.
    second.update(0.5f);
}

TEST_F(GameAssembly, OnlyTheLoadedTaskManagerHearsTheEventsAfterALoad)
{
    lx::SimpleGame& first = new_game();
    lx::SimpleGame second;
    // The manager built by the constructor is kept before the load. The load must swap the
    // listener rather than add one, so the count stays at 4.
    const lx::RPGLevelManager* built = second.rpg_level_manager();
    load(second, saved(first));
    lx::RPGLevelManager* loaded = second.rpg_level_manager();
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, built);
    EXPECT_TRUE(second.events()->has_listener(loaded));
    // The const_cast is only there to pass the kept pointer to has_listener.
    EXPECT_FALSE(second.events()->has_listener(const_cast<lx::RPGLevelManager*>(built)));
    EXPECT_EQ(second.events()->listener_count(), 4u);
}

TEST_F(GameAssembly, ACutSavedGameFailsToLoadAndTheTaskManagerStillListens)
{
    // Cutting the bytes in half leaves the header whole, so read_header succeeds and the failure
    // comes from load itself as io::Failure.
    const std::string bytes = saved(new_game());
    std::stringbuf buffer(bytes.substr(0, bytes.size() / 2), std::ios_base::in | std::ios_base::binary);
    io::IStream in(&buffer);
    in.read_header();
    lx::SimpleGame second;
    EXPECT_THROW(second.load(in), io::Failure);
    ASSERT_NE(second.rpg_level_manager(), nullptr);
    // Even after the failed load, the game still has a task manager that hears events and still
    // has exactly four listeners.
    EXPECT_TRUE(second.events()->has_listener(second.rpg_level_manager()));
    EXPECT_EQ(second.events()->listener_count(), 4u);
}

TEST_F(GameAssembly, TaskWordsStayFirstInTheDictionaryAfterALoad)
{
    lx::SimpleGame& first = new_game();
    // A word no dictionary has, asked for by a task.
    const std::shared_ptr<lx::RPGLevel> level = first.rpg_level_manager()->level();
    // A concrete-word task asks for a word that no dictionary holds.
    auto task = std::make_shared<lx::RPGTaskConcreteWord>("qxqxq");
    task->set_level(level);
    level->replace_task({task, 10, 1}, 1, 0);
    // The vocabulary answers this pattern with the task's word, before any dictionary word. That
    // order must hold again after the load.
    ASSERT_EQ(first.vocabulary()->find("*****"), "qxqxq");

    lx::SimpleGame second;
    load(second, saved(first));
    EXPECT_EQ(second.vocabulary()->find("*****"), "qxqxq");
    // The loaded word and game share one vocabulary object. Its weak link to the level must lock
    // to the loaded task level.
    EXPECT_EQ(second.vocabulary(), second.board()->word()->vocabulary().get());
    const auto* vocabulary = dynamic_cast<const lx::SimpleVocabulary*>(second.vocabulary());
    ASSERT_NE(vocabulary, nullptr);
    EXPECT_EQ(vocabulary->level().lock(), second.rpg_level_manager()->level());
}

TEST_F(GameAssembly, ASavedGameDoesNotGrowOverTenLevels)
{
    lx::SimpleGame& playing = new_game();
    // Each of the ten next_level calls is followed by a save, and the largest save is kept. The
    // stat's level number thus goes from 1 to 11.
    const std::size_t first_size = saved(playing).size();
    std::size_t largest = first_size;
    for (int level = 2; level <= 11; ++level) {
        playing.next_level();
        largest = std::max(largest, saved(playing).size());
    }
    EXPECT_EQ(playing.game_stat()->level_number(), 11);
    // Later levels have more cells, never an ever longer history.
    EXPECT_LT(largest, first_size * 3) << first_size;
    lx::SimpleGame reread;
    load(reread, saved(playing));
    // Past the last level, the level data keeps the last number while the stat counts on. This
    // check therefore needs a packed levels file with at least 11 levels.
    EXPECT_EQ(reread.level_data()->number(), 11);
    EXPECT_EQ(reread.board()->cells().size(), playing.board()->cells().size());
}

// Saved games are read back by these names.
const char* const registered_names[] = {
    "struct quarn::lexorb::User",
    "class quarn::lexorb::SimpleGame",
    "class quarn::lexorb::GameHolder",
    "class quarn::lexorb::SimpleLevelTime",
    "class quarn::lexorb::BonusManager",
    "class quarn::lexorb::FreezeTimeBonus",
    "class quarn::lexorb::X2Bonus",
    "class quarn::lexorb::SotaBonus",
    "class quarn::lexorb::LightningBallBonus",
    "class quarn::lexorb::BombBonus",
    "class quarn::lexorb::NewRowArriveBonus",
    "class quarn::lexorb::JewelBonus",
    "class quarn::lexorb::SimpleGameBoard",
    "class quarn::lexorb::SimpleWord",
    "class quarn::lexorb::SimpleVocabulary",
    "class quarn::lexorb::Cell",
    "class quarn::lexorb::CellLine",
    "class quarn::lexorb::SimpleCellSkin",
    "class quarn::lexorb::StrafeLineController",
    "class quarn::lexorb::StrafeFirstLine",
    "class quarn::lexorb::CellFallController",
    "class quarn::lexorb::ArriveNewRowController",
    "class quarn::lexorb::WordEffectController",
    "class quarn::lexorb::SimpleBonusGenerator",
    "class quarn::lexorb::XmlParseLevelData",
    "class quarn::lexorb::SimpleLives",
    "class quarn::lexorb::SimplePointsCalculator",
    "class quarn::lexorb::RPGLevel",
    "class quarn::lexorb::RPGTaskConcreteWord",
    "class quarn::lexorb::RPGTaskLetter",
    "class quarn::lexorb::RPGTaskWordLen",
    "class quarn::lexorb::RPGFirstRowTask",
    "class quarn::lexorb::RPGTaskPoints",
    "class quarn::lexorb::SuddenBonusArriveSkill",
    "class quarn::lexorb::BonusAtStartSkill",
    "class quarn::lexorb::PointsKSkill",
    "class quarn::lexorb::FreezeTimeSkill",
    "class quarn::lexorb::TimeBonusSkill",
    "class quarn::lexorb::EasyLifeSkill",
    "class quarn::lexorb::StarProbSkill",
    "class quarn::lexorb::StarsAtStartSkill",
    "class quarn::lexorb::BottleKSkill",
    "class quarn::lexorb::CellBonusApplier",
    "class quarn::lexorb::ControllerManager",
    "class quarn::lexorb::SymbolStatValueGenerator",
    "class quarn::lexorb::TaskLetterProbMultiplier",
    "class quarn::lexorb::RPGLevelManager",
    "class quarn::lexorb::BoardStat",
    "class quarn::lexorb::VocabularySymbolStat",
    "class quarn::lexorb::Bottle",
};

TEST(GameStreamNames, EveryClassOfASavedGameHasItsFactory)
{
    // Counting all entries and the distinct ones separately rules out a name listed twice in the
    // array. shadowed() being null rules out a second registration under one name.
    EXPECT_EQ(std::size(registered_names), 50u);
    std::set<std::string> distinct;
    for (const char* name : registered_names) {
        distinct.insert(name);
        quarn::AbstractFactory* factory = quarn::AbstractFactory::find(name);
        ASSERT_NE(factory, nullptr) << name;
        EXPECT_EQ(factory->name(), name);
        EXPECT_EQ(factory->shadowed(), nullptr) << name << " is registered twice";
    }
    EXPECT_EQ(distinct.size(), 50u);
    // The reverse look-up maps the C++ type to the same stream name that find takes.
    const std::string* game_name = quarn::AbstractFactory::stream_name_of(typeid(lx::SimpleGame));
    ASSERT_NE(game_name, nullptr);
    EXPECT_EQ(*game_name, "class quarn::lexorb::SimpleGame");
}

TEST_F(GameAssembly, AGameReadBackThroughItsFactoryKeepsItsClassesAndSharedCells)
{
    // The game is written and read through a Game pointer. The stream has to restore the concrete
    // class from its registered name, and the read gives a new object rather than the written one.
    std::shared_ptr<lx::Game> written = std::shared_ptr<lx::SimpleGame>(lx::SimpleGame::create());
    std::stringbuf buffer(std::ios_base::in | std::ios_base::out | std::ios_base::binary);
    {
        io::OStream out(&buffer);
        out.write_header();
        io::write_shared(out, written);
        ASSERT_FALSE(out.failed());
    }
    std::shared_ptr<lx::Game> read;
    {
        io::IStream in(&buffer);
        in.read_header();
        io::read_shared(in, read);
        ASSERT_FALSE(in.failed());
    }
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read, written);
    auto* game = dynamic_cast<lx::SimpleGame*>(read.get());
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->holder()->game(), game);
    // Each part must come back as its concrete class, not as its base.
    EXPECT_EQ(typeid(*game->level_time()), typeid(lx::SimpleLevelTime));
    EXPECT_EQ(typeid(*game->board()), typeid(lx::SimpleGameBoard));
    EXPECT_EQ(typeid(*game->letter_generator()), typeid(lx::SymbolStatValueGenerator));
    EXPECT_EQ(typeid(*game->level_data()), typeid(lx::XmlParseLevelData));
    EXPECT_EQ(typeid(*game->lives()), typeid(lx::SimpleLives));
    EXPECT_EQ(typeid(*game->points_calculator()), typeid(lx::SimplePointsCalculator));
    EXPECT_EQ(typeid(*game->bonus_generator()), typeid(lx::SimpleBonusGenerator));
    EXPECT_EQ(typeid(*game->board()->word()), typeid(lx::SimpleWord));
    EXPECT_EQ(typeid(*game->board()->word()->vocabulary()), typeid(lx::SimpleVocabulary));

    // A cell of a line is the board's own cell, one object behind both references.
    const lx::GameBoard& board = *game->board();
    ASSERT_FALSE(board.lines().empty());
    // Finding the line's first cell among the board's cells with == shows that both refer to one
    // object.
    const lx::CellRef& in_line = board.lines().front()->cells().front();
    const auto& cells = board.cells();
    EXPECT_NE(std::find(cells.begin(), cells.end(), in_line), cells.end());
    // The fall pass holds the board's lines, not copies.
    ASSERT_FALSE(game->cell_fall_pass().lines().empty());
    // The fall pass must hold the board's own first line after the read, not a second copy.
    EXPECT_EQ(game->cell_fall_pass().lines().front(), board.lines().front());
}

} // namespace
