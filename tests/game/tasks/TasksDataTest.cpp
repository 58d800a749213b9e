// The tasks' pool, pictures, font, layout, texts and sound in the build's game folder,
// through the program's own start-up.
#include "TasksFixture.h"

#include "engine/graphics/Image.h"
#include "engine/graphics/MemoryImage.h"
#include "game/app/Utilities.h"
#include "engine/resources/PakInterface.h"
#include "support/PackedGameTest.h"
#include "support/PictureInk.h"
#include "tinbox/gui/Skin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>

namespace {

using namespace taskstest;
using quarn::tinbox::Skin;

// An empty fixture: every test below runs with the set-up and tear-down of
// gametest::PackedGameTest unchanged.
class TasksData : public gametest::PackedGameTest {};

TEST_F(TasksData, ThePoolHoldsEveryKindAndNoEntryIsSkipped)
{
    // The sink exists before the pool is built, so anything logged while the pool reads its
    // entries lands in it; the empty text on the next line means the loading logged nothing.
    gametest::GameLogSink log;
    const lx::TaskPool pool;
    EXPECT_EQ(log.text(), "");
    // At least 12 entries; a pool that failed to load would come out far smaller or empty.
    ASSERT_GE(pool.items().size(), 12u);
    EXPECT_GT(pool.difficult_inc(), 0.0f);
    std::set<std::string> kinds;
    for (const lx::PricedTask& item : pool.items()) {
        // typeid of the dereferenced task gives its dynamic class, so the set collects one name
        // per distinct task class; the check after the loop expects five of them.
        kinds.insert(typeid(*item.task).name());
        EXPECT_GT(item.price, 0);
        EXPECT_GT(item.count, 0);
        // A concrete-word task must have resolved its word, and the word's length must equal the
        // number lx::trailing_number reads from its pattern; for example, a pattern ending in 5
        // needs a five-letter word.
        if (const auto* word = dynamic_cast<lx::RPGTaskConcreteWord*>(item.task.get())) {
            EXPECT_NE(word->word(), "none") << word->pattern();
            EXPECT_EQ(word->word().size(), static_cast<std::size_t>(lx::trailing_number(word->pattern())));
        }
        // Word-length tasks may only ask for 4 to 7 letters.
        if (const auto* length = dynamic_cast<lx::RPGTaskWordLen*>(item.task.get())) {
            EXPECT_GE(length->length(), 4);
            EXPECT_LE(length->length(), 7);
        }
        // Letter tasks may only use a lowercase ASCII letter.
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
    // The symbol block must be wider than the 12 pixels by which neighbouring blocks overlap.
    EXPECT_GT(skin.image("root/rpg_tasks/symbol_block")->GetWidth(), 12);
    EXPECT_NE(skin.image("root/rpg_tasks/first_row"), nullptr);
    EXPECT_NE(skin.font(lx::RPGTaskPoints::font_path), nullptr);
    for (const lx::PricedTask& item : pool.items()) {
        // Each task is cloned so that level_of can attach it to a level of its own without
        // touching the pool's copy.
        const lx::RPGTaskRef task = item.task->clone();
        auto level = level_of({{task, item.price, item.count}});
        EXPECT_GT(task->icon()->GetWidth(), 0);
        // The description is read twice: once with the full count left, before anything is done,
        // and once with none left.
        for (int remaining : {item.count, 0}) {
            level->replace_task({task, item.price, item.count}, remaining, 0);
            const std::string text = task->description();
            // Neither a '%' format mark nor a "root/" skin path may survive into the finished
            // text.
            EXPECT_EQ(text.find('%'), std::string::npos) << text;
            EXPECT_EQ(text.find("root/"), std::string::npos) << text;
        }
    }
}

// Every way a counted task is told names what is left and the total alike ("Score 270 more
// points (300 in all)"), also before anything is done: a row task with none of its rows in
// must not read as if they had all arrived.
struct CountedTask {
    // Shown as the parameter's name in test output and used as the name suffix of each
    // instantiated test.
    std::string name;
    // Builds a fresh task, so that no state left by one count carries into the next.
    std::function<lx::RPGTaskRef()> make;
    // The folder under root/task_descriptions whose not_complete variants are counted.
    std::string directory;
};

// Lets gtest print the parameter by its name instead of dumping its bytes.
void PrintTo(const CountedTask& task, std::ostream* out)
{
    *out << task.name;
}

class CountedTaskTexts : public gametest::PackedGameTest,
                         public ::testing::WithParamInterface<CountedTask> {};

TEST_P(CountedTaskTexts, EveryVariantGivesTheRemainingAndTheTotal)
{
    Skin& skin = *Skin::instance();
    // Variants are numbered keys: @p1, @p2, and so on.
    const std::string key = "root/task_descriptions/" + GetParam().directory + "/not_complete/@p";
    std::size_t variants = 0;
    // Counts consecutive variants from 1 and stops at the first missing number, so with @p1, @p2
    // and @p4 only 2 are counted.
    while (skin.has_text(key + std::to_string(variants + 1)))
        ++variants;
    // A kind with no numbered variants is still expected to give exactly one text.
    variants = std::max<std::size_t>(variants, 1);
    struct State {
        int total, remaining;
    };
    // The three states are nothing done (2 of 2 left), partly done (1 of 3 left) and large numbers
    // (270 of 300 left).
    for (const State state : {State{2, 2}, State{3, 1}, State{300, 270}}) {
        SCOPED_TRACE(std::to_string(state.remaining) + " of " + std::to_string(state.total) + " left");
        const lx::RPGTaskRef task = GetParam().make();
        auto level = level_of({{task, 10, state.total}});
        level->replace_task({task, 10, state.total}, state.remaining, 0);
        std::set<std::string> texts;
        // The variant is drawn at random: enough draws see each of them.
        for (int draw = 0; draw < 64; ++draw)
            texts.insert(task->description());
        // The distinct texts must match the variant count exactly; two variants that read alike
        // would collapse into one and fail here.
        EXPECT_EQ(texts.size(), variants);
        for (const std::string& text : texts) {
            // For 270 of 300, each text must contain "270 more" and "(300 in all)".
            EXPECT_NE(text.find(std::to_string(state.remaining) + " more"), std::string::npos) << text;
            EXPECT_NE(text.find("(" + std::to_string(state.total) + " in all)"), std::string::npos) << text;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CountedTaskTexts,
    ::testing::Values(CountedTask{"Rows", [] { return std::make_shared<lx::RPGFirstRowTask>(); }, "first_row"},
                      CountedTask{"Letter", [] { return std::make_shared<lx::RPGTaskLetter>('e'); }, "letters"},
                      CountedTask{"WordLength", [] { return std::make_shared<lx::RPGTaskWordLen>(5); }, "word_len"},
                      CountedTask{"Points", [] { return std::make_shared<lx::RPGTaskPoints>(); }, "points"}),
    [](const ::testing::TestParamInfo<CountedTask>& info) { return info.param.name; });

// The pixel's highest byte, taken as its alpha from 0 to 255.
std::uint32_t alpha_at(Zesty::MemoryImage& image, int x, int y)
{
    return testsupport::pixel_at(image, x, y) >> 24;
}

// The first and last columns holding a pixel of at least the alpha given.
std::pair<int, int> columns_of(Zesty::MemoryImage& image, std::uint32_t least_alpha)
{
    // The starting values make an image with no qualifying pixel return first greater than last,
    // which the caller's ASSERT_LE rejects.
    int first = image.mWidth, last = -1;
    for (int y = 0; y < image.mHeight; ++y)
        for (int x = 0; x < image.mWidth; ++x)
            if (alpha_at(image, x, y) >= least_alpha) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

// A word's letter tiles stand side by side, not over each other: the blocks overlap by 12
// pixels, so the tile keeps that much of its block clear. The word-length icon's length
// stands clear of its '?' tile.
TEST_F(TasksData, AWordsTilesStandApartAndTheLeastLengthClearOfItsTile)
{
    Skin& skin = *Skin::instance();
    const auto block = testsupport::pixels_of(skin.image("root/rpg_tasks/symbol_block"));
    // Columns where the block is at least about half opaque (128 of 255) mark the tile's
    // horizontal extent.
    const auto [left, right] = columns_of(*block, 128);
    ASSERT_LE(left, right);
    lx::RPGTaskConcreteWord word("push");
    ASSERT_NE(word.icon(), nullptr);
    const int step = word.icon_blocks().step;
    ASSERT_GT(step, 0);
    // The tile's width must be below the step between tiles, so two neighbouring tiles never
    // touch.
    EXPECT_LT(right - left + 1, step) << "the tile spans columns " << left << " to " << right
                                      << " of its block; the next one starts " << step << " further";
    // The left margin must equal the right margin (width - 1 - right), which centres the tile.
    EXPECT_EQ(left, block->mWidth - 1 - right) << "the tile stands in the middle of its block";

    lx::RPGTaskWordLen length(4);
    const auto icon = testsupport::pixels_of(length.icon());
    // The length's pixels: those the icon holds right of the block.
    int text_left = icon->mWidth;
    for (int y = 0; y < icon->mHeight; ++y)
        for (int x = block->mWidth; x < icon->mWidth; ++x)
            if (alpha_at(*icon, x, y) > 0)
                text_left = std::min(text_left, x);
    // ... and left of it, over the block's clear margin.
    const int top = (icon->mHeight - block->mHeight) / 2;
    for (int y = 0; y < icon->mHeight; ++y)
        for (int x = right + 1; x < block->mWidth; ++x) {
            // This is the alpha the block alone would give at this pixel, and 0 above or below it.
            // Any other value means the length is drawn over the margin.
            const std::uint32_t own = y >= top && y < top + block->mHeight ? alpha_at(*block, x, y - top) : 0;
            if (alpha_at(*icon, x, y) != own)
                text_left = std::min(text_left, x);
        }
    ASSERT_LT(text_left, icon->mWidth) << "the icon shows no length";
    // Together with the next check, the length must start 3 to 6 columns after the tile's last
    // column, leaving 2 to 5 clear columns between them.
    EXPECT_GE(text_left, right + 3) << "the length runs into its tile, which ends at column " << right;
    EXPECT_LE(text_left, right + 6) << "the length stands apart from its tile";
}

TEST_F(TasksData, TheTaskColumnSitsAtTheTopOfTheRightColumnAndTheChimeIsThere)
{
    Skin& skin = *Skin::instance();
    const Zesty::Point position = skin.position("root/game/rpg_levels");
    // The task column's position must lie between 690 and 800 across and between 40 and 380 down.
    EXPECT_GE(position.mX, 690);
    EXPECT_LE(position.mX, 800);
    EXPECT_GE(position.mY, 40);
    EXPECT_LE(position.mY, 380);
    const std::string sound = skin.path("root/sounds/task_complete");
    // The chime's skin path must open for reading through the pack layer.
    EXPECT_NE(Zesty::PakFilePtr(Zesty::PakFOpen(sound, "rb")), nullptr) << sound;
}

} // namespace
