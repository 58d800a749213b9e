// The controls over the build's game folder, through the program's own start-up: the
// counter strip, the task dials and the rows of every task of the pool, the life icon and
// the texts; writes first_look/controls.png (the counter rolled to 12345, five lives and the
// dials at every eighth) and first_look/task_labels.png (the pool's rows, four times their
// size).
#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/MemoryImage.h"
#include "core/TextArguments.h"
#include "game/app/Utilities.h"
#include "game/controls/RPGLevelControl.h"
#include "game/controls/ScoreCounter.h"
#include "game/core/GameStat.h"
#include "game/tasks/RPGLevel.h"
#include "game/tasks/RPGTask.h"
#include "support/GameHarness.h"
#include "support/PackedGameTest.h"
#include "support/PictureInk.h"
#include "tinbox/gui/Control.h"
#include "tinbox/gui/Skin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// What a task row shows, for a failure's message.
std::string task_name(const lx::RPGTask& task)
{
    if (const auto* word = dynamic_cast<const lx::RPGTaskConcreteWord*>(&task))
        return "word " + word->word();
    if (const auto* letter = dynamic_cast<const lx::RPGTaskLetter*>(&task))
        return std::string("letter ") + letter->letter();
    if (const auto* length = dynamic_cast<const lx::RPGTaskWordLen*>(&task))
        return "length " + std::to_string(length->length()) + "+";
    if (dynamic_cast<const lx::RPGFirstRowTask*>(&task))
        return "rows";
    return "points";
}

// Every task of the pool, three to a panel as the game hands them out, with its count. The
// labels (the points task's word, the least length, the counts) have a dark outline
// (luminance 55) and a shadow, and the pictures a shadow or a soft edge on their right: so
// no line of the drawn rows ends in an opaque pixel lighter than the outline. A label cut
// short does, along a straight line through its light fill (luminance 212 to 250) and the
// fill's blend into the outline.
TEST_F(ControlsData, EveryTaskRowShowsItsLabelsWholeWithTheirOutline)
{
    const lx::TaskPool pool;
    ASSERT_FALSE(pool.empty());
    quarn::tinbox::Control root;
    lx::RPGLevelControl control(&root, "root/game/rpg_levels");
    const int width = control.size().mX;
    const int pitch = skin().offset("root/game/rpg_levels").mY;
    const int dial = skin().image("root/rpg_tasks/not_complete")->GetWidth();
    ASSERT_GT(pitch, 0);

    // The pictures holding a text hold all of it: the points task's word, and the least
    // length beside the '?' block (its text is all the picture holds right of the block's
    // own pixels).
    const testsupport::Ink block =
        testsupport::ink_of(*testsupport::pixels_of(skin().image("root/rpg_tasks/symbol_block")));
    const int block_right = block.x + block.width;
    for (const lx::PricedTask& item : pool.items()) {
        const lx::RPGTaskRef task = item.task->clone();
        testsupport::Ink expected;
        int from = 0;
        if (dynamic_cast<lx::RPGTaskPoints*>(task.get())) {
            expected = testsupport::text_ink(skin().font(lx::RPGTaskPoints::font_path), "Points");
        } else if (const auto* length = dynamic_cast<lx::RPGTaskWordLen*>(task.get())) {
            expected = testsupport::text_ink(skin().font(lx::RPGTaskWordLen::font_path),
                                             std::to_string(length->length()) + "+");
            from = block_right;
        } else {
            continue;
        }
        const testsupport::Ink drawn = testsupport::ink_of(*testsupport::pixels_of(task->icon()), from);
        EXPECT_EQ(drawn.width, expected.width) << task_name(*task) << ": its picture's text is cut short";
        EXPECT_EQ(drawn.height, expected.height) << task_name(*task);
        EXPECT_TRUE(drawn.pixels == expected.pixels) << task_name(*task);
    }

    const int panels = (static_cast<int>(pool.items().size()) + 2) / 3;
    // The rows side by side over the column's plum, for first_look.
    const int gap = 8;
    Zesty::MemoryImage sheet;
    sheet.Create(panels * (width + gap), 3 * pitch);
    std::fill(sheet.GetPixels(), sheet.GetPixels() + sheet.GetPixelCount(), 0xFF3D2E5Cu);
    sheet.OnPixelsChanged();
    Zesty::Graphics sheet_graphics(&sheet);

    int labels = 0;
    for (int panel = 0; panel < panels; ++panel) {
        auto level = std::make_shared<lx::RPGLevel>();
        for (std::size_t i = static_cast<std::size_t>(panel) * 3; i < pool.items().size() && level->task_count() < 3;
             ++i) {
            const lx::PricedTask& item = pool.items()[i];
            level->add_task({item.task->clone(), item.price, item.count});
        }
        control.set_level(level);
        // Wider than the control: whatever it drew past its edge shows too.
        Zesty::MemoryImage picture;
        picture.Create(width + 20, 3 * pitch);
        Zesty::Graphics graphics(&picture);
        control.draw(&graphics);
        sheet_graphics.DrawImage(&picture, panel * (width + gap), 0);

        for (int row = 0; row < level->task_count(); ++row) {
            const lx::LevelTask& task = level->entry(row);
            const std::string name = task_name(*task.task) + " x" + std::to_string(task.count);
            int lines = 0, cut = 0, first_cut = -1;
            for (int y = row * pitch; y < (row + 1) * pitch; ++y) {
                for (int x = picture.mWidth - 1; x >= dial; --x) {
                    const std::uint32_t p = testsupport::pixel_at(picture, x, y);
                    if ((p >> 24) == 0)
                        continue;
                    ++lines;
                    const int luminance =
                        (static_cast<int>((p >> 16) & 0xFF) * 3 + static_cast<int>((p >> 8) & 0xFF) * 6 +
                         static_cast<int>(p & 0xFF)) /
                        10;
                    if ((p >> 24) >= 224 && luminance > 80) {
                        ++cut;
                        if (first_cut < 0)
                            first_cut = y - row * pitch;
                    }
                    break;
                }
            }
            EXPECT_GT(lines, 0) << name << " shows nothing beside its dial";
            EXPECT_EQ(cut, 0) << name << ": " << cut << " of its " << lines
                              << " lines end in the fill, not in the outline (the first " << first_cut
                              << " below the row's top)";
            ++labels;
        }
    }
    EXPECT_EQ(labels, static_cast<int>(pool.items().size()));

    Zesty::MemoryImage zoomed;
    zoomed.Create(sheet.mWidth * 4, sheet.mHeight * 4);
    Zesty::Graphics zoom(&zoomed);
    zoom.SetFastStretch(true);
    zoom.DrawImageStretched(&sheet, 0, 0, zoomed.mWidth, zoomed.mHeight);
    std::string error;
    ASSERT_TRUE(gametest::save_pixels_png(first_look + "/task_labels.png", zoomed.GetPixels(), zoomed.GetWidth(),
                                          zoomed.GetHeight(), &error))
        << error;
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
