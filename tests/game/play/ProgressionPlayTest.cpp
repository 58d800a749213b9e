// The progression played end to end on level 1, on a screen of the test's started by the
// real program: words spelt by clicks on the real board and submitted through the game's
// own submission complete a task of the packed game's pool, win medals that fly into the
// medals row, and the level's end writes the level record and a high-score entry into
// the sandbox's profiles folder, where fresh tables read them back.
#include "engine/graphics/Graphics.h"
#include "game/app/Paths.h"
#include "game/board/BonusManager.h"
#include "game/board/Controller.h"
#include "game/board/GameBoard.h"
#include "game/board/Word.h"
#include "game/cells/CellImageCache.h"
#include "game/core/GameEventListener.h"
#include "game/core/GameStat.h"
#include "game/core/LevelTime.h"
#include "game/effects/InterfaceHints.h"
#include "game/medals/Medal.h"
#include "game/medals/MedalsRow.h"
#include "game/medals/MedalsManager.h"
#include "game/medals/MedalsVisualizer.h"
#include "game/play/WordSubmission.h"
#include "game/profiles/User.h"
#include "game/records/HighScores.h"
#include "game/records/LevelRecords.h"
#include "game/tasks/RPGLevel.h"
#include "game/tasks/RPGTask.h"
#include "support/LevelBoardGame.h"
#include "support/ScreenPlay.h"
#include "tinbox/gui/AnimationSpot.h"
#include "tinbox/gui/BasicScreen.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/Skin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace lx = quarn::lexorb;
using lx::CellList;
using lx::CellRef;
using quarn::tinbox::Skin;

using testsupport::step_seconds;
using testsupport::plum;
const char* const player = "Ada";

// The game screen's medals row: keeps every medal that arrives and every call.
class RecordingRow : public lx::MedalsRow {
public:
    void add_medal(const lx::Medal& medal) override
    {
        arrived.push_back(medal);
        calls.push_back("add");
    }
    Zesty::Point next_medal_position() override
    {
        calls.push_back("next");
        return {560 + 36 * static_cast<int>(arrived.size()), 8};
    }
    void show_flying_medal_tooltip(const lx::Medal&, Zesty::Point, Zesty::Point) override { calls.push_back("tooltip"); }
    void remove_flying_medal_tooltip() override { calls.push_back("remove"); }
    void clear() override
    {
        arrived.clear();
        calls.push_back("clear");
    }
    Zesty::Point size() const override { return {240, 32}; }

    std::vector<lx::Medal> arrived;
    std::vector<std::string> calls;
};

// What the events told: the points of every points event and the submitted words.
class EventLog : public lx::GameEventListener {
public:
    void on_points(int amount, bool) override { points += amount; }
    void on_word_submitted(lx::Word* word) override { words.push_back(word->letters()); }
    int points = 0;
    std::vector<std::string> words;
};

// A game of level 1 with the progression around the board: the packed game's tasks, the
// current player's medals, the medals visualizer over a recording row, and the score
// tables of the profiles folder behind the high-score place and the level record.
class ProgressionGame : public gametest::ScoringLevelGame {
public:
    ProgressionGame()
    {
        tasks = std::make_unique<lx::RPGLevelManager>(link());

        user = std::make_shared<lx::User>();
        user->name = player;
        user->tutorial_done = true;
        users.set(user);
        user->medals.set_game(this);
        visualizer.set_medals_control(&row);
        lx::set_high_score_place_source([](int total) { return lx::HighScores::instance().place_for(total); });

        events()->add_listener(tasks.get());
        events()->add_listener(&user->medals);
        events()->add_listener(&log);
        build_board();
    }
    ~ProgressionGame() override
    {
        unlink();
        lx::set_high_score_place_source({});
        for (lx::GameEventListener* listener :
             std::initializer_list<lx::GameEventListener*>{&log, &user->medals, tasks.get()})
            events()->remove_listener(listener);
        user->medals.set_game(nullptr);
    }

    lx::RPGLevelManager* rpg_level_manager() override { return tasks.get(); }
    lx::MedalsVisualizer* medals_visualizer() override { return &visualizer; }
    int high_score_place() override { return place; }
    void set_high_score_place(int value) override { place = value; }
    // A record of another player that the level's points alone have passed.
    bool is_level_record_beaten() override
    {
        const lx::LevelRecord& record = lx::LevelRecords::instance().get(stat.level_name());
        return !record.name.empty() && record.points < stat.level_points();
    }
    void mark_level_record_medal() override { record_medal = true; }
    bool level_record_medal_given() override { return record_medal; }

    // The board's word through the game's own submission.
    bool submit()
    {
        return lx::submit_word({*this, *calculator, *applier, *bonus_generator, probability, bottle_factors, user.get()});
    }

    std::unique_ptr<lx::RPGLevelManager> tasks;
    lx::UserManager users;
    std::shared_ptr<lx::User> user;
    lx::MedalsVisualizer visualizer;
    RecordingRow row;
    EventLog log;
    int place = 1000;
    bool record_medal = false;
};

// The game stepped and drawn as the game screen does: the board, its bonuses and
// effects, the current tasks' icons, the flying points and the medals in flight.
class ProgressionScreen : public quarn::tinbox::BasicScreen {
public:
    explicit ProgressionScreen(quarn::tinbox::ScreenSystem& system)
        : BasicScreen(system, "root/progression_test"), input_(&control(), *game.grid)
    {
        control().set_position({0, 0});
        control().set_size({800, 600});
        input_.set_size({800, 600});
    }

    void on_calculate() override
    {
        game.grid->cell_view()->update(step_seconds);
        game.effects.update(step_seconds);
        game.grid->hints()->update(step_seconds);
        lx::update_spots(game.grid->effects(), step_seconds);
        game.update(step_seconds);
        game.visualizer.update(step_seconds);
        control().mark_dirty();
    }
    void on_draw(Zesty::Graphics* graphics) override
    {
        graphics->SetColor(Zesty::Color(plum));
        graphics->FillRect(0, 0, 800, 600);
        game.draw_board(*graphics);
        const Zesty::Point tasks_at = Skin::instance()->position("root/game/rpg_levels");
        const lx::RPGLevel& level = *game.tasks->level();
        for (int i = 0; i < level.task_count(); ++i)
            graphics->DrawImage(level.entry(i).task->icon(), tasks_at.mX, tasks_at.mY + 80 * i);
        game.effects.draw(*graphics);
        game.flying.draw(*graphics);
        game.visualizer.draw(*graphics);
    }

    ProgressionGame game;

private:
    gametest::BoardInput input_;
};

class ProgressionPlay : public gametest::ScreenPlayTest<ProgressionScreen> {
protected:
    void SetUp() override
    {
        ScreenPlayTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The tables of earlier games on this installation: three better scores and a
        // low record of another player for level 1.
        lx::HighScores::reset_instance();
        lx::LevelRecords::reset_instance();
        {
            lx::HighScores earlier(lx::high_scores_file_path(), "");
            for (const auto& [name, points] : {std::pair{"Wren", 900}, {"Quill", 700}, {"Lou", 600}})
                earlier.insert({name, points, false});
        }
        lx::LevelRecords(lx::level_records_file_path()).set("level_1", {"Quill", 5, 280.0f});
        // The off-screen window starts without the focus, which pauses the game: the
        // player comes back to the window and the pause is lifted.
        platform::InputEvent focus;
        focus.kind = platform::InputEvent::Kind::FocusGained;
        harness->inject(focus);
        harness->step(2);
        harness->app().set_paused(false);
        harness->step();
        ASSERT_FALSE(harness->app().is_paused());
        ASSERT_FALSE(harness->has_ended());
    }
    void TearDown() override
    {
        lx::HighScores::reset_instance();
        lx::LevelRecords::reset_instance();
        ScreenPlayTest::TearDown();
        lx::CellImageCache::instance().clear();
    }

    ProgressionGame& game() { return screen->game; }
    lx::SimpleGameBoard& board() { return *screen->game.grid; }
    const lx::RPGLevel& tasks() { return *game().tasks->level(); }

    // Notes the medals seen in flight.
    void watch() override
    {
        for (const auto& flight : game().visualizer.flights())
            if (std::find(flown.begin(), flown.end(), flight->medal.image) == flown.end())
                flown.push_back(flight->medal.image);
    }
    bool settled()
    {
        for (const lx::ControllerRef& controller : game().controllers->controllers())
            if (dynamic_cast<const lx::CellFallController*>(controller.get()) && !controller->is_done())
                return false;
        return board().word()->cells().empty();
    }

    // Puts the word's letters on visible cells below the top line, away from any bonus,
    // and clicks them in turn.
    void spell(const std::string& text)
    {
        ASSERT_TRUE(step_until([&] { return settled(); }, 300));
        CellList free;
        const lx::LineList& lines = board().lines();
        for (std::size_t k = 1; k < lines.size(); ++k)
            for (const CellRef& cell : lines[k]->cells())
                if (!cell->is_hidden() && !game().bonuses->bonus_at(cell))
                    free.push_back(cell);
        ASSERT_GE(free.size(), text.size());
        CellList cells;
        for (std::size_t k = 0; k < text.size(); ++k) {
            std::size_t pick = (k * 7) % free.size();
            while (std::find(cells.begin(), cells.end(), free[pick]) != cells.end())
                pick = (pick + 1) % free.size();
            free[pick]->set_letter(text[k]);
            free[pick]->update_price_group(game().stats.get());
            cells.push_back(free[pick]);
        }
        for (const CellRef& cell : cells) {
            const Zesty::Point at = gametest::cell_centre(cell);
            harness->click(at.mX, at.mY);
            harness->step();
            watch();
        }
        ASSERT_EQ(board().word()->letters(), text);
        ASSERT_TRUE(board().word()->validate()) << text;
    }

    // The pool entry of the kind that the level's task at the index holds.
    template <class Kind>
    Kind* task_at(int index)
    {
        return dynamic_cast<Kind*>(tasks().entry(index).task.get());
    }

    static Zesty::Image* medal_image(const std::string& id) { return Skin::instance()->image(id); }

    std::vector<Zesty::Image*> flown;
};

TEST_F(ProgressionPlay, TwoWordsCompleteATaskWinMedalsAndTheLevelEndWritesBothTables)
{
    // The packed pool deals the first three of its tasks: words of four letters or more,
    // a letter and a dictionary word of four letters.
    ASSERT_EQ(tasks().task_count(), 3);
    ASSERT_NE(task_at<lx::RPGTaskWordLen>(0), nullptr);
    ASSERT_NE(task_at<lx::RPGTaskLetter>(1), nullptr);
    auto* word_task = task_at<lx::RPGTaskConcreteWord>(2);
    ASSERT_NE(word_task, nullptr);
    const std::string task_word = word_task->word();
    ASSERT_EQ(task_word.size(), 4u);
    const int word_price = tasks().entry(2).price;
    EXPECT_EQ(word_price, 50);
    const int length_left = tasks().task_remaining(0);
    EXPECT_EQ(game().tasks->pool().next_index(), 3);

    // The task's word: the task completes, its price goes to the statistics (no points
    // event for it), its blocks break up and the pool's fourth task takes its place.
    spell(task_word);
    int points_before = game().log.points;
    ASSERT_TRUE(game().submit());
    EXPECT_EQ(game().log.words, std::vector<std::string>{task_word});
    const int word_points = game().log.points - points_before;
    EXPECT_GT(word_points, 0);
    EXPECT_EQ(game().stat.total(), word_points + word_price);
    EXPECT_EQ(game().stat.level_points(), word_points + word_price);
    EXPECT_NE(tasks().entry(2).task.get(), word_task);
    EXPECT_NE(task_at<lx::RPGTaskPoints>(2), nullptr);
    EXPECT_EQ(tasks().task_remaining(2), tasks().task_total(2));
    EXPECT_EQ(game().tasks->pool().next_index(), 4);
    EXPECT_EQ(tasks().task_remaining(0), length_left - 1);
    int breaking = 0;
    for (const lx::InterfaceHintRef& hint : game().effects.hints())
        breaking += dynamic_cast<const lx::TaskCompleteInerfaceHint*>(hint.get()) ? 1 : 0;
    EXPECT_EQ(breaking, 1);
    // The record of level 1 is another player's 5 points: the level's points passed it.
    EXPECT_TRUE(game().record_medal);
    EXPECT_EQ(game().user->used_words.count(task_word), 1u);

    // A word of six letters wins the first length medal; it counts for the length task too.
    std::string six;
    for (const char* candidate : {"planet", "garden", "basket", "wizard", "orchid", "silver"})
        if (six.empty() && game().vocabulary->find(candidate) == candidate)
            six = candidate;
    ASSERT_FALSE(six.empty()) << "none of the six-letter words is in the dictionary";
    spell(six);
    const int total_before = game().stat.total();
    points_before = game().log.points;
    ASSERT_TRUE(game().submit());
    EXPECT_EQ(game().stat.total(), total_before + game().log.points - points_before);
    EXPECT_EQ(tasks().task_remaining(0), length_left - 2);
    EXPECT_EQ(game().user->medals.medal_levels().at("word_len"), 1);
    EXPECT_EQ(game().user->largest_word, six);

    // Both medals fly, one after the other, and join the row in the order won.
    ASSERT_TRUE(step_until([&] { return game().row.arrived.size() == 2; }, 900));
    EXPECT_TRUE(game().visualizer.flights().empty());
    const std::vector<Zesty::Image*> won = {medal_image("root/medals/level_record"),
                                            medal_image(lx::medal_id("word_len", 1))};
    EXPECT_EQ(flown, won);
    EXPECT_EQ(game().row.arrived[0].image, won[0]);
    EXPECT_EQ(game().row.arrived[1].image, won[1]);
    EXPECT_EQ(game().row.arrived[1].phrase, lx::make_word_len_medal(1).phrase);
    EXPECT_EQ(std::count(game().row.calls.begin(), game().row.calls.end(), "tooltip"), 2);
    EXPECT_EQ(std::count(game().row.calls.begin(), game().row.calls.end(), "next"), 2);
    // Three better scores: the game's total took no high-score place.
    EXPECT_EQ(game().place, 1000);

    // The level's end as the flow plays it: the level-complete event (a level done in
    // under half its time wins a medal, still in flight) ...
    harness->step(30);
    const float elapsed = game().clock->elapsed();
    ASSERT_GT(elapsed, 0.0f);
    ASSERT_LT(2.0f * elapsed, game().clock->limit());
    game().events()->on_level_complete();
    ASSERT_EQ(game().visualizer.flights().size(), 1u);
    EXPECT_EQ(game().visualizer.flights().front()->medal.image, medal_image(lx::medal_id("half_level_time", 1)));
    // ... then the level-complete processing: the medals cleared, the time bonus paid,
    // the level record beaten and written.
    game().visualizer.clear();
    EXPECT_TRUE(game().visualizer.flights().empty());
    EXPECT_TRUE(game().row.arrived.empty());
    const std::string key = game().stat.level_name();
    ASSERT_EQ(key, "level_1");
    const int level_points = game().stat.level_points();
    const int bonus = static_cast<int>(static_cast<float>(level_points) *
                                           ((game().clock->limit() - elapsed) / game().clock->limit()) +
                                       0.5f);
    EXPECT_GT(bonus, 0);
    game().stat.add_time_bonus(bonus);
    const int level_total = level_points + bonus;
    const lx::LevelRecord old = lx::LevelRecords::instance().get(key);
    EXPECT_EQ(old.name, "Quill");
    ASSERT_TRUE(lx::LevelRecords::is_beaten(old, level_total, elapsed));
    lx::LevelRecords::instance().set(key, {player, level_total, elapsed});
    // The game ends: its total enters the high scores after the three better ones.
    const int game_total = game().stat.total();
    EXPECT_EQ(game_total, level_total);
    const int place = lx::HighScores::instance().insert({player, game_total, false});
    EXPECT_EQ(place, 3);
    lx::HighScores::instance().save();

    // Both files sit in the sandbox's profiles folder, and fresh tables read them back.
    const std::string folder = lx::profiles_dir();
    EXPECT_EQ(folder.rfind(sandbox->data_home(), 0), 0u) << folder;
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/highscores.dat"));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/level_records.dat"));
    EXPECT_EQ(lx::high_scores_file_path(), folder + "/highscores.dat");
    EXPECT_EQ(lx::level_records_file_path(), folder + "/level_records.dat");
    lx::HighScores::reset_instance();
    lx::LevelRecords::reset_instance();
    const std::vector<lx::HighScoreEntry> expected = {
        {"Wren", 900, false}, {"Quill", 700, false}, {"Lou", 600, false}, {player, game_total, false}};
    EXPECT_EQ(lx::HighScores::instance().entries(), expected);
    ASSERT_EQ(lx::LevelRecords::instance().records().count(key), 1u);
    const lx::LevelRecord& record = lx::LevelRecords::instance().records().at(key);
    EXPECT_EQ(record.name, player);
    EXPECT_EQ(record.points, level_total);
    EXPECT_FLOAT_EQ(record.seconds, elapsed);
    EXPECT_EQ(game().user->records.game_record, level_points);
    EXPECT_FALSE(harness->has_ended());
}

} // namespace
