// Level 1 of the build's game folder played through the program's own start-up on a
// screen of the test's: the board built from the authored dictionary, letters, levels
// and skin, a word spelt by clicks, submitted, the cells above falling into the gaps and
// the top line refilled. Writes first_look/board_level1.png into the build folder.
#include "engine/graphics/Graphics.h"
#include "game/app/App.h"
#include "game/board/BonusManager.h"
#include "game/board/Controller.h"
#include "game/board/GameBoard.h"
#include "game/board/LevelDataBoardBuilder.h"
#include "game/board/Word.h"
#include "game/cells/CellImageCache.h"
#include "game/cells/SimpleCellSkin.h"
#include "game/core/GameEventListener.h"
#include "game/core/GameStat.h"
#include "game/core/LevelProgress.h"
#include "game/words/LevelData.h"
#include "game/words/SymbolStat.h"
#include "game/words/ValueGenerator.h"
#include "game/words/Vocabulary.h"
#include "platform/display/display.h"
#include "support/GameDoubles.h"
#include "support/GameHarness.h"
#include "support/LevelBoardGame.h"
#include "support/ScreenPlay.h"
#include "support/TestSupport.h"
#include "tinbox/gui/BasicScreen.h"
#include "tinbox/gui/Control.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/Skin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace lx = quarn::lexorb;
using lx::CellList;
using lx::CellRef;
using quarn::tinbox::Skin;
using gametest::blue;
using gametest::green;
using gametest::red;

using testsupport::step_seconds;
using testsupport::plum;

class RowCounter : public lx::GameEventListener {
public:
    void on_new_row() override { ++rows; }
    int rows = 0;
};

// The board's parts over level 1, with the bar counting its rows.
class LevelGame : public gametest::LevelBoardGame {
public:
    LevelGame()
    {
        stat.start_level(lx::GameStat::level_key_of(1), 1);
        progress.set_rows_needed(level->need_rows());
        events()->add_listener(&progress);
        events()->add_listener(&heard);
        build_board();
    }
    ~LevelGame() override
    {
        events()->remove_listener(&heard);
        events()->remove_listener(&progress);
        unlink();
    }

    lx::LevelProgress* level_progress() override { return &progress; }
    lx::GameStat* game_stat() override { return &stat; }
    // The controllers, then the cell-fall pass, as the game's step runs them.
    void update(float seconds) override
    {
        controllers->update(seconds);
        fall_pass.run();
    }

    lx::GameStat stat;
    lx::LevelProgress progress;
    RowCounter heard;
};

// Builds level 1 when it is made; each step advances the game and the board's puffs and
// hints, each frame draws the cells over the game's plum.
class BoardScreen : public quarn::tinbox::BasicScreen {
public:
    explicit BoardScreen(quarn::tinbox::ScreenSystem& system)
        : BasicScreen(system, "root/board_test"), input_(&control(), *game.grid)
    {
        control().set_position({0, 0});
        control().set_size({800, 600});
        input_.set_size({800, 600});
    }
    ~BoardScreen() override = default;

    void on_calculate() override
    {
        game.update(step_seconds);
        game.grid->cell_view()->update(step_seconds);
        game.grid->hints()->update(step_seconds);
        control().mark_dirty();
        ++steps;
    }
    void on_draw(Zesty::Graphics* graphics) override
    {
        graphics->SetColor(Zesty::Color(plum));
        graphics->FillRect(0, 0, 800, 600);
        game.grid->cell_view()->draw(*graphics);
        game.grid->hints()->draw(*graphics);
    }

    LevelGame game;
    int steps = 0;

private:
    gametest::BoardInput input_;
};

class BoardLevelPlay : public gametest::ScreenPlayTest<BoardScreen> {
protected:
    void SetUp() override
    {
        ScreenPlayTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Landings are heard here and still reach the sound manager.
        lx::BoardServices& services = lx::board_services();
        saved_sound = services.play_sound;
        services.play_sound = [this](const std::string& path) {
            sounds.push_back(path);
            if (saved_sound)
                saved_sound(path);
        };
        harness->step(2);
        ASSERT_FALSE(harness->has_ended());
    }
    void TearDown() override
    {
        if (saved_sound)
            lx::board_services().play_sound = saved_sound;
        ScreenPlayTest::TearDown();
        lx::CellImageCache::instance().clear();
    }

    LevelGame& game() { return screen->game; }
    lx::SimpleGameBoard& board() { return *screen->game.grid; }

    // Notes every falling cell.
    void watch() override
    {
        for (const lx::ControllerRef& controller : game().controllers->controllers()) {
            if (const auto* fall = dynamic_cast<const lx::CellFallController*>(controller.get())) {
                falls.insert(controller.get());
                fall_targets[fall->cell().get()] = fall->target_y();
            }
        }
        max_puffs = std::max(max_puffs, board().cell_view()->fall_count());
    }
    bool falling() const
    {
        for (const lx::ControllerRef& controller : screen->game.controllers->controllers())
            if (dynamic_cast<const lx::CellFallController*>(controller.get()) && !controller->is_done())
                return true;
        return false;
    }

    // Cells for a dictionary word of three or four letters among the visible cells that
    // are not in the word, below the top line (the cells above then have gaps to fall
    // into); the top line only when allowed.
    CellList find_word(bool top_line_too = false)
    {
        CellList free;
        const lx::LineList& lines = board().lines();
        for (std::size_t k = top_line_too ? 0 : 1; k < lines.size(); ++k)
            for (const CellRef& cell : lines[k]->cells())
                if (!cell->is_hidden() && !cell->has_flags(lx::cell_selected) && cell->letter() != '*')
                    free.push_back(cell);
        std::string word;
        for (bool more = game().vocabulary->first_word(word); more; more = game().vocabulary->next_word(word)) {
            if (word.size() < 3 || word.size() > 4)
                continue;
            CellList chosen;
            std::set<const lx::Cell*> taken;
            for (char letter : word) {
                for (const CellRef& cell : free) {
                    if (cell->letter() == letter && !taken.count(cell.get())) {
                        chosen.push_back(cell);
                        taken.insert(cell.get());
                        break;
                    }
                }
            }
            if (chosen.size() == word.size())
                return chosen;
        }
        return {};
    }

    // Clicks each cell in turn; the first becomes a star first.
    void spell_with_star(const CellList& cells)
    {
        cells[0]->set_letter('*');
        cells[0]->update_price_group(game().stats.get());
        for (const CellRef& cell : cells) {
            const Zesty::Point at = gametest::cell_centre(cell);
            harness->click(at.mX, at.mY);
            harness->step();
            watch();
        }
    }

    // What the submit does to the board: the word's board cells leave, the word empties.
    CellList submit()
    {
        CellList used;
        for (const CellRef& cell : board().selected_cells())
            used.push_back(cell->linked());
        for (const CellRef& cell : used)
            cell->hide();
        board().clear_word();
        return used;
    }

    // Word cells stand side by side in the row, centred on the word point.
    bool word_row_settled()
    {
        const CellList& cells = board().word()->cells();
        if (cells.empty())
            return false;
        const Zesty::Point word = Skin::instance()->position("root/game/word");
        const Zesty::Point arrive = Skin::instance()->position("root/game/cell_arrive");
        const int w = cells[0]->width();
        const int base = word.mX - static_cast<int>(cells.size()) * w / 2;
        for (std::size_t k = 0; k < cells.size(); ++k)
            if (cells[k]->position() != Zesty::Point(base + static_cast<int>(k) * w, arrive.mY))
                return false;
        return true;
    }

    std::function<void(const std::string&)> saved_sound;
    std::vector<std::string> sounds;
    std::set<const void*> falls;
    std::map<const lx::Cell*, int> fall_targets;
    std::size_t max_puffs = 0;
};

TEST_F(BoardLevelPlay, AWordIsSpeltSubmittedAndTheCellsAboveFallUntilTheTopLineRefills)
{
    // Level 1 as authored: four lines of six 68-pixel cells, centred, rows one pixel over.
    const lx::LineList& lines = board().lines();
    ASSERT_EQ(lines.size(), 4u);
    const Zesty::Point origin = game().level->position();
    for (std::size_t k = 0; k < lines.size(); ++k) {
        ASSERT_EQ(lines[k]->cells().size(), 6u);
        const lx::LineGeometry where = lx::line_geometry(*game().level, k, 68, 68);
        EXPECT_EQ(lines[k]->row_y(), origin.mY + 67 * static_cast<int>(k));
        EXPECT_EQ(lines[k]->cells()[0]->size(), Zesty::Point(68, 68));
        EXPECT_EQ(lines[k]->cells()[0]->position().mY, where.y);
        for (const CellRef& cell : lines[k]->cells())
            EXPECT_NE(cell->letter(), 0);
    }
    EXPECT_EQ(board().cell_view()->cells().size(), 24u);

    // A word spelt by clicks, its first cell a star that the word resolves.
    const CellList cells = find_word();
    ASSERT_FALSE(cells.empty()) << "no dictionary word among the board's letters";
    spell_with_star(cells);
    lx::SimpleWord& word = *board().word();
    ASSERT_EQ(word.cells().size(), cells.size());
    EXPECT_TRUE(word.validate());
    const std::string spelt = word.letters();
    EXPECT_EQ(game().vocabulary->find(spelt), spelt);
    EXPECT_EQ(word.cells()[0]->letter(), spelt[0]);
    EXPECT_TRUE(word.cells()[0]->has_flags(lx::cell_from_star));
    EXPECT_EQ(cells[0]->letter(), '*');
    for (std::size_t k = 0; k < cells.size(); ++k) {
        EXPECT_TRUE(cells[k]->has_flags(lx::cell_selected)) << k;
        EXPECT_TRUE(word.cells()[k]->has_flags(lx::cell_valid)) << k;
        EXPECT_FALSE(word.cells()[k]->has_flags(lx::cell_active)) << k;
        EXPECT_TRUE(board().cell_view()->contains(word.cells()[k])) << k;
    }
    // The word row shows it, centred on the word point, at the arrival point's y.
    ASSERT_TRUE(step_until([&] { return word_row_settled(); }, 200));
    const CellList word_cells = word.cells();
    std::vector<int> spelt_from_y;
    for (const CellRef& cell : cells)
        spelt_from_y.push_back(cell->position().mY);

    // Submitted: the board cells go, the word's cells leave to the left as valid cells.
    const CellList used = submit();
    EXPECT_TRUE(word.cells().empty());
    harness->step();
    watch();
    for (std::size_t k = 0; k < word_cells.size(); ++k) {
        EXPECT_TRUE(word_cells[k]->has_flags(lx::cell_valid)) << k;
        EXPECT_EQ(word_cells[k]->letter(), spelt[k]) << k;
    }
    EXPECT_TRUE(step_until([&] {
        for (const CellRef& cell : word_cells)
            if (board().cell_view()->contains(cell))
                return false;
        return true;
    }));

    // The cells above drop into the gaps, each landing with one knock and one puff.
    EXPECT_TRUE(step_until([&] { return !falls.empty() && !falling(); }, 300));
    EXPECT_FALSE(falls.empty());
    EXPECT_EQ(sounds.size(), falls.size());
    for (const std::string& sound : sounds)
        EXPECT_EQ(sound, "root/sounds/cell_fall");
    EXPECT_GE(max_puffs, 1u);
    int hidden = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        for (const CellRef& cell : lines[k]->cells()) {
            if (cell->is_hidden()) {
                ++hidden;
                continue;
            }
            EXPECT_EQ(cell->position().mY, lines[k]->row_y()) << "line " << k;
            const auto target = fall_targets.find(cell.get());
            if (target != fall_targets.end()) {
                EXPECT_EQ(target->second, lines[k]->row_y()) << "a fallen cell landed on its new line";
            }
        }
    }
    EXPECT_EQ(hidden, static_cast<int>(used.size()));
    // The gaps rose: a used cell has taken the place of a cell that fell onto its line.
    ASSERT_EQ(used, cells);
    int risen = 0;
    for (std::size_t k = 0; k < used.size(); ++k)
        risen += used[k]->position().mY < spelt_from_y[k] ? 1 : 0;
    EXPECT_GE(risen, 1);
    EXPECT_EQ(game().heard.rows, 0);

    // The rest of the top line used as further submits would: one new row, the top line
    // refilled with new letters that fall in from above, the left one first.
    const lx::CellLine& top = *lines[0];
    for (const CellRef& cell : top.cells())
        if (!cell->is_hidden())
            cell->hide();
    ASSERT_TRUE(step_until([&] { return game().heard.rows > 0; }, 10));
    EXPECT_EQ(game().heard.rows, 1);
    EXPECT_EQ(game().progress.rows_done(), 1);
    for (std::size_t j = 0; j < top.cells().size(); ++j) {
        const CellRef& cell = top.cells()[j];
        EXPECT_FALSE(cell->is_hidden()) << j;
        EXPECT_NE(cell->letter(), 0) << j;
        EXPECT_LT(cell->position().mY, top.row_y()) << j;
        if (j > 0) {
            EXPECT_LT(cell->position().mY, top.cells()[j - 1]->position().mY) << j;
        }
    }
    const std::size_t sounds_before = sounds.size();
    ASSERT_TRUE(step_until([&] { return !falling(); }, 300));
    harness->step(30);
    EXPECT_EQ(game().heard.rows, 1);
    EXPECT_GE(sounds.size(), sounds_before + top.cells().size());
    for (std::size_t j = 0; j < top.cells().size(); ++j) {
        const CellRef& cell = top.cells()[j];
        EXPECT_FALSE(cell->is_hidden()) << j;
        EXPECT_EQ(cell->exact_position(), top.slots()[j]) << j;
    }
    EXPECT_EQ(top.direction(), lx::CellLine::still);
}

TEST_F(BoardLevelPlay, FirstLookOfLevelOneWithAWordAStarAPuffAndAHint)
{
    const lx::LineList& lines = board().lines();
    ASSERT_EQ(lines.size(), 4u);
    // A word in the row, its star resolved, and a pointer over a cell of the third line.
    const CellList cells = find_word();
    ASSERT_FALSE(cells.empty()) << "no dictionary word among the board's letters";
    spell_with_star(cells);
    ASSERT_TRUE(board().word()->validate());
    ASSERT_TRUE(step_until([&] { return word_row_settled(); }, 200));
    CellRef hinted;
    for (const CellRef& cell : lines[2]->cells())
        if (!cell->has_flags(lx::cell_selected))
            hinted = cell;
    ASSERT_NE(hinted, nullptr);
    board().hints()->add(hinted);

    // The top line used up: its new cells fall in and land with puffs.
    for (const CellRef& cell : lines[0]->cells())
        cell->hide();
    ASSERT_TRUE(step_until([&] { return board().cell_view()->fall_count() > 0; }, 100));
    harness->step(3);
    ASSERT_GT(board().cell_view()->fall_count(), 0u);
    const platform::Frame frame = harness->frame();
    ASSERT_EQ(frame.width, 800);
    ASSERT_EQ(frame.height, 600);
    std::filesystem::create_directories(first_look);
    std::string error;
    ASSERT_TRUE(harness->save_frame_png(first_look + "/board_level1.png", &error)) << error;

    // Chosen pixels: the plum beside the board (the display keeps fewer bits of colour),
    // the cream face of a bottom-line cell that no puff or pointer covers, a valid word
    // cell's face in the row.
    const std::uint32_t background = gametest::frame_pixel(frame, 20, 20);
    EXPECT_NEAR(red(background), red(plum), 8);
    EXPECT_NEAR(green(background), green(plum), 8);
    EXPECT_NEAR(blue(background), blue(plum), 8);
    CellRef plain;
    for (const CellRef& cell : lines[3]->cells())
        if (!cell->has_flags(lx::cell_selected) && !cell->has_flags(lx::cell_active) && !cell->is_hidden())
            plain = cell;
    ASSERT_NE(plain, nullptr);
    const std::uint32_t face = gametest::frame_pixel(frame, plain->position().mX + 12, plain->position().mY + 58);
    EXPECT_GT(red(face), 230);
    EXPECT_GT(green(face), 200);
    EXPECT_GT(blue(face), 140);
    const CellRef& second = board().word()->cells()[1];
    const std::uint32_t valid = gametest::frame_pixel(frame, second->position().mX + 12, second->position().mY + 58);
    EXPECT_GT(green(valid), red(valid) + 60);
    EXPECT_GT(blue(valid), red(valid) + 60);
    // The puff under the first landed top-line cell: grey dust, which neither the plum,
    // the cream faces, the wood nor the white letters give.
    const Zesty::Point offset = Skin::instance()->offset("root/cell_fall_anim");
    const auto grey_under = [&](const CellRef& cell) {
        int count = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 96; ++x) {
                const int px = cell->position().mX + offset.mX + x;
                const int py = cell->position().mY + offset.mY + y;
                if (px < 0 || py < 0 || px >= 800 || py >= 600)
                    continue;
                const std::uint32_t p = gametest::frame_pixel(frame, px, py);
                const int high = std::max({red(p), green(p), blue(p)});
                const int low = std::min({red(p), green(p), blue(p)});
                if (high - low < 24 && low > 110 && high < 245)
                    ++count;
            }
        }
        return count;
    };
    const int puff_pixels = grey_under(lines[0]->cells()[0]);
    // The same place under a cell of the second line, where nothing landed, has only
    // the smoothed edges of the letters below.
    EXPECT_GT(puff_pixels, 4 * grey_under(lines[1]->cells()[0]));
    EXPECT_GT(puff_pixels, 150);

}

} // namespace
