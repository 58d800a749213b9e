// The player-statistics screen on the build's game folder: the seven rows, the average
// word length, the icons of the owned skills with their tooltips and the ways to close it.
// Writes first_look/user_info.png into the build folder.
#include "engine/graphics/Image.h"
#include "game/core/GameStat.h"
#include "game/profiles/User.h"
#include "game/screens/UserInfoScreen.h"
#include "game/skills/Skill.h"
#include "support/GameDoubles.h"
#include "tinbox/gui/Skin.h"
#include "tinbox/gui/StaticImage.h"
#include "tinbox/gui/StaticText.h"
#include "tinbox/gui/StringPushButton.h"
#include "tinbox/gui/TextTooltip.h"

#include "ScoreScreensFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace lx = quarn::lexorb;
using gametest::blue;
using gametest::green;
using gametest::red;
using quarn::tinbox::Skin;
using scoretest::Box;

// A game at a level of the test's.
class LevelGame : public gametest::StubGame {
public:
    // The constructor starts the stat at the key that GameStat derives for the level, so the
    // screen's level row reads that number; the fixture's 7 shows as "7".
    explicit LevelGame(int level) { stat.start_level(lx::GameStat::level_key_of(level), level); }
    // Both overrides hand out the same owned stat, so a screen that reads through either one sees
    // the level set in the constructor.
    lx::GameStat* game_stat() override { return &stat; }
    const lx::GameStat* game_stat() const override { return &stat; }
    lx::GameStat stat;
};

// The plum of the skill tiles, which the cream card never shows.
bool plum(std::uint32_t p) { return red(p) < 120 && green(p) < 100 && blue(p) > 60 && blue(p) < 160; }
// All three channels under 80 marks text ink, as opposed to the light card behind it.
bool dark(std::uint32_t p) { return red(p) < 80 && green(p) < 80 && blue(p) < 80; }

// Builds one profile with every table row filled and a loaded skill list; each test may change the
// player or own skills before calling show_info.
class UserInfoScreenPlay : public scoretest::ScoreScreenPlay {
protected:
    void SetUp() override
    {
        ScoreScreenPlay::SetUp();
        // When the base fixture skipped or hit a fatal failure there is no screen to build on, so
        // the player is left unset.
        if (IsSkipped() || HasFatalFailure())
            return;
        player = std::make_shared<lx::User>();
        player->name = "Mira";
        player->game = std::make_shared<LevelGame>(7);
        player->records.max_points_at_once = 412;
        player->records.game_record = 15230;
        player->largest_word = "lanterns";
        player->used_words = {"orb", "lamp", "lanterns"};
        // Keys are word lengths and values are how many words had that length, so the average row
        // shows 28 / 7 = 4.
        player->word_length_counts = {{3, 4}, {4, 2}, {8, 1}};
        skills.load_skills();
        // Tests pick skills by index in this list, so the load must yield enough entries for those
        // indexes.
        ASSERT_GE(skills.skills().size(), 8u);
    }
    void show_info()
    {
        // show keeps ownership of the screen in shown; info is only a typed view of it, replaced
        // on every call.
        show(lx::create_user_info_screen(*player, skills));
        info = dynamic_cast<lx::UserInfoScreen*>(shown.get());
        ASSERT_NE(info, nullptr);
    }
    void own(std::initializer_list<int> indexes)
    {
        // Each index gains one level, so calling own or level_up again on a skill raises its level
        // rather than adding a second icon.
        for (int i : indexes)
            skills.skills()[static_cast<std::size_t>(i)]->level_up();
    }
    // Where the skill icons stand, under the table.
    Box skill_area() const { return {60, 252, 320, 132}; }

    std::shared_ptr<lx::User> player;
    lx::SkillsManager skills;
    // Non-owning; valid only while shown holds the screen built by the last show_info.
    lx::UserInfoScreen* info = nullptr;
};

TEST_F(UserInfoScreenPlay, SevenRowsOfTextsAndValues)
{
    show_info();
    const Skin& skin = *Skin::instance();
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"name", "Mira"},
        {"level_num", "7"},
        {"max_points_at_once", "412"},
        {"simple_game_record", "15230"},
        {"words_collected", "3"},
        {"largest_word", "lanterns"},
        {"awerage_length", "4"}, // 12 + 8 + 8 letters in 7 words
    };
    const quarn::tinbox::StringTableSpot& table = info->table();
    ASSERT_EQ(table.row_count(), 7);
    const int width = skin.int_attribute("root/user_info/table", "width");
    const int height = skin.int_attribute("root/user_info/table", "height");
    for (int row = 0; row < 7; ++row) {
        SCOPED_TRACE(rows[static_cast<std::size_t>(row)].first);
        const std::string key = "root/user_info/@" + rows[static_cast<std::size_t>(row)].first;
        ASSERT_TRUE(skin.has_text(key));
        EXPECT_EQ(table.cell(row, 0).text, skin.text(key));
        EXPECT_EQ(table.cell(row, 1).text, rows[static_cast<std::size_t>(row)].second);
        // Values end at the right edge of the first column; every row is as high.
        EXPECT_EQ(table.cell(row, 0).width, width);
        // A zero width with alignment 2 lets the value column right-align against the end of the
        // first column.
        EXPECT_EQ(table.cell(row, 1).width, 0);
        EXPECT_EQ(table.cell(row, 1).alignment, 2);
        EXPECT_EQ(table.cell(row, 0).height, height);
    }
    // The rows are drawn: dark text on the card in each row's band, left and right.
    const Zesty::Point at = skin.position("root/user_info/table");
    for (int row = 0; row < 7; ++row) {
        // The band is height - 4 tall so a row's count never takes in ink from the next row; the
        // left half catches the label and the last 30 pixels catch the value.
        EXPECT_GT(count({at.mX, at.mY + row * height, width / 2, height - 4}, dark), 10) << "row " << row;
        EXPECT_GT(count({at.mX + width - 30, at.mY + row * height, 30, height - 4}, dark), 10) << "row " << row;
    }
}

// name becomes the test's suffix, counts maps word length to number of words, and shown is the
// expected text of the value cell.
struct AverageCase {
    std::string name;
    std::map<int, int> counts;
    std::string shown;
};

// Makes gtest print a failing parameter by its name instead of a byte dump.
void PrintTo(const AverageCase& c, std::ostream* out) { *out << c.name; }

class AverageWordLength : public UserInfoScreenPlay, public ::testing::WithParamInterface<AverageCase> {};

TEST_P(AverageWordLength, IsShownRoundedToHundredths)
{
    player->word_length_counts = GetParam().counts;
    show_info();
    // Row 6 is the average-length row; column 1 holds its value.
    EXPECT_EQ(info->table().cell(6, 1).text, GetParam().shown);
}

// Worked values: 4+5 = 9 over 2 words gives 4.5; 5*2 = 10 over 2 gives 5 with no trailing zeros;
// 12+20 = 32 over 7 is 4.571… shown as 4.57; 3+8 = 11 over 3 is 3.666… rounded up to 3.67; no
// words at all gives 0 rather than a division by zero.
INSTANTIATE_TEST_SUITE_P(Counts, AverageWordLength,
                         ::testing::Values(AverageCase{"NoWords", {}, "0"},
                                           AverageCase{"NoWordsOfAnyLength", {{4, 0}, {5, 0}}, "0"},
                                           AverageCase{"NineLettersInTwoWords", {{4, 1}, {5, 1}}, "4.5"},
                                           AverageCase{"TenLettersInTwoWords", {{5, 2}}, "5"},
                                           AverageCase{"ThirtyTwoLettersInSevenWords", {{4, 3}, {5, 4}}, "4.57"},
                                           AverageCase{"TwoThirdsRoundUp", {{3, 1}, {4, 2}}, "3.67"}),
                         [](const auto& info) { return info.param.name; });

// Checks the raw float: a length of 0 adds no letters, so five such words still average 0; in the
// large case 4e9 words and 6e10 letters both exceed a 32-bit int, and 6e10 / 4e9 must still come
// out as 15.
TEST(AverageWordLengthValue, LettersPerWord)
{
    EXPECT_FLOAT_EQ(lx::UserInfoScreen::average_word_length({}), 0.0f);
    EXPECT_FLOAT_EQ(lx::UserInfoScreen::average_word_length({{0, 5}}), 0.0f);
    EXPECT_FLOAT_EQ(lx::UserInfoScreen::average_word_length({{4, 3}, {5, 4}}), 32.0f / 7.0f);
    // Large counts do not overflow.
    EXPECT_FLOAT_EQ(lx::UserInfoScreen::average_word_length({{10, 2000000000}, {20, 2000000000}}), 15.0f);
}

TEST_F(UserInfoScreenPlay, NoOwnedSkillNoIcon)
{
    show_info();
    EXPECT_TRUE(info->skill_icons().empty());
    // With nothing owned, not one plum pixel may appear in the area where icons would stand.
    EXPECT_EQ(count(skill_area(), plum), 0);
}

// Without a skill the card under the table is bare: no frame waits for icons that are not
// there. The card is shaded top to bottom only, so each pixel row of that part is one colour
// from the left of the first icon to the right of the last.
TEST_F(UserInfoScreenPlay, ANewPlayersCardHasNoEmptyFrameWhereSkillsGo)
{
    // A fresh User keeps its default records, words and counts; only the name and a level-1 game
    // are set.
    player = std::make_shared<lx::User>();
    player->name = "Neo";
    player->game = std::make_shared<LevelGame>(1);
    show_info();
    ASSERT_TRUE(info->skill_icons().empty());
    const Skin& skin = *Skin::instance();
    const Zesty::Point first = skin.position("root/user_info/skill_1");
    const Zesty::Point last = skin.position("root/user_info/skill_8");
    const Zesty::Point table = skin.position("root/user_info/table");
    const int table_bottom = table.mY + 7 * skin.int_attribute("root/user_info/table", "height");
    const int ok_top = skin.position("root/user_info/ok").mY;
    // Icons are 64 pixels scaled by the skin factor; a scale of 0.75, for example, makes them 48
    // wide.
    const int icon = static_cast<int>(64 * skin.float_attribute("root/user_info", "scale"));
    const int left = first.mX - 30;
    const int right = last.mX + icon + 30;
    // These two checks keep the scanned band strictly between the table and the OK button, so only
    // bare card is examined.
    ASSERT_LT(table_bottom, first.mY);
    ASSERT_LT(last.mY + icon, ok_top);
    const platform::Frame frame = harness->frame();
    const Zesty::Point origin = panel();
    int framed_rows = 0;
    // Four pixels are left below the table and twelve above the button to stay clear of their
    // edges.
    for (int y = table_bottom + 4; y < ok_top - 12; ++y) {
        // Each pixel row is compared with its own leftmost pixel, because the card's shading
        // changes only from top to bottom; a channel may differ by up to 6.
        const std::uint32_t card = gametest::frame_pixel(frame, origin.mX + left, origin.mY + y);
        for (int x = left; x < right; ++x) {
            const std::uint32_t p = gametest::frame_pixel(frame, origin.mX + x, origin.mY + y);
            if (std::abs(red(p) - red(card)) > 6 || std::abs(green(p) - green(card)) > 6 ||
                std::abs(blue(p) - blue(card)) > 6) {
                ++framed_rows;
                ADD_FAILURE() << "row " << y << " changes at x " << x;
                // One differing pixel marks the whole row, so each row counts once.
                break;
            }
        }
        // After more than three bad rows the scan stops, which caps the number of failure
        // messages.
        if (framed_rows > 3)
            break;
    }
    EXPECT_EQ(framed_rows, 0);
}

TEST_F(UserInfoScreenPlay, OwnedSkillsArePlacedInOrderWithTheirIconsAndDescriptions)
{
    own({0, 3, 5, 8});
    // Levelling index 5 twice must not change its place: icons follow list order, not level.
    skills.skills()[5]->level_up(); // the third owned one, at level 2
    show_info();
    const Skin& skin = *Skin::instance();
    ASSERT_EQ(info->skill_icons().size(), 4u);
    const std::vector<int> owned = {0, 3, 5, 8};
    // The n-th owned skill must sit at the skin's skill_{n+1} position, counting from 1.
    for (std::size_t n = 0; n < owned.size(); ++n) {
        SCOPED_TRACE(n + 1);
        lx::Skill& skill = *skills.skills()[static_cast<std::size_t>(owned[n])];
        quarn::tinbox::StaticImage& icon = *info->skill_icons()[n];
        EXPECT_EQ(icon.position(), skin.position("root/user_info/skill_" + std::to_string(n + 1)));
        ASSERT_NE(skill.icon(), nullptr);
        EXPECT_EQ(icon.image(), skill.icon());
        // The icon is shown at the skill image's own pixel size, not at the scaled drawn size.
        EXPECT_EQ(icon.size(), Zesty::Point(skill.icon()->GetWidth(), skill.icon()->GetHeight()));
        auto tooltip = std::dynamic_pointer_cast<quarn::tinbox::TextTooltip>(icon.tooltip());
        ASSERT_NE(tooltip, nullptr);
        EXPECT_EQ(tooltip->text_control().spot().text(), skill.description());
    }
    // The third icon is drawn at its place, scaled by the skin's factor.
    const Zesty::Point third = skin.position("root/user_info/skill_3");
    const int drawn = static_cast<int>(64 * skin.float_attribute("root/user_info", "scale"));
    // Only four skills are owned, so the third slot must show the plum tile and the fifth must be
    // empty.
    EXPECT_GT(count({third.mX, third.mY, drawn, drawn}, plum), 200);
    const Zesty::Point fifth = skin.position("root/user_info/skill_5");
    EXPECT_EQ(count({fifth.mX, fifth.mY, drawn, drawn}, plum), 0);
    save("user_info.png");

    // Resting on the third icon shows its description.
    const Zesty::Point at = info->skill_icons()[2]->absolute_position();
    // absolute_position gives screen coordinates; 20 pixels in from its corner puts the mouse
    // inside the third icon.
    harness->move_mouse(at.mX + 20, at.mY + 20);
    // The tooltip appears after a delay, so the loop steps up to 60 frames until the manager
    // reports this icon's tooltip.
    for (int i = 0; i < 60 && app().screens().current_tooltip() != info->skill_icons()[2]->tooltip(); ++i)
        harness->step();
    EXPECT_EQ(app().screens().current_tooltip(), info->skill_icons()[2]->tooltip());
    // Two more frames let the tooltip draw before the screenshot is taken.
    harness->step(2);
    save("user_info_tooltip.png");
}

TEST_F(UserInfoScreenPlay, AddingTheIconsAgainFollowsTheOwnedSkills)
{
    own({1});
    show_info();
    ASSERT_EQ(info->skill_icons().size(), 1u);
    own({2, 4});
    // Three icons rather than 1 + 3 shows the call rebuilds the list from all owned skills instead
    // of appending to it; the third icon is skill 4 placed at skill_3.
    info->add_skill_icons();
    ASSERT_EQ(info->skill_icons().size(), 3u);
    EXPECT_EQ(info->skill_icons()[2]->position(), Skin::instance()->position("root/user_info/skill_3"));
    EXPECT_EQ(info->skill_icons()[2]->image(), skills.skills()[4]->icon());
}

TEST_F(UserInfoScreenPlay, AMissingTableFontIsTheSkinsError)
{
    try {
        // An unknown skin root must throw a runtime_error naming the missing font path;
        // constructing without a throw is a failure, and any other exception type escapes the
        // catch.
        lx::UserInfoScreen screen("root/no_such_info", *player, skills);
        ADD_FAILURE() << "made without a font";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Font resource not found: root/no_such_info/table/font");
    }
}

// A new player has no word yet: the best word's points and the longest word both show
// the mark for none, never a 0 beside an empty word.
TEST_F(UserInfoScreenPlay, ANewPlayerSeesNoWordYetInBothWordRows)
{
    player = std::make_shared<lx::User>();
    player->name = "Neo";
    player->game = std::make_shared<LevelGame>(1);
    show_info();
    const Skin& skin = *Skin::instance();
    const std::string none = skin.text("root/user_info/@no_word");
    ASSERT_TRUE(skin.has_text("root/user_info/@no_word"));
    EXPECT_FALSE(none.empty());
    EXPECT_NE(none, "0");
    const quarn::tinbox::StringTableSpot& table = info->table();
    EXPECT_EQ(table.cell(2, 1).text, none);
    EXPECT_EQ(table.cell(5, 1).text, none);
    // The two rows say what they count: points for a word, and a word.
    EXPECT_NE(table.cell(2, 0).text, table.cell(5, 0).text);
    EXPECT_NE(table.cell(2, 0).text.find("points"), std::string::npos) << table.cell(2, 0).text;
    // Only the two word rows use the none mark; a best game of 0 still prints as a number.
    EXPECT_EQ(table.cell(3, 1).text, "0") << "a best game of 0 is a number";
    // Both marks are drawn at the right end of their rows.
    const Zesty::Point at = skin.position("root/user_info/table");
    const int width = skin.int_attribute("root/user_info/table", "width");
    const int height = skin.int_attribute("root/user_info/table", "height");
    for (int row : {2, 5})
        EXPECT_GT(count({at.mX + width - 30, at.mY + row * height, 30, height - 4}, dark), 3) << "row " << row;
    save("user_info_new_player.png");

    // Once the player has a word, a second screen shows the real values in place of the mark.
    player->records.max_points_at_once = 6;
    player->largest_word = "orb";
    show_info();
    EXPECT_EQ(info->table().cell(2, 1).text, "6");
    EXPECT_EQ(info->table().cell(5, 1).text, "orb");
}

TEST_F(UserInfoScreenPlay, AProfileWithoutAGameShowsNoLevel)
{
    // Without a game there is no stat to read, so the level cell is empty while the name still
    // shows.
    player->game.reset();
    show_info();
    EXPECT_EQ(info->table().cell(1, 1).text, "");
    EXPECT_EQ(info->table().cell(0, 1).text, "Mira");
}

class UserInfoClose : public UserInfoScreenPlay, public ::testing::WithParamInterface<scoretest::CloseCase> {};

TEST_P(UserInfoClose, ClosesTheScreen)
{
    show_info();
    // Each close case closes the screen in its own way, given the OK button; afterwards the menu
    // must be back on top.
    close(GetParam(), info->ok_button());
    EXPECT_EQ(app().screens().top_screen(), menu());
}

// The cases come from the shared score-screen list and each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Ways, UserInfoClose, ::testing::ValuesIn(scoretest::close_cases),
                         [](const auto& info) { return info.param.name; });

} // namespace
