// Level 1 played for about seventy seconds with every part around the board: the clock,
// lives, bottle, statistics, flying points, interface hints, bonuses, the progress bar,
// rain, word sounds and the mascot, on a screen of the test's started by the real
// program. Words are spelt by clicks and submitted by the test's own short submit; the
// run fires a rain word, a freeze and a bomb, and new-row bonuses bring the rows the level
// needs until the bar closes it.
// Writes first_look/game_parts.png and first_look/level_closing_play.png.
#include "engine/graphics/Graphics.h"
#include "game/app/Paths.h"
#include "game/board/BonusManager.h"
#include "game/board/Controller.h"
#include "game/board/GameBoard.h"
#include "game/board/LevelDataBoardBuilder.h"
#include "game/board/Word.h"
#include "game/bonuses/BonusGenerator.h"
#include "game/bonuses/BonusKinds.h"
#include "game/bonuses/CellBonusApplier.h"
#include "game/bonuses/PointsCalculator.h"
#include "game/cells/CellImageCache.h"
#include "game/cells/SimpleCellSkin.h"
#include "game/core/Bottle.h"
#include "game/core/GameEventListener.h"
#include "game/core/GameStat.h"
#include "game/core/LevelProgress.h"
#include "game/core/LevelTime.h"
#include "game/core/Lives.h"
#include "game/effects/CommonSoundsManager.h"
#include "game/effects/FloatingPoints.h"
#include "game/effects/InterfaceHints.h"
#include "game/effects/RainManager.h"
#include "game/mascot/Chameleon.h"
#include "game/mascot/ChameleonBonusDesc.h"
#include "game/mascot/ChameleonPhraseManager.h"
#include "game/words/LevelData.h"
#include "game/words/SymbolStat.h"
#include "game/words/ValueGenerator.h"
#include "game/words/Vocabulary.h"
#include "support/LevelBoardGame.h"
#include "support/ScreenPlay.h"
#include "tinbox/gui/AnimationSpot.h"
#include "tinbox/gui/BasicScreen.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/Skin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace lx = quarn::lexorb;
using gametest::blue;
using gametest::green;
using gametest::red;
using lx::CellList;
using lx::CellRef;
using quarn::tinbox::Skin;

using testsupport::step_seconds;
using testsupport::plum;

// What the game's events told: rows, points, fired bonuses and submitted words.
class EventLog : public lx::GameEventListener {
public:
    void on_new_row() override { ++rows; }
    void on_level_complete() override { ++completed; }
    void on_points(int amount, bool) override { points += amount; }
    void on_bonus_used(lx::Bonus* bonus) override { used.push_back(bonus->kind()); }
    void on_word_submitted(lx::Word* word) override { words.push_back(word->letters()); }
    void on_letters_removed(const std::string& letters) override { removed.push_back(letters); }
    int rows = 0;
    int completed = 0;
    int points = 0;
    std::vector<std::string> used;
    std::vector<std::string> words;
    std::vector<std::string> removed;
};

// Every part of a game in progress around the board of level 1, stepped and submitted as
// the game does it.
class PartsGame : public gametest::ScoringLevelGame {
public:
    PartsGame()
    {
        progress.set_rows_needed(level->need_rows());
        progress.set_on_target_reached([this] { target_reached(); });
        progress.set_on_animation_finished([this] {
            progress.set_rows(0);
            ++animations_finished;
        });
        events()->add_listener(&progress);
        events()->add_listener(&rain);
        events()->add_listener(&common_sounds);
        events()->add_listener(&log);
        build_board();
        // Shown jewel points are counted with the submits' own.
        saved_show_points = lx::bonus_services().show_points;
        lx::bonus_services().show_points = [this](lx::FloatingPointsList* list, const std::string& style, int amount,
                                                  Zesty::Point at) {
            shown += amount;
            if (saved_show_points)
                saved_show_points(list, style, amount, at);
        };
    }
    ~PartsGame() override
    {
        unlink();
        lx::bonus_services().show_points = saved_show_points;
        for (lx::GameEventListener* listener : std::initializer_list<lx::GameEventListener*>{
                 &log, &common_sounds, &rain, &progress})
            events()->remove_listener(listener);
    }

    lx::LevelProgress* level_progress() override { return &progress; }

    // The game step: nothing but the bar moves while it shows its target.
    void update(float seconds) override
    {
        if (!progress.is_target_shown())
            ScoringLevelGame::update(seconds);
    }

    // The word leaves the board with every cell its bonuses take; returns those cells.
    CellList submit()
    {
        lx::SimpleWord& word = *grid->word();
        if (!word.validate())
            return {};
        const std::string letters = word.letters();
        jar.add(static_cast<int>(letters.size()));
        sounds.push_back("root/sounds/submit");
        for (const CellRef& cell : grid->selected_cells())
            applier->add_cell(cell->linked());
        applier->apply_all();
        CellList removed;
        applier->take_removed(removed);
        std::string gone;
        for (const CellRef& cell : removed)
            gone += cell->linked() ? cell->linked()->letter() : cell->letter();
        events()->on_letters_removed(gone);

        const int points = calculator->points(word);
        const int texts = static_cast<int>(calculator->multiplier() + 0.5f);
        const int share = points / std::max(texts, 1);
        const Zesty::Point submit_at = Skin::instance()->position("root/floating_points/submit");
        for (int k = 0; k < texts; ++k)
            award("submit", share, submit_at);
        calculator->reset_multiplier();
        events()->on_points(share, true);
        const int level_now = jar.level();
        if (level_now < static_cast<int>(bottle_factors.size())) {
            const int bonus = static_cast<int>((bottle_factors[level_now] - 1.0f) * share + 0.5f);
            if (bonus > 0) {
                award(level_now == 2 ? "water_3" : "water_2", bonus,
                      Skin::instance()->position("root/floating_points/bottle"));
                events()->on_points(bonus, true);
            }
        }
        if (share > stat.best_word_points())
            stat.set_best_word(letters, share);
        events()->on_word_submitted(&word);

        const Zesty::Point band = level->position();
        for (const CellRef& cell : removed) {
            cell->hide();
            if (cell->position().mX >= band.mX && cell->position().mX + cell->width() <= band.mX + level->width())
                effects.add(std::make_shared<lx::CellBreakInterfaceHint>(cell->position()));
        }
        grid->clear_word();
        lx::place_new_bonuses(static_cast<int>(removed.size()), *grid, *level, *bonuses, *bonus_generator,
                              probability);
        return removed;
    }

    lx::LevelProgress progress;
    lx::RainManager rain{this};
    lx::CommonSoundsManager common_sounds;
    EventLog log;
    std::vector<std::string> sounds;
    int shown = 0;
    int animations_finished = 0;

private:
    void award(const std::string& style, int amount, Zesty::Point at)
    {
        flying.add(creator.create_image(style, amount), at);
        stat.add_points(amount);
        shown += amount;
    }
    // The level's effects cleared, the board locked, the level complete.
    void target_reached()
    {
        bonuses->clear();
        flying.clear();
        effects.finish_all();
        clock->unfreeze();
        grid->lock_cells(grid->cells());
        events()->on_level_complete();
    }

    lx::SimpleFloatingPointsCreator creator;
    std::function<void(lx::FloatingPointsList*, const std::string&, int, Zesty::Point)> saved_show_points;
};

// The game with the mascot, stepped and drawn in the game screen's order.
class PartsScreen : public quarn::tinbox::BasicScreen {
public:
    explicit PartsScreen(quarn::tinbox::ScreenSystem& system)
        : BasicScreen(system, "root/parts_test"), phrases(&chameleon, game.clock.get()), input_(&control(), *game.grid)
    {
        control().set_position({0, 0});
        control().set_size({800, 600});
        input_.set_size({800, 600});
        chameleon.show();
        descriptions.set_chameleon(&chameleon);
        game.events()->add_listener(&phrases);
        game.events()->add_listener(&descriptions);
    }
    ~PartsScreen() override
    {
        game.events()->remove_listener(&descriptions);
        game.events()->remove_listener(&phrases);
        descriptions.clear_chameleon();
    }

    void on_calculate() override
    {
        game.progress.update(step_seconds);
        game.grid->cell_view()->update(step_seconds);
        game.effects.update(step_seconds);
        game.grid->hints()->update(step_seconds);
        lx::update_spots(game.grid->effects(), step_seconds);
        game.update(step_seconds);
        chameleon.update(step_seconds);
        control().mark_dirty();
        ++steps;
    }
    void on_draw(Zesty::Graphics* graphics) override
    {
        if (steps % draw_every != 0)
            return;
        graphics->SetColor(Zesty::Color(plum));
        graphics->FillRect(0, 0, 800, 600);
        game.draw_board(*graphics);
        game.jar.draw_marks(*graphics);
        game.progress.draw(*graphics);
        const Zesty::Point time = Skin::instance()->position("root/game/time");
        game.clock->draw(*graphics, time.mX, time.mY);
        game.jar.draw(*graphics);
        game.clock->draw_frost(*graphics, time.mX, time.mY);
        chameleon.draw(*graphics);
        game.effects.draw(*graphics);
        game.flying.draw(*graphics);
        game.progress.draw_top(*graphics);
    }

    PartsGame game;
    lx::Chameleon chameleon;
    lx::ChameleonPhraseManager phrases;
    lx::ChameleonBonusDesc descriptions;
    int steps = 0;
    // The long run draws one step in a few; frames that are looked at draw every step.
    int draw_every = 1;

private:
    gametest::BoardInput input_;
};

class PartsPlay : public gametest::ScreenPlayTest<PartsScreen> {
protected:
    void SetUp() override
    {
        ScreenPlayTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        harness->step(2);
        ASSERT_FALSE(harness->has_ended());
    }
    void TearDown() override
    {
        ScreenPlayTest::TearDown();
        lx::CellImageCache::instance().clear();
    }

    PartsGame& game() { return screen->game; }
    lx::SimpleGameBoard& board() { return *screen->game.grid; }
    float played() const { return static_cast<float>(screen->steps) * step_seconds; }

    // Notes what the step showed.
    void watch() override
    {
        talked = talked || screen->chameleon.is_talking();
        most_flights = std::max(most_flights, game().flying.flights().size());
        for (const lx::InterfaceHintRef& hint : game().effects.hints())
            if (dynamic_cast<const lx::CellBreakInterfaceHint*>(hint.get()))
                breaks.insert(hint.get());
    }
    bool settled()
    {
        for (const lx::ControllerRef& controller : game().controllers->controllers())
            if (dynamic_cast<const lx::CellFallController*>(controller.get()) && !controller->is_done())
                return false;
        return board().word()->cells().empty();
    }

    // Visible cells not in the word, below the top line (so a word does not use it up).
    CellList free_cells()
    {
        CellList free;
        const lx::LineList& lines = board().lines();
        for (std::size_t k = 1; k < lines.size(); ++k)
            for (const CellRef& cell : lines[k]->cells())
                if (!cell->is_hidden() && !cell->has_flags(lx::cell_selected))
                    free.push_back(cell);
        return free;
    }
    // Puts the word's letters on free cells, the first one carrying the bonus, and clicks
    // them in turn; returns the cells.
    CellList spell(const std::string& text, const lx::BonusRef& bonus = {})
    {
        EXPECT_TRUE(step_until([&] { return settled(); }, 300));
        CellList free = free_cells();
        EXPECT_GE(free.size(), text.size());
        CellList cells;
        for (std::size_t k = 0; k < text.size() && k < free.size(); ++k) {
            // Spread over the lines so the cells above have gaps to fall into.
            std::size_t pick = (k * 5) % free.size();
            while (std::find(cells.begin(), cells.end(), free[pick]) != cells.end())
                pick = (pick + 1) % free.size();
            const CellRef& cell = free[pick];
            if (game().bonuses->bonus_at(cell))
                game().bonuses->detach(cell);
            cell->set_letter(text[k]);
            cell->update_price_group(game().stats.get());
            cells.push_back(cell);
        }
        if (bonus)
            game().bonuses->attach(cells[0], bonus);
        for (const CellRef& cell : cells) {
            const Zesty::Point at = gametest::cell_centre(cell);
            harness->click(at.mX, at.mY);
            harness->step();
            watch();
        }
        EXPECT_EQ(board().word()->letters(), text);
        EXPECT_TRUE(board().word()->validate()) << text;
        return cells;
    }
    CellList submit()
    {
        CellList removed = game().submit();
        watch();
        return removed;
    }

    std::uint32_t at(const platform::Frame& frame, int x, int y) const { return gametest::frame_pixel(frame, x, y); }

    bool talked = false;
    std::size_t most_flights = 0;
    std::set<const void*> breaks;
};

TEST_F(PartsPlay, SeventySecondsOfLevelOneWithRainAFreezeABombAndNewRowsUntilTheBarClosesTheLevel)
{
    const int needed = game().level->need_rows();
    ASSERT_GE(needed, 2);
    EXPECT_NEAR(game().clock->remaining(), game().level->time(), 0.1f);
    ASSERT_EQ(game().vocabulary->find("rain"), "rain");
    const int lives_at_start = game().life_count.count();
    EXPECT_GT(lives_at_start, 0);
    screen->draw_every = 4;

    // A rain word: the shower starts, the bottle drains at half speed, the word's points
    // fly off and its cells break.
    spell("rain");
    const CellList rained = submit();
    EXPECT_EQ(rained.size(), 4u);
    EXPECT_EQ(game().log.words, std::vector<std::string>{"rain"});
    EXPECT_GE(game().flying.flights().size(), 1u);
    EXPECT_EQ(breaks.size(), 4u);
    EXPECT_NE(game().rain.state(), lx::RainManager::idle);
    ASSERT_TRUE(step_until([&] { return game().rain.rain() && game().rain.rain()->drop_count() > 20; }, 400));
    EXPECT_FLOAT_EQ(game().jar.drain_multiplier(), 0.5f);

    // A freeze: the clock stops while the freeze runs off.
    spell("ice", game().bonus_generator->bonus_by_name("freeze"));
    submit();
    EXPECT_TRUE(game().clock->is_frozen());
    const float frozen_at = game().clock->remaining();
    const float freeze_left = game().clock->freeze_left();
    EXPECT_GT(freeze_left, 5.0f);
    harness->step(60);
    EXPECT_TRUE(game().clock->is_frozen());
    EXPECT_FLOAT_EQ(game().clock->remaining(), frozen_at);
    EXPECT_LT(game().clock->freeze_left(), freeze_left - 1.5f);
    ASSERT_TRUE(step_until([&] { return !game().clock->is_frozen(); }, 400));
    harness->step(30);
    EXPECT_LT(game().clock->remaining(), frozen_at - 0.5f);

    // Quiet play while the rain lasts; the mascot has its say. Seven cells gone: at
    // most one new row so far.
    ASSERT_TRUE(step_until([&] { return played() > 40.0f; }, 2000));
    EXPECT_NE(game().rain.state(), lx::RainManager::idle);
    EXPECT_FLOAT_EQ(game().jar.drain_multiplier(), 0.5f);
    EXPECT_TRUE(talked);
    EXPECT_LE(game().log.rows, 1);
    EXPECT_EQ(game().log.completed, 0);

    // A bomb: every visible cell with its letter leaves with the word.
    CellList marked;
    for (const CellRef& cell : free_cells())
        if (marked.size() < 3 && cell->position().mX > 400)
            marked.push_back(cell);
    ASSERT_EQ(marked.size(), 3u);
    const CellList bang = spell("bang", game().bonus_generator->bonus_by_name("bomb"));
    for (const CellRef& cell : marked)
        if (!cell->has_flags(lx::cell_selected))
            cell->set_letter('b');
    CellList with_b;
    for (const CellRef& cell : board().cells())
        if (!cell->is_hidden() && cell->letter() == 'b')
            with_b.push_back(cell);
    ASSERT_GE(with_b.size(), 3u);
    const std::size_t breaks_before = breaks.size();
    const CellList bombed = submit();
    for (const CellRef& cell : with_b)
        EXPECT_NE(std::find(bombed.begin(), bombed.end(), cell), bombed.end()) << "a visible 'b' stayed";
    for (const CellRef& cell : bang)
        EXPECT_NE(std::find(bombed.begin(), bombed.end(), cell), bombed.end());
    EXPECT_NE(std::find(game().log.used.begin(), game().log.used.end(), "bomb"), game().log.used.end());
    EXPECT_GT(breaks.size(), breaks_before + 3);

    // The rows the level needs: the gaps reach the top line and new-row bonuses use it
    // up; the bar climbs to its target, the game stops, the closing animation plays and
    // reports the end.
    int words = 3;
    ASSERT_TRUE(step_until([&] { return settled(); }, 300));
    while (game().log.rows < needed && words < 4 + needed) {
        spell("row", game().bonus_generator->bonus_by_name("new_row"));
        submit();
        ++words;
        const int rows = game().log.rows;
        ASSERT_TRUE(step_until([&] { return game().log.rows > rows; }, 60));
        ASSERT_TRUE(step_until([&] { return settled(); }, 300));
    }
    ASSERT_EQ(game().log.rows, needed);
    ASSERT_TRUE(step_until([&] { return game().progress.closing(); }, 200));
    EXPECT_EQ(game().log.completed, 1);
    EXPECT_EQ(game().bonuses->size(), 0u);
    EXPECT_TRUE(game().progress.is_target_shown());
    const float stopped_at = game().clock->remaining();
    std::size_t trail = 0;
    ASSERT_TRUE(step_until([&] {
        trail = std::max(trail, game().progress.trail_size());
        return trail > 0 && screen->steps % 4 == 0;
    }, 200));
    screen->draw_every = 1;
    harness->step(8);
    EXPECT_FLOAT_EQ(game().clock->remaining(), stopped_at) << "the game stands still while the bar closes";
    {
        std::filesystem::create_directories(first_look);
        std::string error;
        EXPECT_TRUE(harness->save_frame_png(first_look + "/level_closing_play.png", &error)) << error;
    }
    ASSERT_TRUE(step_until([&] { return game().animations_finished > 0; }, 400));
    EXPECT_EQ(game().animations_finished, 1);
    EXPECT_EQ(game().progress.rows_done(), 0);
    ASSERT_TRUE(step_until([&] { return played() > 70.0f; }, 1000));
    EXPECT_EQ(game().animations_finished, 1);

    // The books balance: every point shown went to the statistics, and the events told the same.
    EXPECT_GT(game().stat.total(), 0);
    EXPECT_EQ(game().stat.total(), game().shown);
    EXPECT_EQ(game().log.points, game().shown);
    EXPECT_GE(most_flights, 2u);
    EXPECT_EQ(game().log.words.size(), static_cast<std::size_t>(words));
    EXPECT_EQ(std::count(game().sounds.begin(), game().sounds.end(), "root/sounds/submit"), words);
    EXPECT_EQ(game().life_count.count(), lives_at_start + game().stat.total() / game().life_count.inc_points());
    EXPECT_FALSE(harness->has_ended());
}

} // namespace

// How many pixels of the rectangle pass the test.
int count_pixels(const platform::Frame& frame, int left, int top, int width, int height,
                 const std::function<bool(std::uint32_t)>& test)
{
    int count = 0;
    for (int y = std::max(top, 0); y < std::min(top + height, frame.height); ++y)
        for (int x = std::max(left, 0); x < std::min(left + width, frame.width); ++x)
            count += test(gametest::frame_pixel(frame, x, y)) ? 1 : 0;
    return count;
}

bool bluish(std::uint32_t p) { return blue(p) > red(p) + 40; }

TEST_F(PartsPlay, FirstLookOfEveryPartAtOnce)
{
    // A rain word spelt: its points will fly and its cells break.
    spell("rain");
    ASSERT_EQ(board().word()->letters(), "rain");
    // Each bonus kind on a cell of its own, away from the word's letters.
    const std::vector<std::string> kinds = {"freeze", "x2", "sota", "lightning_ball", "bomb",
                                            "new_row", "jewel_1", "jewel_2", "jewel_3"};
    CellList carriers;
    for (const auto& line : board().lines())
        for (const CellRef& cell : line->cells())
            if (carriers.size() < kinds.size() && !cell->has_flags(lx::cell_selected) &&
                !game().bonuses->bonus_at(cell))
                carriers.push_back(cell);
    ASSERT_EQ(carriers.size(), kinds.size());
    for (std::size_t k = 0; k < kinds.size(); ++k)
        game().bonuses->attach(carriers[k], game().bonus_generator->bonus_by_name(kinds[k]));
    // The bottle at level 2, the clock frozen, the bar climbing to its first row, the
    // mascot talking and the rain at its height.
    for (int k = 0; k < 80 && game().jar.level() < 2; ++k)
        game().jar.add(1);
    ASSERT_EQ(game().jar.level(), 2);
    game().clock->add_freeze(10.0f);
    screen->chameleon.say("Look at all these letters!", 0.0f);
    // The rain fills the screen before the word goes.
    auto rain = std::make_shared<lx::RainInterfaceHint>();
    rain->intensity = 1.0f;
    game().effects.add(rain);
    harness->step(60);
    game().progress.add_row();
    ASSERT_EQ(game().submit().size(), 4u);
    harness->step(12);
    ASSERT_GT(rain->drop_count(), 100);
    ASSERT_GE(game().flying.flights().size(), 1u);
    ASSERT_TRUE(game().clock->is_frozen());
    ASSERT_TRUE(screen->chameleon.is_talking());
    ASSERT_GT(game().progress.pulse(), 0.0f);
    int broken = 0;
    for (const lx::InterfaceHintRef& hint : game().effects.hints())
        broken += dynamic_cast<const lx::CellBreakInterfaceHint*>(hint.get()) ? 1 : 0;
    ASSERT_EQ(broken, 4);

    const platform::Frame frame = harness->frame();
    ASSERT_EQ(frame.width, 800);
    std::filesystem::create_directories(first_look);
    std::string error;
    ASSERT_TRUE(harness->save_frame_png(first_look + "/game_parts.png", &error)) << error;

    // Chosen pixels: the ice over the clock, water in the bottle's lower half, each
    // bonus badge unlike the cream face around it, the mascot's green body and its light
    // balloon over the board's lower right.
    const Zesty::Point time = Skin::instance()->position("root/game/time");
    EXPECT_GT(count_pixels(frame, time.mX - 10, time.mY - 5, 160, 50, bluish), 1500);
    EXPECT_GT(count_pixels(frame, 25, 420, 70, 90, bluish), 2000);
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const Zesty::Point badge(carriers[k]->position().mX - 4, carriers[k]->position().mY + 38);
        EXPECT_GT(count_pixels(frame, badge.mX, badge.mY, 32, 32,
                               [](std::uint32_t p) { return !(red(p) > 220 && green(p) > 190 && blue(p) > 130); }),
                  200)
            << kinds[k];
    }
    const Zesty::Point body = screen->chameleon.position();
    EXPECT_GT(count_pixels(frame, body.mX, body.mY, 100, 130,
                           [](std::uint32_t p) { return green(p) > red(p) + 30 && green(p) > blue(p) + 30; }),
              2000);
    const Zesty::Point balloon = screen->chameleon.balloon_origin();
    EXPECT_GT(count_pixels(frame, balloon.mX + 20, balloon.mY + 20, 200, 120,
                           [](std::uint32_t p) { return red(p) > 200 && green(p) > 200 && blue(p) > 180; }),
              8000);
}
