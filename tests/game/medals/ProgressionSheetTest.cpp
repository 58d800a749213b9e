// One sheet of the progression as the packed game draws it, through the program's own
// start-up: an icon of each task kind (made by the real tasks with the game's letter
// pictures), every level of every skill, the 70 medals with their ids, and three frames
// of a medal's flight over the board of level 1. Writes first_look/progression.png.
#include "MedalsFixture.h"

#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/cells/CellImageCache.h"
#include "game/core/Lives.h"
#include "game/medals/MedalsVisualizer.h"
#include "game/skills/Skill.h"
#include "game/skills/Skills.h"
#include "game/tasks/RPGLevel.h"
#include "game/tasks/RPGTask.h"
#include "support/GameHarness.h"
#include "support/LevelBoardGame.h"
#include "support/PackedGameTest.h"
#include "tinbox/PositionsPath.h"
#include "tinbox/gui/Skin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace medalstest {
namespace {

using quarn::tinbox::Skin;

using testsupport::plum;
constexpr std::uint32_t night = 0xFF2B2140;
const Zesty::Color cream(255, 251, 238, 255);
const Zesty::Color lilac(201, 184, 232, 255);

// The board of level 1 with lives and the skills of the packed tasks file.
class SheetGame : public gametest::LevelBoardGame {
public:
    SheetGame()
    {
        skill_set.set_game(link());
        skill_set.set_board(grid);
        skill_set.set_bonus_manager(bonuses);
        build_board();
    }
    lx::Lives* lives() override { return &life_count; }
    const lx::Lives* lives() const override { return &life_count; }
    lx::SkillsManager* skills() override { return &skill_set; }

    lx::SimpleLives life_count;
    lx::SkillsManager skill_set;
};

// Pixels of the rectangle that are not the colour.
int painted(const Zesty::MemoryImage& image, int left, int top, int width, int height, std::uint32_t colour)
{
    int count = 0;
    const std::uint32_t* pixels = const_cast<Zesty::MemoryImage&>(image).GetPixels();
    for (int y = std::max(top, 0); y < std::min(top + height, image.GetHeight()); ++y)
        for (int x = std::max(left, 0); x < std::min(left + width, image.GetWidth()); ++x)
            count += pixels[y * image.GetWidth() + x] != colour ? 1 : 0;
    return count;
}

// Pixels of the rectangle that are (nearly) white.
int whites(const Zesty::MemoryImage& image, int left, int top, int width, int height)
{
    int count = 0;
    const std::uint32_t* pixels = const_cast<Zesty::MemoryImage&>(image).GetPixels();
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) {
            const std::uint32_t p = pixels[y * image.GetWidth() + x];
            const std::uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
            // White letters, or the gold of the task font's text (cream tiles are neither).
            count += (r > 240 && g > 240 && b > 240) || (r >= 250 && g > 180 && b < 235) ? 1 : 0;
        }
    return count;
}

void fill(Zesty::MemoryImage& image, int width, int height, std::uint32_t colour)
{
    image.Create(width, height);
    std::fill(image.GetPixels(), image.GetPixels() + width * height, colour);
    image.OnPixelsChanged();
}

class ProgressionSheet : public gametest::PackedGameTest {
protected:
    void TearDown() override
    {
        PackedGameTest::TearDown();
        lx::CellImageCache::instance().clear();
    }
    Skin& skin() { return *Skin::instance(); }
};

TEST_F(ProgressionSheet, FirstLookOfTasksSkillsMedalsAndAFlight)
{
    SheetGame game;
    Zesty::Font* font = skin().font(lx::RPGTaskPoints::font_path);
    ASSERT_NE(font, nullptr);
    const int line = font->GetHeight();

    const std::vector<std::string> ids = catalogue_ids();
    ASSERT_EQ(ids.size(), 70u);
    constexpr int width = 1512, margin = 16;
    int widest = 0;
    for (const std::string& id : ids)
        widest = std::max(widest, font->GetStringWidth(id));
    const int medal_cell_width = widest + 24;
    const int medal_columns = (width - 2 * margin) / medal_cell_width;
    const int medal_cell_height = 72 + 8;
    const int medal_rows = (70 + medal_columns - 1) / medal_columns;
    const int tasks_top = margin + line;
    const int tasks_height = 96 + line;
    const int skills_top = tasks_top + tasks_height + margin + line;
    const int skills_height = 3 * 72 + 2 * line;
    const int medals_top = skills_top + skills_height + margin + line;
    const int flight_top = medals_top + medal_rows * (medal_cell_height + line) + margin + line;
    const int height = flight_top + 300 + margin;

    Zesty::MemoryImage sheet;
    fill(sheet, width, height, night);
    Zesty::Graphics graphics(&sheet);
    graphics.SetFont(font);
    const auto title = [&](const std::string& text, int top) {
        graphics.SetColor(cream);
        graphics.DrawString(text, margin, top - line + font->GetAscent());
    };
    const auto label = [&](const std::string& text, int centre, int top) {
        graphics.SetColor(lilac);
        graphics.DrawString(text, centre - font->GetStringWidth(text) / 2, top + font->GetAscent());
    };
    // Where something was drawn, to be checked once the sheet is done.
    struct Spot {
        std::string what;
        int x, y, w, h;
    };
    std::vector<Spot> spots;
    std::vector<Spot> lettered;

    // One task of each kind, the first of its kind in the packed pool, sitting in a level.
    title("Tasks", tasks_top);
    const lx::TaskPool pool;
    std::vector<std::string> kinds;
    std::vector<lx::RPGTaskRef> tasks;
    for (const lx::PricedTask& item : pool.items()) {
        const std::string kind = typeid(*item.task).name();
        if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end())
            continue;
        kinds.push_back(kind);
        tasks.push_back(item.task->clone());
    }
    ASSERT_EQ(tasks.size(), 5u);
    auto level = std::make_shared<lx::RPGLevel>(game.link());
    int x = margin;
    for (const lx::RPGTaskRef& task : tasks) {
        task->set_level(level);
        level->add_task({task, 10, 1});
        Zesty::Image* icon = task->icon();
        ASSERT_NE(icon, nullptr);
        const int top = tasks_top + (96 - icon->GetHeight()) / 2;
        graphics.DrawImage(icon, x, top);
        spots.push_back({"task " + std::to_string(spots.size()), x, top, icon->GetWidth(), icon->GetHeight()});
        // Letters and question marks are white and the points text is gold; the new-row
        // picture has neither.
        if (!dynamic_cast<lx::RPGFirstRowTask*>(task.get()))
            lettered.push_back(spots.back());
        const std::string shown =
            dynamic_cast<lx::RPGTaskConcreteWord*>(task.get()) ? "word \"" + static_cast<lx::RPGTaskConcreteWord&>(*task).word() + "\""
            : dynamic_cast<lx::RPGTaskLetter*>(task.get())      ? std::string("letter ") + static_cast<lx::RPGTaskLetter&>(*task).letter()
            : dynamic_cast<lx::RPGTaskWordLen*>(task.get())     ? "length " + std::to_string(static_cast<lx::RPGTaskWordLen&>(*task).length())
            : dynamic_cast<lx::RPGFirstRowTask*>(task.get())    ? std::string("new rows")
                                                                : std::string("points");
        const int column = std::max(icon->GetWidth(), font->GetStringWidth(shown)) + 40;
        label(shown, x + icon->GetWidth() / 2, tasks_top + 96);
        x += column;
    }

    // Every skill at levels 1 to 3, one column each.
    title("Skills", skills_top);
    game.skill_set.load_skills();
    const lx::SkillList& skills = game.skill_set.skills();
    ASSERT_GE(skills.size(), 9u);
    const int skill_column = (width - 2 * margin) / static_cast<int>(skills.size());
    for (std::size_t i = 0; i < skills.size(); ++i) {
        lx::Skill& skill = *skills[i];
        const int left = margin + static_cast<int>(i) * skill_column + (skill_column - 64) / 2;
        for (int row = 0; row < 3; ++row) {
            skill.level_up();
            Zesty::Image* icon = skill.icon();
            ASSERT_NE(icon, nullptr);
            graphics.DrawImage(icon, left, skills_top + 72 * row);
            spots.push_back({"skill " + std::to_string(i) + " level " + std::to_string(row + 1), left,
                             skills_top + 72 * row, icon->GetWidth(), icon->GetHeight()});
        }
        ASSERT_TRUE(skill.is_max_level());
        std::string name = dynamic_cast<lx::LeveledSkill&>(skill).icon_path();
        name = name.substr(name.rfind('/') + 1);
        // Every other name a line lower, so that long names do not run together.
        label(name, left + 32, skills_top + 3 * 72 + static_cast<int>(i % 2) * line);
    }

    // The medals with their catalogue ids.
    title("Medals", medals_top);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const int left = margin + static_cast<int>(i) % medal_columns * medal_cell_width;
        const int top = medals_top + static_cast<int>(i) / medal_columns * (medal_cell_height + line);
        const lx::Medal medal = lx::make_medal(std::string(lx::medals_root) + "/" + ids[i]);
        ASSERT_NE(medal.image, nullptr) << ids[i];
        graphics.DrawImage(medal.image, left + (medal_cell_width - 64) / 2, top);
        spots.push_back({ids[i], left + (medal_cell_width - 64) / 2, top, 64, 64});
        label(ids[i], left + medal_cell_width / 2, top + 68);
    }

    // A medal's flight over the board, in three frames at half size: on the show path
    // with its trail, at rest, and shrinking on the way to the row.
    title("A medal's flight: showing, at rest, on its way to the row", flight_top);
    lx::MedalsVisualizer::reset_paths();
    lx::MedalsVisualizer visualizer;
    ASSERT_GT(lx::MedalsVisualizer::show_path().size(), 1);
    RecordingControl row;
    row.next = {720, 12};
    row.row_size = {32, 32};
    visualizer.set_medals_control(&row);
    visualizer.add_medal(lx::make_medal(std::string(lx::medals_root) + "/level_record"));
    int frame_number = 0;
    const auto frame = [&] {
        ASSERT_EQ(visualizer.flights().size(), 1u);
        const auto& flight = *visualizer.flights().front();
        Zesty::MemoryImage image;
        fill(image, 800, 600, plum);
        {
            Zesty::Graphics on_frame(&image);
            game.grid->cell_view()->draw(on_frame);
            visualizer.draw(on_frame);
        }
        const int left = margin + frame_number * (400 + margin);
        graphics.DrawImageStretched(&image, left, flight_top, 400, 300);
        spots.push_back({"flight " + std::to_string(frame_number), left + static_cast<int>(flight.controller->x()) / 2,
                         flight_top + static_cast<int>(flight.controller->y()) / 2, 16, 16});
        ++frame_number;
    };
    const float step = 0.01f;
    for (int i = 0; i < 20; ++i)
        visualizer.update(step);
    frame();
    for (int i = 0; i < 100; ++i)
        visualizer.update(step);
    frame();
    for (int i = 0; i < 1000 && !visualizer.flights().front()->away; ++i)
        visualizer.update(step);
    for (int i = 0; i < 12; ++i)
        visualizer.update(step);
    frame();
    lx::MedalsVisualizer::reset_paths();

    // Every icon, medal and flying medal left its pixels where it was drawn.
    for (const Spot& spot : spots)
        EXPECT_GT(painted(sheet, spot.x, spot.y, spot.w, spot.h, spot.what.rfind("flight", 0) == 0 ? plum : night),
                  spot.w * spot.h / 8)
            << spot.what;
    for (const Spot& spot : lettered)
        EXPECT_GT(whites(sheet, spot.x, spot.y, spot.w, spot.h), 20) << spot.what;
    // The labels are written: the first medal's id under it is not the night.
    EXPECT_GT(painted(sheet, margin, medals_top + 68, medal_cell_width, line, night), 20);

    std::string error;
    ASSERT_TRUE(gametest::save_pixels_png(first_look + "/progression.png", sheet.GetPixels(), width, height, &error))
        << error;
}

} // namespace
} // namespace medalstest
