// The controls over the build's game folder, through the program's own start-up: the
// counter strip, the task dials, the life icon and the texts; writes
// first_look/controls.png (the counter rolled to 12345, five lives and the dials at every
// eighth).
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/MemoryImage.h"
#include "core/TextArguments.h"
#include "game/app/Utilities.h"
#include "game/controls/RPGLevelControl.h"
#include "game/controls/ScoreCounter.h"
#include "game/core/GameStat.h"
#include "support/GameHarness.h"
#include "support/PackedGameTest.h"
#include "tinbox/gui/Control.h"
#include "tinbox/gui/Skin.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace lx = quarn::lexorb;
using quarn::tinbox::Skin;

class ControlsData : public gametest::PackedGameTest {
protected:
    Skin& skin() { return *Skin::instance(); }
};

TEST_F(ControlsData, TheCounterStripHoldsElevenDigitsOf28Pixels)
{
    Zesty::Image* strip = skin().image("root/game/stat/counter");
    EXPECT_EQ(strip->GetHeight(), 11 * lx::ScoreCounter::digit_height);
    EXPECT_GT(strip->GetWidth(), 0);
}

TEST_F(ControlsData, TheTaskDialsShareOneSizeAndTheRowsCanBeBuilt)
{
    const Zesty::Image* frame = skin().image("root/rpg_tasks/not_complete");
    const Zesty::Image* complete = skin().image("root/rpg_tasks/complete");
    EXPECT_EQ(complete->GetWidth(), frame->GetWidth());
    EXPECT_EQ(complete->GetHeight(), frame->GetHeight());
    for (int k = 1; k <= 7; ++k) {
        const Zesty::Image* progress = skin().image("root/rpg_tasks/progress/p" + std::to_string(k));
        EXPECT_EQ(progress->GetWidth(), frame->GetWidth()) << k;
        EXPECT_EQ(progress->GetHeight(), frame->GetHeight()) << k;
    }
    quarn::tinbox::Control root;
    EXPECT_NO_THROW(lx::RPGLevelControl(&root, "root/game/rpg_levels"));
    EXPECT_NE(skin().font("root/game/lives/font"), nullptr);
}

TEST_F(ControlsData, TheMascotsAnswersAndTheProgressTooltipFillTheirNumbers)
{
    for (int p = 1; p <= 3; ++p) {
        const std::string key = "root/chameleon_click_phrase/@p" + std::to_string(p);
        ASSERT_TRUE(skin().has_text(key)) << key;
        EXPECT_NE(skin().text(key).find("%count%"), std::string::npos) << key;
    }
    quarn::TextArguments arguments;
    arguments.add_int("%count%", 4);
    const std::string said = lx::random_skin_text_with_params("root/chameleon_click_phrase/@p", arguments);
    EXPECT_NE(said.find('4'), std::string::npos) << said;
    EXPECT_EQ(said.find('%'), std::string::npos) << said;

    quarn::TextArguments rows;
    rows.add_int("%progress%", 3);
    rows.add_int("%max_value%", 8);
    const std::string tip = skin().text_with_args("root/game/level_progress/@text", rows);
    EXPECT_NE(tip.find('3'), std::string::npos) << tip;
    EXPECT_NE(tip.find('8'), std::string::npos) << tip;
    EXPECT_EQ(tip.find('%'), std::string::npos) << tip;
}

TEST_F(ControlsData, FirstLook)
{
    lx::GameStat stat;
    lx::ScoreCounter counter(stat, "root/game/stat");
    stat.add_points(12345);
    for (int i = 0; i < 150; ++i)
        counter.update(1.0f / 30.0f);
    Zesty::Image* frame = skin().image("root/rpg_tasks/not_complete");
    Zesty::Image* life = skin().image("root/game/lives");
    Zesty::MemoryImage target;
    target.Create(420, 140);
    for (int i = 0; i < 420 * 140; ++i)
        target.GetPixels()[i] = 0xFF3D2E5C;
    target.OnPixelsChanged();
    Zesty::Graphics graphics(&target);
    counter.draw(graphics, 10, 10);
    for (int i = 0; i < 5; ++i)
        graphics.DrawImage(life, 200 + i * life->GetWidth(), 10);
    for (int k = 0; k <= 8; ++k) {
        const int x = 10 + k * (frame->GetWidth() + 4);
        if (k == 8) {
            graphics.DrawImage(skin().image("root/rpg_tasks/complete"), x, 70);
            continue;
        }
        graphics.DrawImage(frame, x, 70);
        if (k > 0)
            graphics.DrawImage(skin().image("root/rpg_tasks/progress/p" + std::to_string(k)), x, 70);
    }
    std::string error;
    ASSERT_TRUE(gametest::save_pixels_png(first_look + "/controls.png", target.GetPixels(), target.GetWidth(),
                                          target.GetHeight(), &error))
        << error;
}

} // namespace
