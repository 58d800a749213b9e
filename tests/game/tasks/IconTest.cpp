// Task icons and descriptions over a small skin: a 40 x 30 symbol block, a 50 x 20 row
// picture, system fonts for the points and word-length tasks and one text per description
// key.
#include "TasksFixture.h"

#include "engine/graphics/Font.h"
#include "engine/graphics/Image.h"
#include "support/PictureInk.h"
#include "support/PictureSkin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace taskstest;

const std::string descriptions =
    "<task_descriptions>\n"
    "  <concrete_word><not_complete p=\"spell %word%\"/><complete p=\"done %word%\"/></concrete_word>\n"
    "  <letters><not_complete p1=\"%letter% %count%/%total%\" p2=\"%letter%: %count% of %total%\"/>"
    "<complete p=\"all %letter%\"/></letters>\n"
    "  <word_len><not_complete p=\"%length%+ %count%/%total%\"/><complete p=\"long done\"/></word_len>\n"
    "  <first_row><not_complete p=\"rows %count%/%total%\"/><complete p=\"rows done\"/></first_row>\n"
    "  <points><not_complete p=\"points %left%/%total%\"/><complete p=\"points done\"/></points>\n"
    "</task_descriptions>\n";

class Icons : public ::testing::Test {
protected:
    testsupport::PictureSkin skin{{{"root/rpg_tasks/symbol_block", controls_test::solid(40, 30, 0xFF3D2E5C)},
                                   {"root/rpg_tasks/first_row", controls_test::solid(50, 20, 0xFF7BC950)}},
                                  {lx::RPGTaskPoints::font_path, lx::RPGTaskWordLen::font_path}, "", descriptions};
};

TEST_F(Icons, AWordIconOverlapsOneBlockPerLetterAndKeepsTheBlocks)
{
    lx::RPGTaskConcreteWord task("cat");
    Zesty::Image* icon = task.icon();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetWidth(), 3 * 28 + 12);
    EXPECT_EQ(icon->GetHeight(), 30);
    EXPECT_EQ(task.icon_blocks().blocks.size(), 3u);
    EXPECT_EQ(task.icon_blocks().step, 28);
    EXPECT_EQ(task.icon_blocks().blocks[0]->GetWidth(), 40);
    EXPECT_EQ(task.icon(), icon) << "made once and kept";
}

TEST_F(Icons, TheOtherKindsHaveTheirSizesAndKeepNoBlocks)
{
    lx::RPGTaskLetter letter('a');
    EXPECT_EQ(letter.icon()->GetWidth(), 40);
    EXPECT_EQ(letter.icon()->GetHeight(), 30);
    // One block and the least length beside it, however long the words asked for: its pen 3
    // px right of the tile, which keeps 6 px of its block clear, and the picture reaching as
    // far as the text's drawn pixels do (not as far as its advance).
    lx::RPGTaskWordLen length(5);
    Zesty::Font* length_font = skin.skin().font(lx::RPGTaskWordLen::font_path);
    const testsupport::Ink length_ink = testsupport::text_ink(length_font, "5+");
    EXPECT_EQ(length.icon()->GetWidth(), 40 - 6 + 3 + length_ink.x + length_ink.width);
    EXPECT_EQ(length.icon()->GetHeight(), std::max(30, length_ink.height));
    EXPECT_EQ(lx::RPGTaskWordLen(7).icon()->GetWidth(), length.icon()->GetWidth());
    lx::RPGFirstRowTask row;
    EXPECT_EQ(row.icon()->GetWidth(), 50);
    EXPECT_EQ(row.icon()->GetHeight(), 20);
    // The points task's picture is its word's drawn pixels, whatever its advance and line.
    lx::RPGTaskPoints points;
    const testsupport::Ink points_ink = testsupport::text_ink(skin.skin().font(lx::RPGTaskPoints::font_path), "Points");
    EXPECT_EQ(points.icon()->GetWidth(), points_ink.width);
    EXPECT_EQ(points.icon()->GetHeight(), points_ink.height);
    for (lx::RPGTask* task : std::initializer_list<lx::RPGTask*>{&letter, &length, &row, &points})
        EXPECT_TRUE(task->icon_blocks().blocks.empty());
}

TEST_F(Icons, DescriptionsFollowTheStateAndUpperCaseTheLetter)
{
    auto letter = std::make_shared<lx::RPGTaskLetter>('a');
    auto word = std::make_shared<lx::RPGTaskConcreteWord>("owl");
    auto length = std::make_shared<lx::RPGTaskWordLen>(5);
    auto row = std::make_shared<lx::RPGFirstRowTask>();
    auto points = std::make_shared<lx::RPGTaskPoints>();
    auto level = level_of({{letter, 10, 4}, {word, 10, 1}, {length, 10, 3}, {row, 10, 2}, {points, 10, 200}});
    level->on_letters_removed("a");
    const std::string text = letter->description();
    EXPECT_TRUE(text == "A 3/4" || text == "A: 3 of 4") << text;
    EXPECT_EQ(word->description(), "spell owl");
    EXPECT_EQ(length->description(), "5+ 3/3");
    EXPECT_EQ(row->description(), "rows 2/2");
    EXPECT_EQ(points->description(), "points 200/200");
    level->replace_task({points, 10, 200}, 0, 4);
    EXPECT_EQ(points->description(), "points done");
    level->replace_task({word, 10, 1}, 0, 1);
    EXPECT_EQ(word->description(), "done owl");
}

TEST(Descriptions, NeedTheTaskToSitInALevel)
{
    lx::RPGFirstRowTask row;
    EXPECT_THROW(row.description(), std::logic_error);
}

} // namespace
