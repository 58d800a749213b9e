// The medal pictures, flight paths, thresholds and phrases in the build's game folder,
// through the program's own start-up; writes first_look/medals.png (every medal with its
// id) and first_look/medal_flight_<n>.png (frames of one medal's flight).
#include "MedalsFixture.h"

#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/medals/MedalsManager.h"
#include "support/GameHarness.h"
#include "support/PackedGameTest.h"
#include "tinbox/PositionsPath.h"
#include "tinbox/gui/Skin.h"

#include <gtest/gtest.h>

#include <string>

namespace medalstest {
namespace {

using quarn::tinbox::Skin;

using testsupport::plum;

// Helpers shared by the medal tests: ids under the medals root, a plum canvas, and writing a
// canvas as a PNG under first_look.
class MedalsData : public gametest::PackedGameTest {
protected:
    Skin& skin() { return *Skin::instance(); }
    // The name is appended after a slash, so "x" becomes lx::medals_root followed by "/x"; the
    // same id names the picture, the phrase text and the medal.
    static std::string id_of(const std::string& name) { return std::string(lx::medals_root) + "/" + name; }

    // Every one of the width times height pixels is set to plum, and OnPixelsChanged is called
    // once after the raw writes.
    static void fill(Zesty::MemoryImage& image, int width, int height)
    {
        image.Create(width, height);
        for (int i = 0; i < width * height; ++i)
            image.GetPixels()[i] = plum;
        image.OnPixelsChanged();
    }
    // ASSERT in a void helper returns only from save, so a failed write is reported while the
    // calling test goes on.
    void save(const std::string& name, Zesty::MemoryImage& image)
    {
        std::string error;
        ASSERT_TRUE(gametest::save_pixels_png(first_look + "/" + name, image.GetPixels(), image.GetWidth(),
                                              image.GetHeight(), &error))
            << error;
    }
};

// Each of the 70 catalogue ids needs a 64 by 64 picture and an "@chameleon" text, and make_medal
// must hand back that same image pointer with a non-empty phrase that has no '%'.
TEST_F(MedalsData, EveryCatalogueMedalHasItsPictureAndPhrase)
{
    const std::vector<std::string> ids = catalogue_ids();
    ASSERT_EQ(ids.size(), 70u);
    for (const std::string& name : ids) {
        SCOPED_TRACE(name);
        Zesty::Image* image = skin().find_image(id_of(name));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetWidth(), 64);
        EXPECT_EQ(image->GetHeight(), 64);
        EXPECT_TRUE(skin().has_text(id_of(name) + "/@chameleon"));
        const lx::Medal medal = lx::make_medal(id_of(name));
        EXPECT_EQ(medal.image, image);
        EXPECT_FALSE(medal.phrase.empty());
        EXPECT_EQ(medal.phrase.find('%'), std::string::npos) << "phrases are said as they are";
    }
}

// The away flight starts exactly where the show flight ends, so a medal does not jump between
// them.
TEST_F(MedalsData, AwayPathStartsWhereTheShowPathEnds)
{
    quarn::tinbox::PositionsPath show(skin().image("root/medals/medal_show_path"));
    quarn::tinbox::PositionsPath away(skin().image("root/medals/medal_away_path"));
    ASSERT_GE(show.size(), 2);
    ASSERT_GE(away.size(), 2);
    EXPECT_EQ(away.position(0), show.position(show.size() - 1));
    // A medal at rest stays whole on the 800 x 600 screen.
    const Zesty::Point rest = show.position(show.size() - 1);
    EXPECT_LE(rest.mX + 64, 800);
    EXPECT_LE(rest.mY + 64, 600);
}

// All 15 kinds need three positive thresholds, each one strictly above the one before it.
TEST_F(MedalsData, ThresholdsOfEveryKindAscendInThreeLevels)
{
    lx::MedalsManager manager;
    ASSERT_EQ(manager.thresholds().size(), 15u);
    for (const auto& [kind, list] : manager.thresholds()) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(list.size(), 3u);
        EXPECT_GT(list[0], 0.0f);
        EXPECT_LT(list[0], list[1]);
        EXPECT_LT(list[1], list[2]);
    }
    EXPECT_GT(manager.submit_speed_time(), 0.0f);
    // The longest word the dictionary holds earns the gold length medal.
    EXPECT_EQ(manager.level_of("word_len", 8.0f), 3);
}

TEST_F(MedalsData, FirstLookOfEveryMedalWithItsId)
{
    const std::vector<std::string> ids = catalogue_ids();
    Zesty::Font* font = skin().font("root/chameleon/phrase");
    constexpr int columns = 7, cell_width = 216, cell_height = 96;
    // Ceiling division: 70 ids over 7 columns gives (70 + 6) / 7 = 10 rows, so the sheet is 1512
    // by 960.
    const int rows = (static_cast<int>(ids.size()) + columns - 1) / columns;
    Zesty::MemoryImage sheet;
    fill(sheet, columns * cell_width, rows * cell_height);
    {
        Zesty::Graphics graphics(&sheet);
        graphics.SetFont(font);
        graphics.SetColor(Zesty::Color(255, 251, 238, 255));
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // Row-major placement: id 8 goes to column 1, row 1, at (216, 96), with its picture
            // centred at x + 76.
            const int x = static_cast<int>(i) % columns * cell_width;
            const int y = static_cast<int>(i) / columns * cell_height;
            graphics.DrawImage(skin().image(id_of(ids[i])), x + (cell_width - 64) / 2, y + 4);
            graphics.DrawString(ids[i], x + (cell_width - font->GetStringWidth(ids[i])) / 2, y + 72 + font->GetAscent());
        }
    }
    // The middle of a gold medal's disc is not the plum of the night.
    EXPECT_NE(sheet.GetPixels()[4 * sheet.GetWidth() + (cell_width - 64) / 2 + 2], 0u);
    save("medals.png", sheet);
}

TEST_F(MedalsData, FirstLookOfAMedalFlight)
{
    lx::MedalsVisualizer::reset_paths();
    lx::MedalsVisualizer visualizer;
    ASSERT_EQ(lx::MedalsVisualizer::show_path().source_width(), 800);
    // The control records the visualizer's calls; a medal's flight ends at its next slot, {720,
    // 12}, with a 32 by 32 size.
    RecordingControl row;
    row.next = {720, 12};
    row.row_size = {32, 32};
    visualizer.set_medals_control(&row);
    visualizer.add_medal(lx::make_medal(id_of("freeze_master_3")));
    Zesty::Image* cell = skin().image("root/game/cell_skin/normal");
    // Each frame draws a 6 by 8 grid of normal cells, 69 by 67 apart from (130, 40), under the
    // medal, then saves it.
    const auto frame = [&](const std::string& name) {
        Zesty::MemoryImage image;
        fill(image, 800, 600);
        Zesty::Graphics graphics(&image);
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 8; ++c)
                graphics.DrawImage(cell, 130 + c * 69, 40 + r * 67);
        visualizer.draw(graphics);
        save(name, image);
    };
    // At 0.01 s a step, frame 1 comes after 0.2 s and frame 2 after 1.2 s of the visualizer's
    // time.
    const float step = 0.01f;
    int steps = 0;
    for (; steps < 20; ++steps)
        visualizer.update(step);
    frame("medal_flight_1.png"); // on the show path, with its trail
    for (; steps < 120; ++steps)
        visualizer.update(step);
    frame("medal_flight_2.png"); // at rest
    // This runs until the first flight turns away or no flights are left; the comma keeps the step
    // count going.
    while (!visualizer.flights().empty() && !visualizer.flights().front()->away)
        visualizer.update(step), ++steps;
    for (int i = 0; i < 12; ++i)
        visualizer.update(step);
    frame("medal_flight_3.png"); // on the away path, shrinking
    // Capped at 200 steps (2 s) so a flight that never ends fails the next expectation instead of
    // looping.
    for (int i = 0; i < 200 && !visualizer.flights().empty(); ++i)
        visualizer.update(step);
    EXPECT_TRUE(visualizer.flights().empty());
    ASSERT_FALSE(row.calls.empty());
    // An rfind at position 0 is a starts-with test, so the last recorded call must begin with "add
    // ".
    EXPECT_EQ(row.calls.back().rfind("add ", 0), 0u);
}

} // namespace
} // namespace medalstest
