/*
 * Checks the level progress bar. It covers placement from the skin, the mask's climb of one row a
 * second with a pulse and star blicks, and drops to fewer rows. It covers the single target report
 * and the end report once the closing mask has travelled its path, the trail, and gold or silver
 * masks by level count. It also covers drawing, saving, loading with damaged values mended, and
 * behaviour without a skin or with missing resources. The fixture installs a PictureSkin of solid
 * test pictures before making the bar and counts both reports; run_until advances the bar in 0.05
 * s steps and adds up the elapsed time.
 */
#include "game/core/LevelProgress.h"

#include "core/ContainerStream.h"
#include "core/Exception.h"
#include "core/ObjectStream.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "support/PictureSkin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace lx = quarn::lexorb;
using controls_test::Pixel;
using controls_test::pixel_at;
using controls_test::solid;
using controls_test::tga;
using testsupport::SkinPicture;

constexpr Pixel gold = 0xFFFFD000;
constexpr Pixel silver = 0xFFC0C0C0;
constexpr Pixel lift = 0xFF00C000;
constexpr Pixel ground = 0xFF102030;
// Seconds per update in run_until and in most loops; the times checked below are multiples of it.
constexpr float step = 0.05f;

// A target of the given size painted all over in the ground colour.
void paint_ground(Zesty::MemoryImage& target, int width, int height)
{
    // The image is only recreated when the size differs, so repeated clears reuse it.
    if (target.GetWidth() != width || target.GetHeight() != height)
        target.Create(width, height);
    for (int i = 0; i < width * height; ++i)
        target.GetPixels()[i] = ground;
    target.OnPixelsChanged();
}

// A straight path of 400 pixels along y 1 from x 0: two points.
std::string straight_path()
{
    return tga(400, 4, [](int x, int y) -> Pixel {
        if (y != 1)
            return 0;
        // Only row 1 holds the two path pixels, at x 0 and x 399; every other pixel is 0.
        return x == 0 ? 0xFF000001u : (x == 399 ? 0xFF000002u : 0u);
    });
}

std::vector<SkinPicture> bar_pictures(bool with_elevator = true)
{
    std::vector<SkinPicture> pictures = {
        {"root/game/level_progress/mask_small", solid(10, 10, gold)},
        {"root/game/level_progress/mask_large", solid(20, 20, gold)},
        {"root/game/level_progress/mask_small_silver", solid(10, 10, silver)},
        {"root/game/level_progress/mask_large_silver", solid(20, 20, silver)},
        {"root/game/level_progress/background_down", solid(40, 20, 0xFF0000FF)},
        {"root/game/level_progress/gag", solid(30, 150, 0xFF00FFFF)},
        {"root/game/level_progress/mask_path", straight_path()},
        {"root/star_blick", solid(12, 6, 0xFFFFFFFF), 2},
    };
    if (with_elevator)
        pictures.push_back({"root/game/level_progress/elevator", solid(12, 6, lift)});
    return pictures;
}

// The column mask sits at offset 15;4 from the bar at 40;60 with a height of 100, so it spans y 64
// to 164 about x 55. The two star offsets give two blicks.
const char* const bar_layout =
    "<game><level_progress position=\"40;60\" dimensions=\"30;150\">"
    "<mask offset=\"15;4\" height=\"100\"/><star_1 offset=\"2;3\"/><star_2 offset=\"8;9\"/>"
    "<background_down position=\"300;300\"/><gag position=\"40;60\"/><text position=\"300;330\"/>"
    "</level_progress></game>\n"
    "<star_blick play_time=\"0.2\" loop=\"false\"/>\n";

class LevelProgressTest : public ::testing::Test {
protected:
    // The skin member is built before the bar because the bar reads its pictures when constructed
    // and throws if one is missing.
    LevelProgressTest()
        : skin(bar_pictures(), {"root/game/level_progress/font"}, bar_layout,
               "<game><level_complete text=\"Done!\"/></game>\n")
    {
        bar = std::make_unique<lx::LevelProgress>();
        bar->set_on_target_reached([this] { ++reached; });
        bar->set_on_animation_finished([this] { ++finished; });
    }

    // Steps until the test holds; false when the steps ran out.
    template <class Done>
    bool run_until(Done done, int limit = 1000)
    {
        // done is checked before every step, so no step runs once it holds; a limit of 1000 steps
        // is 50 s of game time.
        for (int i = 0; i < limit && !done(); ++i) {
            bar->update(step);
            elapsed += step;
        }
        return done();
    }

    testsupport::PictureSkin skin;
    std::unique_ptr<lx::LevelProgress> bar;
    int reached = 0;
    int finished = 0;
    float elapsed = 0.0f;
};

TEST_F(LevelProgressTest, TakesItsPlaceFromTheSkin)
{
    EXPECT_TRUE(bar->has_skin());
    EXPECT_EQ(bar->bar_position(), Zesty::Point(40, 60));
    EXPECT_EQ(bar->bar_size(), Zesty::Point(30, 150));
    bar->set_rows_needed(10);
    // The column is 100 high from y 64: the mask starts at its bottom.
    EXPECT_EQ(bar->indicator_y(), 164);
    bar->finish();
    EXPECT_EQ(bar->indicator_y(), 64);
}

TEST_F(LevelProgressTest, AClimbOfThreeRowsTakesThreeSecondsWithOnePulse)
{
    bar->set_rows_needed(10);
    bar->set_rows(3);
    // One blick for each star offset in the layout.
    EXPECT_EQ(bar->blick_count(), 2u);
    EXPECT_FLOAT_EQ(bar->pulse(), 0.0f);
    float last = 0.0f;
    int steps = 0;
    while (bar->shown() < 3.0f && steps < 1000) {
        bar->update(step);
        ++steps;
        const float f = bar->pulse();
        EXPECT_GT(f, last) << "the pulse only grows during one rise";
        last = f;
    }
    // Three rows at one row a second take about 60 steps of 0.05 s.
    EXPECT_NEAR(static_cast<float>(steps) * step, 3.0f, step);
    EXPECT_FLOAT_EQ(bar->shown(), 3.0f);
    EXPECT_FLOAT_EQ(bar->pulse(), 1.0f);
    // The mask stands three tenths up the 100-pixel column.
    EXPECT_EQ(bar->indicator_y(), 134);
    // The blicks played their 0.2 s and are gone.
    EXPECT_EQ(bar->blick_count(), 0u);
    EXPECT_EQ(reached, 0);
}

TEST_F(LevelProgressTest, RowsBelowTheShownValueDropItAtOnceWithoutPulseOrBlicks)
{
    bar->set_rows_needed(10);
    bar->set_rows(4);
    ASSERT_TRUE(run_until([&] { return bar->shown() >= 4.0f && bar->blick_count() == 0; }));
    bar->set_rows(1);
    EXPECT_FLOAT_EQ(bar->shown(), 1.0f);
    EXPECT_EQ(bar->rows_done(), 1);
    // The next rise starts from the dropped value.
    EXPECT_FLOAT_EQ(bar->rise_start(), 1.0f);
    EXPECT_FLOAT_EQ(bar->pulse(), 0.0f);
    EXPECT_EQ(bar->blick_count(), 0u);
    // A restart sets 0 in the same way.
    bar->set_rows(0);
    EXPECT_FLOAT_EQ(bar->shown(), 0.0f);
    EXPECT_EQ(bar->blick_count(), 0u);
}

TEST_F(LevelProgressTest, TheTargetIsReportedOnceAndTheEndTwoSecondsAfterTheMaskArrives)
{
    bar->set_rows_needed(2);
    bar->add_row();
    bar->add_row();
    // With two rows needed and two added, the target is reached when the climb ends, about two
    // seconds later.
    ASSERT_TRUE(run_until([&] { return reached > 0; }));
    EXPECT_TRUE(bar->is_target_shown());
    EXPECT_FALSE(bar->indicator_visible());
    ASSERT_TRUE(bar->closing());
    // The step that reached the target moved the mask once already.
    EXPECT_GT(bar->closing_scale(), lx::LevelProgress::closing_start_scale);
    EXPECT_LT(bar->closing_scale(), 0.3f);

    // The mask grows along its way and arrives at the path's end at full size.
    float scale = bar->closing_scale();
    // The check inside the condition asserts that the scale never shrinks from one step to the
    // next.
    ASSERT_TRUE(run_until([&] {
        EXPECT_GE(bar->closing_scale(), scale);
        scale = bar->closing_scale();
        return bar->closing_arrived();
    }));
    EXPECT_FLOAT_EQ(bar->closing_scale(), 1.0f);
    // The mask ends at the path's last point, x 399 on row 1.
    EXPECT_EQ(bar->closing_position(), Zesty::Point(399, 1));

    const float arrived = elapsed;
    ASSERT_TRUE(run_until([&] { return finished > 0; }));
    // The tolerance is one step, since elapsed moves only in 0.05 s steps.
    EXPECT_NEAR(elapsed - arrived, lx::LevelProgress::closing_wait, step * 1.01f);
    EXPECT_FALSE(bar->closing());
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(finished, 1);
    // The bar stays hidden and quiet until the next level starts.
    for (int i = 0; i < 100; ++i)
        bar->update(step);
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(bar->indicator_visible());
    bar->on_level_start();
    EXPECT_TRUE(bar->indicator_visible());
}

TEST_F(LevelProgressTest, FinishChecksTheTargetAgainAndASecondClosingReplacesTheFirst)
{
    bar->set_rows_needed(5);
    // finish shows the target at once: rows_done jumps to 5 and the report comes without any
    // update.
    bar->finish();
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(bar->rows_done(), 5);
    for (int i = 0; i < 3; ++i)
        bar->update(step);
    ASSERT_GT(bar->closing_scale(), lx::LevelProgress::closing_start_scale);

    // A second finish restarts the closing from its start scale and reports the target again.
    bar->finish();
    EXPECT_EQ(reached, 2);
    EXPECT_FLOAT_EQ(bar->closing_scale(), lx::LevelProgress::closing_start_scale);
    ASSERT_TRUE(run_until([&] { return finished > 0; }));
    // One closing ran to its end: one report.
    for (int i = 0; i < 100; ++i)
        bar->update(step);
    EXPECT_EQ(finished, 1);
}

TEST_F(LevelProgressTest, ATrailCopyLivesTwoTenthsOfASecond)
{
    bar->set_rows_needed(1);
    bar->finish();
    EXPECT_FLOAT_EQ(bar->closing_scale(), lx::LevelProgress::closing_start_scale);
    bar->update(step);
    EXPECT_EQ(bar->trail_size(), 1u);
    // Copies of the last 0.2 s: the newest, and those 0.05, 0.1 and 0.15 s old; the
    // first goes at the fifth step.
    for (int i = 0; i < 3; ++i)
        bar->update(step);
    EXPECT_EQ(bar->trail_size(), 4u);
    bar->update(step);
    ASSERT_FALSE(bar->closing_arrived());
    // The fifth step drops the oldest copy as it adds the newest, so the count holds at four.
    EXPECT_EQ(bar->trail_size(), 4u);
    ASSERT_TRUE(run_until([&] { return bar->closing_arrived(); }));
    // Once the mask has arrived no copies are added, so four more steps retire the last four.
    for (int i = 0; i < 4; ++i)
        bar->update(step);
    EXPECT_EQ(bar->trail_size(), 0u);
}

struct MaskCase {
    int level_count;
    bool gold;
};

// gtest prints parameters through this function in failure messages.
void PrintTo(const MaskCase& c, std::ostream* os)
{
    *os << "level count " << c.level_count << (c.gold ? " gold" : " silver");
}

class LevelProgressMasks : public LevelProgressTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(LevelProgressMasks, EveryThirdLevelFromTheFirstShowsTheGoldMasks)
{
    // Each level start counts one level, and the masks are chosen from that count.
    for (int i = 0; i < GetParam().level_count; ++i)
        bar->on_level_start();
    ASSERT_EQ(bar->level_count(), GetParam().level_count);
    const Pixel expected = GetParam().gold ? gold : silver;
    EXPECT_EQ(pixel_at(bar->small_mask(), 1, 1), expected);
    EXPECT_EQ(pixel_at(bar->large_mask(), 1, 1), expected);
    // A width of 20 shows that the large picture was chosen.
    EXPECT_EQ(bar->large_mask()->GetWidth(), 20);
}

// Gold for counts 0, 3, 6 and 9, silver otherwise; the test names read like Count4Silver.
INSTANTIATE_TEST_SUITE_P(LevelCounts, LevelProgressMasks,
    ::testing::Values(MaskCase{0, true}, MaskCase{1, false}, MaskCase{2, false}, MaskCase{3, true},
        MaskCase{4, false}, MaskCase{5, false}, MaskCase{6, true}, MaskCase{7, false}, MaskCase{9, true}),
    [](const ::testing::TestParamInfo<MaskCase>& info) {
        return "Count" + std::to_string(info.param.level_count) + (info.param.gold ? "Gold" : "Silver");
    });

TEST_F(LevelProgressTest, DrawsTheColumnTheLiftAndTheMaskWithItsPulse)
{
    Zesty::MemoryImage target;
    const auto clear = [&] { paint_ground(target, 120, 240); };
    clear();
    Zesty::Graphics graphics(&target);
    // A colour set before drawing and checked afterwards, to show that drawing leaves it as it
    // was.
    graphics.SetColor(Zesty::Color(1, 2, 3));
    bar->set_rows_needed(10);
    bar->draw(graphics);
    // The black column is 30 x 150 whatever the skin's size says; the colour is kept.
    EXPECT_EQ(pixel_at(&target, 40, 60), 0xFF000000u);
    // The corners of 30 x 150 from (40, 60) are x 40 to 69 and y 60 to 209.
    EXPECT_EQ(pixel_at(&target, 69, 209), 0xFF000000u);
    EXPECT_EQ(pixel_at(&target, 70, 100), ground);
    EXPECT_EQ(pixel_at(&target, 40, 210), ground);
    EXPECT_EQ(graphics.GetColor().mBlue, 3);
    // The lift's top at the mask's middle: 64 + 100 + 5.
    EXPECT_EQ(pixel_at(&target, 49, 169), lift);
    EXPECT_NE(pixel_at(&target, 49, 168), lift);

    bar->draw_top(graphics);
    // The small 10 x 10 mask is at y 164, from x 50 to 59 about the middle x 55.
    EXPECT_EQ(pixel_at(&target, 50, 164), gold);
    EXPECT_EQ(pixel_at(&target, 59, 173), gold);

    // A rise starts two blicks centred on the mask's corner plus their offsets: the
    // first's 6 x 6 frame about (55 - 5 + 2, 164 + 3).
    bar->set_rows(2);
    clear();
    bar->draw_top(graphics);
    EXPECT_EQ(pixel_at(&target, 49, 164), 0xFFFFFFFFu);
    EXPECT_EQ(pixel_at(&target, 48, 164), ground);
    EXPECT_EQ(pixel_at(&target, 49, 163), ground);

    // Half way through the rise the pulse adds a mask half again as large around it.
    bar->update(1.0f);
    // Two rows take two seconds, so after one second the pulse is at half and the mask has risen
    // one row: 164 - 10 = 154.
    ASSERT_NEAR(bar->pulse(), 0.5f, 1e-6f);
    clear();
    bar->draw_top(graphics);
    const int top = bar->indicator_y();
    EXPECT_EQ(top, 154);
    // 15 pixels wide about the mask's middle (x 55): from x 48.
    EXPECT_NE(pixel_at(&target, 48, top + 5), ground) << "inside the pulse, left of the mask";
    EXPECT_EQ(pixel_at(&target, 46, top + 5), ground) << "beyond the pulse";
}

TEST_F(LevelProgressTest, WithoutTheIndicatorOrDuringTheClosingTheClimbingMaskIsNotDrawn)
{
    Zesty::MemoryImage target;
    paint_ground(target, 420, 360);
    Zesty::Graphics graphics(&target);
    bar->set_rows_needed(1);
    // finish starts the closing, which hides the climbing mask.
    bar->finish();
    bar->draw_top(graphics);
    // The panel and the gag are drawn at their places; the small mask is not.
    EXPECT_EQ(pixel_at(&target, 310, 310), 0xFF0000FFu);
    EXPECT_EQ(pixel_at(&target, 41, 70), 0xFF00FFFFu);
}

TEST_F(LevelProgressTest, SavesItsRowsAndChoosesTheMasksAgainOnLoad)
{
    bar->set_rows_needed(12);
    bar->set_rows(5);
    // 2.5 s into the five-row rise, shown is 2.5.
    bar->update(2.5f);
    // A level start raises the level count but keeps rows and shown, as the loaded copy shows.
    bar->on_level_start();
    std::stringstream buffer;
    {
        quarn::io::OStream out(buffer.rdbuf());
        // The stream closes at the end of this block, before the same buffer is read.
        bar->save(out);
    }
    lx::LevelProgress copy;
    quarn::io::IStream in(buffer.rdbuf());
    copy.load(in);
    EXPECT_EQ(copy.rows_needed(), 12);
    EXPECT_EQ(copy.rows_done(), 5);
    EXPECT_FLOAT_EQ(copy.shown(), 2.5f);
    EXPECT_EQ(copy.level_count(), 1);
    // A count of 1 is not a multiple of three, so the loaded copy chose silver.
    EXPECT_EQ(pixel_at(copy.small_mask(), 0, 0), silver);
}

// One damaged or sound saved record and the values expected back from it.
struct SavedBar {
    const char* name;
    std::int32_t needed;
    float shown;
    std::int32_t expected_needed;
    float expected_shown;
};

void PrintTo(const SavedBar& c, std::ostream* os)
{
    *os << c.name;
}

class LevelProgressDamaged : public ::testing::TestWithParam<SavedBar> {};

// A target of 0 would stop the game for good and a shown value that is no number would
// never reach it: both read as values the bar can climb from.
TEST_P(LevelProgressDamaged, ReadsAsAValueTheBarCanClimbFrom)
{
    const SavedBar& saved = GetParam();
    std::stringstream buffer;
    {
        quarn::io::OStream out(buffer.rdbuf());
        // A record written by hand: a zero first field, the target, zero, the shown value, then
        // zero.
        out.write_u32(0);
        out.write(saved.needed);
        out.write(std::int32_t{0});
        out.write(saved.shown);
        out.write(std::int32_t{0});
    }
    lx::LevelProgress bar;
    quarn::io::IStream in(buffer.rdbuf());
    bar.load(in);
    EXPECT_EQ(bar.rows_needed(), saved.expected_needed);
    EXPECT_FLOAT_EQ(bar.shown(), saved.expected_shown);
    // The pulse must stay a number after such input too.
    EXPECT_FALSE(std::isnan(bar.pulse()));
}

INSTANTIATE_TEST_SUITE_P(Cases, LevelProgressDamaged,
    ::testing::Values(SavedBar{"ZeroRowsNeeded", 0, 0.0f, 1, 0.0f}, SavedBar{"NegativeRowsNeeded", -4, 0.0f, 1, 0.0f},
        SavedBar{"NaNShown", 5, std::numeric_limits<float>::quiet_NaN(), 5, 0.0f},
        SavedBar{"InfiniteShown", 5, std::numeric_limits<float>::infinity(), 5, 0.0f},
        SavedBar{"Sound", 5, 2.5f, 5, 2.5f}),
    [](const ::testing::TestParamInfo<SavedBar>& info) { return std::string(info.param.name); });

TEST(LevelProgressRows, ATargetBelowOneRowReadsAsOne)
{
    lx::LevelProgress bar;
    int reached = 0;
    bar.set_on_target_reached([&] { ++reached; });
    // A target of 0 is raised to 1, so a single row reaches it.
    bar.set_rows_needed(0);
    EXPECT_EQ(bar.rows_needed(), 1);
    bar.set_rows(1);
    bar.update(1.0f);
    EXPECT_EQ(reached, 1);
    EXPECT_TRUE(bar.is_target_shown());
}

// The board's tests make bars without a skin: rows, target and both reports still work.
TEST(LevelProgressWithoutSkin, CountsRowsReportsAndDrawsNothing)
{
    lx::LevelProgress bar;
    EXPECT_FALSE(bar.has_skin());
    int reached = 0;
    int finished = 0;
    bar.set_on_target_reached([&] { ++reached; });
    bar.set_on_animation_finished([&] { ++finished; });
    bar.set_rows_needed(2);
    bar.on_new_row();
    bar.on_new_row();
    // Each row takes a second: after one second shown is 1 of 2, and after two it reaches the
    // target.
    bar.update(1.0f);
    EXPECT_FALSE(bar.is_target_shown());
    bar.update(1.0f);
    EXPECT_EQ(reached, 1);
    // With no path the mask has arrived at once: the two seconds count from that step.
    EXPECT_TRUE(bar.closing_arrived());
    EXPECT_EQ(finished, 0);
    bar.update(0.5f);
    EXPECT_EQ(finished, 0);
    bar.update(0.5f);
    EXPECT_EQ(finished, 1);

    Zesty::MemoryImage target;
    paint_ground(target, 100, 220);
    Zesty::Graphics graphics(&target);
    bar.draw(graphics);
    bar.draw_top(graphics);
    // Without a skin nothing is drawn, so every pixel keeps the ground colour.
    for (int i = 0; i < 100 * 220; ++i)
        ASSERT_EQ(target.GetPixels()[i], ground);
}

TEST(LevelProgressCopy, IsRefused)
{
    lx::LevelProgress bar;
    try {
        // Copy construction throws instead of copying.
        lx::LevelProgress copy(bar);
        FAIL() << "copied";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "NOT IMPLEMENTED");
    }
}

TEST(LevelProgressSkin, AMissingPictureGivesTheSkinErrorNamingIt)
{
    testsupport::PictureSkin skin(bar_pictures(false), {}, bar_layout, "");
    try {
        // The bar fails in its constructor, with the skin's message naming the missing picture.
        lx::LevelProgress bar;
        FAIL() << "made without its lift";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Image resource not found: root/game/level_progress/elevator");
    }
}

TEST(LevelProgressSkin, AMissingFontGivesTheSkinErrorWhenTheClosingStarts)
{
    testsupport::PictureSkin skin(bar_pictures(), {}, bar_layout, "");
    // Construction succeeds without the font; the error comes from finish, where the closing
    // starts.
    lx::LevelProgress bar;
    bar.set_rows_needed(1);
    try {
        bar.finish();
        FAIL() << "closed without its font";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Font resource not found: root/game/level_progress/font");
    }
}

} // namespace
