// The board together with the real letter statistics, letter generator and level data.
#include "game/board/GameBoard.h"

#include "game/board/LevelDataBoardBuilder.h"
#include "support/BoardDoubles.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace boardtest;
using lx::CellRef;

// One line of these letters, the first `hidden` of them hidden.
void fill(BoardGame& game, const std::string& letters, std::size_t hidden = 0)
{
    // Each cell sits 61 pixels right of the one before it, at y 0, and is added to the board in
    // order.
    for (std::size_t i = 0; i < letters.size(); ++i) {
        auto cell = std::make_shared<lx::Cell>(game.skin);
        cell->set_letter(letters[i]);
        cell->set_position({static_cast<int>(i) * 61, 0});
        if (i < hidden)
            cell->hide();
        game.grid->add_cell(cell);
    }
}

// No levels file and no local settings: the dictionary's shares alone.
lx::GeneratorFiles missing_files(const testsupport::TempDir& dir)
{
    return {dir.file("levels.xml"), dir.file("local.xml")};
}

TEST(BoardShare, CountsOnlyTheCellsThatAreNotHidden)
{
    BoardGame game;
    fill(game, "aabcaa", 2);
    // "aabcaa" with two hidden leaves b c a a showing: visible counts those four cells,
    // with_letter the two visible a's.
    const lx::BoardLetters::Count a = game.grid->count_letter('a');
    EXPECT_EQ(a.visible, 4);
    EXPECT_EQ(a.with_letter, 2);

    const lx::BoardStat stat(game.grid);
    // The share is with_letter over visible: a is 2 of 4, or 0.5; b is 1 of 4, or 0.25; z is 0.
    EXPECT_FLOAT_EQ(stat.share('a'), 0.5f);
    EXPECT_FLOAT_EQ(stat.share('b'), 0.25f);
    EXPECT_EQ(stat.share('z'), 0.0f);

    // The stat reads the board on each call, not a snapshot taken at construction. With every cell
    // hidden, the share is 0 rather than 0 over 0.
    for (const CellRef& cell : game.grid->cells())
        cell->hide();
    EXPECT_EQ(stat.share('a'), 0.0f);
}

TEST(BoardShare, ALetterCrowdingTheBoardIsNotDrawn)
{
    // The vocabulary "ab" gives a and b even shares, while every cell on the board is an a.
    BoardGame game({"ab"});
    fill(game, "aaaa");
    testsupport::TempDir dir;
    auto stat = std::make_shared<lx::BoardStat>(game.grid);
    lx::SymbolStatValueGenerator generator(*letter_stats({"ab"}), {}, stat, missing_files(dir));
    // From the dictionary alone a would come up half the time, yet with the board full of a's
    // every draw must be b.
    ASSERT_FLOAT_EQ(generator.probability('a'), 0.5f);
    for (int draw = 0; draw < 50; ++draw)
        ASSERT_EQ(generator.generate(), 'b');
}

TEST(BoardShare, TheStatisticsLinkToTheBoardReadsBackAsTheSameBoard)
{
    BoardGame game;
    fill(game, "cat");
    auto stat = std::make_shared<lx::BoardStat>(game.grid);
    std::stringbuf buffer(std::ios_base::in | std::ios_base::out | std::ios_base::binary);
    {
        io::OStream out(&buffer);
        out.write_header();
        // Board and stat go into one stream, so the stat's reference to the board can be restored
        // to the loaded board.
        io::write_shared(out, game.grid);
        io::write_shared(out, stat);
        ASSERT_FALSE(out.failed());
    }
    io::IStream in(&buffer);
    in.read_header();
    std::shared_ptr<lx::SimpleGameBoard> board;
    std::shared_ptr<lx::BoardStat> loaded;
    io::read_shared(in, board);
    io::read_shared(in, loaded);
    ASSERT_FALSE(in.failed());
    ASSERT_TRUE(board && loaded);
    // One a among three visible cells.
    EXPECT_FLOAT_EQ(loaded->share('a'), 1.0f / 3.0f);
    // Hiding the loaded board's a drops the loaded stat's share to 0, which shows it reads the
    // loaded board and not the one that was saved.
    board->cells()[1]->hide();
    EXPECT_EQ(loaded->share('a'), 0.0f);
}

TEST(LevelBuild, ALevelOfTheLevelsFileIsBuiltWhereItsLinesBelong)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("levels.xml");
    // The default section puts the board at x 100, y 50, width 500, with an eight-cell line and a
    // three-cell line. Level 1 sets only need_rows and is built with the default's lines.
    testsupport::write_file(path, "<game><levels>"
                                  "<default time=\"120\"><board position=\"100;50\" width=\"500\"/>"
                                  "<lines><line1 length=\"8\" speed=\"20\"/><line2 length=\"3\" speed=\"0\"/></lines>"
                                  "</default><level need_rows=\"4\"/></levels></game>");
    lx::LevelTable table;
    ASSERT_TRUE(table.load(path));
    auto level = std::make_shared<lx::XmlParseLevelData>(1, table);
    ASSERT_TRUE(level->exists());

    BoardGame game;
    lx::LevelDataBoardBuilder(level, game.stats, game.skin, game.generator, game.link(), game.controllers, {},
                              game.fall_pass)
        .build(game.grid);
    const lx::LineList& lines = game.grid->lines();
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[0]->cells().size(), 8u);
    ASSERT_EQ(lines[1]->cells().size(), 3u);
    // Worked through: 500 - 488 = 12, half is 6, plus the board's x of 100 gives 106. The next
    // cell is 61 further on, at 167.
    EXPECT_EQ(lines[0]->cells()[0]->position(), Zesty::Point(106, 50)); // (500 - 8 * 61) / 2
    EXPECT_EQ(lines[0]->cells()[1]->position(), Zesty::Point(167, 50));
    // Here 500 - 183 = 317, which halves to 158 with the half pixel dropped; plus 100 gives 258.
    // The y of 109 is 59 below the first line's 50.
    EXPECT_EQ(lines[1]->cells()[0]->position(), Zesty::Point(258, 109)); // (500 - 3 * 61) / 2, rows overlap
    EXPECT_EQ(game.grid->cells().size(), 11u);
}

TEST(LevelBuild, ALetterTableWithAllWeightsZeroStopsTheBuildWithItsError)
{
    BoardGame game({"ab"});
    testsupport::TempDir dir;
    auto generator = std::make_shared<lx::SymbolStatValueGenerator>(*letter_stats({"ab"}),
        std::weak_ptr<lx::TaskLetterProbMultiplier>(), std::make_shared<lx::BoardStat>(game.grid), missing_files(dir));
    // With both weights zero, no letter can be drawn for any cell.
    generator->set_probability('a', 0.0f);
    generator->set_probability('b', 0.0f);
    auto level = std::make_shared<FixedLevel>();
    level->rows = {{3, 20}};
    lx::LevelDataBoardBuilder builder(level, game.stats, game.skin, generator, game.link(), game.controllers, {},
                                      game.fall_pass);
    try {
        builder.build(game.grid);
        // Reached only if build returns normally.
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "can't generate cell value");
    }
}

} // namespace
