/*
 * Checks the simple points calculator against a small points setup written to a temporary levels
 * file. It covers the word score built from the cells' price groups and the length factor, a
 * multiplier that compounds and resets, and the multiplier surviving a save and load through the
 * shared-object stream. The fixture publishes its settings through the board services before each
 * test.
 */
#include "game/bonuses/PointsCalculator.h"

#include "core/ObjectStream.h"
#include "core/SharedStream.h"
#include "game/board/BoardServices.h"
#include "game/board/Word.h"
#include "game/words/PointsSettings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {

namespace lx = quarn::lexorb;
namespace io = quarn::io;

// Group points 1, 2, 3 and factors for lengths 3 and 4 only.
class Points : public ::testing::Test {
protected:
    Points()
    {
        testsupport::TempDir dir;
        const std::string path = dir.file("levels.xml");
        testsupport::write_file(path,
                                "<levels_file><points_calculator><group_points high=\"3\" normal=\"2\" low=\"1\"/>"
                                "<word_len_k len3=\"1\" len4=\"1\"/></points_calculator></levels_file>");
        settings.load(path);
        // The calculator is never handed these settings, so the tests depend on this shared
        // pointer.
        lx::board_services().points_settings = &settings;
    }
    // Cleared so that no later test reads the settings of a destroyed fixture.
    ~Points() override { lx::board_services().points_settings = nullptr; }

    lx::SimpleWord word(const std::vector<int>& groups)
    {
        lx::SimpleWord made;
        for (int group : groups) {
            auto cell = std::make_shared<lx::Cell>();
            cell->set_letter('a');
            cell->set_price_group(group);
            made.append(cell);
        }
        return made;
    }

    lx::PointsSettings settings;
    lx::SimplePointsCalculator calculator;
};

TEST_F(Points, GroupPointsTimesLengthFactorTimesMultiplier)
{
    const lx::SimpleWord four = word({0, 0, 0, 2});
    // The expected values read as group 0 → 1, group 1 → 2 and group 2 → 3, so 1+1+1+3 = 6, times
    // the length-4 factor of 1.
    EXPECT_EQ(calculator.points(four), 6);
    calculator.multiply(2.0f);
    EXPECT_EQ(calculator.points(four), 12);
    calculator.multiply(2.0f);
    // Multipliers compound: 2 × 2 = 4, and 4 × 6 = 24.
    EXPECT_EQ(calculator.points(four), 24);
    calculator.reset_multiplier();
    EXPECT_EQ(calculator.points(four), 6);
    EXPECT_EQ(calculator.points(word({1, 2, 7})), 5); // a group outside 0..2 adds nothing
}

TEST_F(Points, WordsShorterOrLongerThanTheConfiguredLengthsScoreNothing)
{
    // Lengths 2 and 5 have no configured factor, so both words score 0.
    EXPECT_EQ(calculator.points(word({2, 2})), 0);
    EXPECT_EQ(calculator.points(word({2, 2, 2, 2, 2})), 0);
}

TEST_F(Points, TheMultiplierIsSavedAndReadBack)
{
    calculator.multiply(2.0f);
    std::stringbuf buffer(std::ios_base::in | std::ios_base::out | std::ios_base::binary);
    {
        io::OStream out(&buffer);
        out.write_header();
        // Copied behind a base-class pointer, so the stream must record and rebuild the concrete
        // class.
        io::write_shared(out, std::shared_ptr<lx::PointsCalculator>(std::make_shared<lx::SimplePointsCalculator>(calculator)));
    }
    io::IStream in(&buffer);
    in.read_header();
    std::shared_ptr<lx::PointsCalculator> loaded;
    io::read_shared(in, loaded);
    ASSERT_FALSE(in.failed());
    ASSERT_TRUE(loaded);
    EXPECT_FLOAT_EQ(loaded->multiplier(), 2.0f);
}

} // namespace
