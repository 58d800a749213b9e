// The tasks' pool, pictures, font, layout, texts and sound in the build's game folder,
// through the program's own start-up.
#include "TasksFixture.h"

#include "engine/graphics/Image.h"
#include "game/app/Utilities.h"
#include "engine/resources/PakInterface.h"
#include "support/PackedGameTest.h"
#include "tinbox/gui/Skin.h"

#include <gtest/gtest.h>

#include <set>
#include <typeinfo>

namespace {

using namespace taskstest;
using quarn::tinbox::Skin;

class TasksData : public gametest::PackedGameTest {};

TEST_F(TasksData, ThePoolHoldsEveryKindAndNoEntryIsSkipped)
{
    gametest::GameLogSink log;
    const lx::TaskPool pool;
    EXPECT_EQ(log.text(), "");
    ASSERT_GE(pool.items().size(), 12u);
    EXPECT_GT(pool.difficult_inc(), 0.0f);
    std::set<std::string> kinds;
    for (const lx::PricedTask& item : pool.items()) {
        kinds.insert(typeid(*item.task).name());
        EXPECT_GT(item.price, 0);
        EXPECT_GT(item.count, 0);
        if (const auto* word = dynamic_cast<lx::RPGTaskConcreteWord*>(item.task.get())) {
            EXPECT_NE(word->word(), "none") << word->pattern();
            EXPECT_EQ(word->word().size(), static_cast<std::size_t>(lx::trailing_number(word->pattern())));
        }
        if (const auto* length = dynamic_cast<lx::RPGTaskWordLen*>(item.task.get())) {
            EXPECT_GE(length->length(), 4);
            EXPECT_LE(length->length(), 7);
        }
        if (const auto* letter = dynamic_cast<lx::RPGTaskLetter*>(item.task.get())) {
            EXPECT_GE(letter->letter(), 'a');
            EXPECT_LE(letter->letter(), 'z');
        }
    }
    EXPECT_EQ(kinds.size(), 5u);
}

TEST_F(TasksData, EveryTaskOfThePoolHasAnIconAndADescriptionInBothStates)
{
    const lx::TaskPool pool;
    Skin& skin = *Skin::instance();
    EXPECT_GT(skin.image("root/rpg_tasks/symbol_block")->GetWidth(), 12);
    EXPECT_NE(skin.image("root/rpg_tasks/first_row"), nullptr);
    EXPECT_NE(skin.font(lx::RPGTaskPoints::font_path), nullptr);
    for (const lx::PricedTask& item : pool.items()) {
        const lx::RPGTaskRef task = item.task->clone();
        auto level = level_of({{task, item.price, item.count}});
        EXPECT_GT(task->icon()->GetWidth(), 0);
        for (int remaining : {item.count, 0}) {
            level->replace_task({task, item.price, item.count}, remaining, 0);
            const std::string text = task->description();
            EXPECT_EQ(text.find('%'), std::string::npos) << text;
            EXPECT_EQ(text.find("root/"), std::string::npos) << text;
        }
    }
}

TEST_F(TasksData, TheTaskColumnSitsAtTheTopOfTheRightColumnAndTheChimeIsThere)
{
    Skin& skin = *Skin::instance();
    const Zesty::Point position = skin.position("root/game/rpg_levels");
    EXPECT_GE(position.mX, 690);
    EXPECT_LE(position.mX, 800);
    EXPECT_GE(position.mY, 40);
    EXPECT_LE(position.mY, 380);
    const std::string sound = skin.path("root/sounds/task_complete");
    EXPECT_NE(Zesty::PakFilePtr(Zesty::PakFOpen(sound, "rb")), nullptr) << sound;
}

} // namespace
