// Short-lived effects: the list, a breaking cell, rain and a finished task's blocks.
#include "EffectsFixture.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/effects/InterfaceHints.h"
#include "platform/system/crt_random.h"
#include "tinbox/gui/BasicSpot.h"

#include <gtest/gtest.h>

namespace {

using namespace effects_test;
using controls_test::pixel_at;

// Counts the list's calls instead of drawing anything.
class ProbeHint : public lx::InterfaceHint {
public:
    void update(float) override { ++updates; }
    void draw(Zesty::Graphics&) override { ++draws; }
    int updates = 0;
    int draws = 0;
};

// A spot that counts its updates and draws. Its update always returns true.
class ProbeSpot : public quarn::tinbox::BasicSpot {
public:
    bool update(float) override
    {
        ++updates;
        return true;
    }
    void on_draw(Zesty::Graphics*) override { ++draws; }
    int updates = 0;
    int draws = 0;
};

TEST(InterfaceHintList, AFinishedHintIsNotDrawnAndGoesAtTheNextUpdate)
{
    lx::InterfaceHintList list;
    auto first = std::make_shared<ProbeHint>();
    auto second = std::make_shared<ProbeHint>();
    list.add(first);
    list.add(second);
    // No target is needed, because the probes draw nothing.
    Zesty::Graphics graphics;
    // finish() only marks the hint. It stays in the list until the next update, which removes it
    // without updating it.
    first->finish();
    list.draw(graphics);
    EXPECT_EQ(first->draws, 0);
    EXPECT_EQ(second->draws, 1);
    EXPECT_EQ(list.hints().size(), 2u);
    list.update(0.1f);
    EXPECT_EQ(first->updates, 0);
    EXPECT_EQ(second->updates, 1);
    ASSERT_EQ(list.hints().size(), 1u);
    EXPECT_EQ(list.hints().front(), second);

    // finish_all marks every remaining hint the same way.
    list.finish_all();
    list.draw(graphics);
    EXPECT_EQ(second->draws, 1);
    list.update(0.1f);
    EXPECT_TRUE(list.hints().empty());
}

TEST(InterfaceHint, TheBaseUpdatesItsSpotAndDrawsItWhileVisible)
{
    auto spot = std::make_shared<ProbeSpot>();
    lx::InterfaceHint hint(spot);
    Zesty::MemoryImage target;
    target.Create(8, 8);
    Zesty::Graphics graphics(&target);
    hint.update(0.1f);
    hint.draw(graphics);
    EXPECT_EQ(spot->updates, 1);
    EXPECT_EQ(spot->draws, 1);
    // A hidden spot is still held but is no longer drawn.
    spot->hide();
    hint.draw(graphics);
    EXPECT_EQ(spot->draws, 1);
    // Without a spot there is nothing to do.
    lx::InterfaceHint bare;
    bare.update(0.1f);
    bare.draw(graphics);
    EXPECT_FALSE(bare.is_finished());
}

TEST(RainHint, NoIntensityNoDropsAndFullIntensityBringsAHundredAndFiftyAtOnce)
{
    EffectsSkin skin;
    lx::RainInterfaceHint rain;
    rain.update(0.1f);
    // Before intensity is set, an update adds no drops.
    EXPECT_EQ(rain.drop_count(), 0);
    rain.intensity = 1.0f;
    rain.update(0.1f);
    // At intensity 1, the first update fills the rain to 150 drops at once.
    EXPECT_EQ(rain.drop_count(), 150);
    // Lowering it thins the rain only as drops leave the screen.
    rain.intensity = 0.2f;
    rain.update(0.1f);
    EXPECT_EQ(rain.drop_count(), 150);
    // The slowest drop falls 600 pixels in under two seconds.
    for (int i = 0; i < 40; ++i)
        rain.update(0.05f);
    // Every earlier drop has left during these 2 s, and new ones refill only to 150 × 0.2 = 30.
    EXPECT_EQ(rain.drop_count(), 30);
    EXPECT_FALSE(rain.is_finished());
}

TEST(RainHint, DrawsGreyStreaksAndLeavesTheColourAsItWas)
{
    EffectsSkin skin;
    lx::RainInterfaceHint rain;
    rain.intensity = 1.0f;
    rain.update(0.1f);
    rain.update(0.2f);
    Zesty::MemoryImage target;
    target.Create(800, 600);
    Zesty::Graphics graphics(&target);
    // An unusual colour, so any change made by draw would show.
    graphics.SetColor(Zesty::Color(1, 2, 3, 4));
    rain.draw(graphics);
    EXPECT_EQ(graphics.mColor, Zesty::Color(1, 2, 3, 4));
    int grey = 0;
    for (int i = 0; i < 800 * 600; ++i) {
        const std::uint32_t p = target.GetPixels()[i];
        if (p >> 24 != 0) {
            // Every drawn pixel has 200 in its low byte.
            EXPECT_EQ(p & 0xFF, 200u) << i;
            ++grey;
        }
    }
    // With at most 150 drops, more than 150 grey pixels means the drops are drawn longer than one
    // pixel.
    EXPECT_GT(grey, 150);
}

class CellBreakTest : public ::testing::Test {
protected:
    EffectsSkin skin;
};

TEST_F(CellBreakTest, FivePiecesStartAtTheCellAndFlyUpFaster)
{
    // Seeds the generator so that runs repeat.
    platform::crt_srand(7);
    lx::CellBreakInterfaceHint hint({300, 400});
    EXPECT_TRUE(lx::CellBreakInterfaceHint::is_path_loaded());
    EXPECT_EQ(hint.piece_count(), 5);
    Zesty::MemoryImage target;
    target.Create(800, 600);
    Zesty::Graphics graphics(&target);
    hint.draw(graphics);
    // Each piece at the cell plus its offset (k * 10, k).
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(pixel_at(&target, 300 + k * 10 + 1, 400 + k + 1), piece_colour) << k;

    // 0.1 s in five steps.
    for (int i = 0; i < 5; ++i)
        hint.update(0.02f);
    EXPECT_EQ(hint.piece_count(), 5);
    // The path is 40 pixels long, heading up: the pieces are higher now.
    Zesty::MemoryImage later;
    later.Create(800, 600);
    Zesty::Graphics later_graphics(&later);
    hint.draw(later_graphics);
    int highest = 600;
    // Scans rows from the top, and the outer loop ends at the first row that holds a piece pixel.
    for (int y = 0; y < 600 && highest == 600; ++y)
        for (int x = 0; x < 800; ++x)
            if (pixel_at(&later, x, y) == piece_colour) {
                highest = y;
                break;
            }
    // The topmost piece (k = 0) started at row 400, so passing needs a rise of more than 10
    // pixels.
    EXPECT_LT(highest, 400 - 10);

    // The pieces reach the end of their path, leave, and the hint finishes after that.
    int steps = 0;
    // 200 steps of 0.02 s cap the wait at 4 s.
    while (hint.piece_count() > 0 && steps < 200) {
        hint.update(0.02f);
        ++steps;
    }
    EXPECT_EQ(hint.piece_count(), 0);
    // The hint finishes one update after its last piece leaves, not in the same update.
    EXPECT_FALSE(hint.is_finished());
    hint.update(0.02f);
    EXPECT_TRUE(hint.is_finished());
}

TEST_F(CellBreakTest, PiecesOffTheScreenLeaveAtOnce)
{
    // x = -100 is left of the screen, and y = 700 is below its 600 rows.
    lx::CellBreakInterfaceHint left({-100, 300});
    left.update(0.01f);
    EXPECT_EQ(left.piece_count(), 0);
    left.update(0.01f);
    EXPECT_TRUE(left.is_finished());
    lx::CellBreakInterfaceHint below({300, 700});
    below.update(0.01f);
    EXPECT_EQ(below.piece_count(), 0);
}

TEST_F(CellBreakTest, AMissingPiecePictureGivesTheSkinError)
{
    // A skin over a manager that has loaded nothing lacks every picture.
    quarn::tinbox::ResourceManager empty(&skin.app);
    quarn::tinbox::create_skin(&empty);
    try {
        lx::CellBreakInterfaceHint hint({0, 0});
        FAIL() << "no error";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("root/cell_broke/"), std::string::npos) << error.what();
    }
    // Points the skin back at the loaded manager before empty is destroyed.
    quarn::tinbox::create_skin(&skin.manager);
}

std::shared_ptr<Zesty::Image> solid_block(std::uint32_t colour)
{
    auto image = std::make_shared<Zesty::MemoryImage>();
    image->Create(6, 6);
    for (int i = 0; i < 36; ++i)
        image->GetPixels()[i] = colour;
    image->OnPixelsChanged();
    return image;
}

TEST_F(CellBreakTest, ATaskWithoutBlocksFinishesOnItsFirstUpdate)
{
    lx::TaskCompleteInerfaceHint hint(lx::TaskIcon{});
    EXPECT_FALSE(hint.is_finished());
    hint.update(0.01f);
    EXPECT_TRUE(hint.is_finished());
}

TEST_F(CellBreakTest, TaskBlocksStartOnTheIconFlyAwayLeavingATrailAndFinish)
{
    lx::TaskIcon icon;
    icon.blocks = {solid_block(0xFF7BC950), solid_block(0xFFFFD166), solid_block(0xFF2EC4B6)};
    icon.step = 8;
    icon.x = 700;
    icon.y = 100;
    lx::TaskCompleteInerfaceHint hint(icon);
    EXPECT_EQ(hint.block_count(), 3);
    Zesty::MemoryImage target;
    target.Create(800, 600);
    Zesty::Graphics graphics(&target);
    hint.draw(graphics);
    // Drawn about their centres at the icon's places, 8 apart.
    EXPECT_EQ(pixel_at(&target, 703, 103), 0xFF7BC950u);
    EXPECT_EQ(pixel_at(&target, 711, 103), 0xFFFFD166u);
    EXPECT_EQ(pixel_at(&target, 719, 103), 0xFF2EC4B6u);

    int steps = 0;
    // At most 500 steps, which is 10 s.
    while (!hint.is_finished() && steps < 500) {
        hint.update(0.02f);
        ++steps;
    }
    EXPECT_TRUE(hint.is_finished());
    EXPECT_EQ(hint.block_count(), 0);
    // More than three steps: the blocks take time to fly away.
    EXPECT_GT(steps, 3);
}

} // namespace
