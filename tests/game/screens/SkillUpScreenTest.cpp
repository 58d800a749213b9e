// The skill-up screen in the running program: the skill choice (keys, clicks, double
// clicks, the shutdown handler) and the level summary (rows, record lines). Writes
// first_look/skill_choice.png and first_look/level_summary.png.
#include "game/screens/SkillUpScreen.h"

#include "core/ContainerStream.h"
#include "core/ObjectStream.h"
#include "game/app/Utilities.h"
#include "game/skills/Skills.h"
#include "tinbox/gui/StaticText.h"
#include "tinbox/gui/StringPushButton.h"

#include "game/flow/LevelEndFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace lx = quarn::lexorb;
namespace io = quarn::io;
using levelend::LevelEndPlay;
using quarn::tinbox::Skin;

using testsupport::vk_return;
using testsupport::vk_escape;

const std::string result_root = "root/game/level_complete/";

// The screens are shown as their mode shows them: pushed modal, popped on the answer.
class SkillUpScreenPlay : public LevelEndPlay {
protected:
    // The inherited drop_game hook is set to delete the screen under test, so whatever in the base
    // fixture calls it destroys the skill-up screen as well.
    SkillUpScreenPlay()
    {
        drop_game = [this] { screen.reset(); };
    }

    // Takes ownership, pushes the screen modal and runs one step before checking it is on top. A
    // failed assertion only returns from show, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test itself.
    void show(std::unique_ptr<lx::SkillUpScreen> made)
    {
        screen = std::move(made);
        screens().push_modal_screen(screen.get());
        harness->step();
        ASSERT_EQ(top(), screen.get());
    }
    // Offers the first count skills in load order, after raising each one level, so the screen
    // shows them at that level. Fewer loaded skills than count fails the assertion before any
    // screen is built.
    void show_choice(std::size_t count)
    {
        game.skill_set.load_skills();
        ASSERT_GE(game.skill_set.skills().size(), count);
        offered.assign(game.skill_set.skills().begin(),
                       game.skill_set.skills().begin() + static_cast<std::ptrdiff_t>(count));
        for (const lx::SkillRef& skill : offered)
            skill->level_up();
        // The answer callback both records the chosen index and pops the screen, so tests read the
        // choice from answers and the pop from top().
        show(lx::create_skill_choice_screen(offered, [this](int index) { answer(index); }));
    }
    void show_summary(const lx::LevelRecord& now, const lx::LevelRecord& before)
    {
        // The summary uses the same callback. Its answers come without a selection, and the
        // summary test below expects -1 for them.
        show(lx::create_level_result_screen(game, [this](int index) { answer(index); }, now, before));
    }
    // The index is recorded before the pop, so the answer is kept even if popping reactivates or
    // deletes something.
    void answer(int index)
    {
        answers.push_back(index);
        screens().pop_screen();
    }
    // The centre of the icon of entry i, in the window.
    Zesty::Point icon_centre(std::size_t i) const
    {
        const lx::SkillControl& entry = *screen->skill_controls()[i];
        const Zesty::Point at = entry.absolute_position();
        return {at.mX + entry.icon_size().mX / 2, at.mY + entry.icon_size().mY / 2};
    }
    // The text of a summary table cell, counting rows and columns from 0.
    std::string cell(int row, int column) const { return screen->table().cell(row, column).text; }
    // Reads a text attribute of the level result skin. For example, label("points") reads
    // "root/game/level_complete/@points".
    std::string label(const std::string& name) const { return Skin::instance()->text(result_root + "@" + name); }

    // The skills passed to the choice screen, in the order its entries show them.
    lx::SkillList offered;
    // Every answer the screens gave, in order, so a repeated answer shows up as a second element.
    std::vector<int> answers;
    // Owned here, not by the screen system. Assigning a new screen deletes the one before it.
    std::unique_ptr<lx::SkillUpScreen> screen;
};

TEST_F(SkillUpScreenPlay, TheChoiceShowsOneEntryPerSkillWithItsDescriptionAndSelectsTheFirst)
{
    ASSERT_NO_FATAL_FAILURE(show_choice(4));
    ASSERT_EQ(screen->skill_controls().size(), 4u);
    ASSERT_EQ(screen->texts().size(), 4u);
    EXPECT_EQ(screen->selected(), 0);
    const Skin& skin = *Skin::instance();
    for (std::size_t i = 0; i < 4; ++i) {
        const lx::SkillControl& entry = *screen->skill_controls()[i];
        const quarn::tinbox::StaticText& text = *screen->texts()[i];
        EXPECT_EQ(entry.is_selected(), i == 0);
        EXPECT_EQ(entry.position(), skin.position("root/skills/skill_" + std::to_string(i + 1)));
        const Zesty::Point icon = entry.icon_size();
        // The icon width is the picture width times the screen scale, rounded by adding 0.5 and
        // truncating. For example, 64 × 0.75 = 48.0 → 48.5 → 48.
        EXPECT_EQ(icon.mX, static_cast<int>(static_cast<float>(offered[i]->icon()->GetWidth()) * screen->scale() + 0.5f));
        // Icon, gap and text make one click area; the text stands centred beside the icon.
        EXPECT_EQ(entry.size().mX, icon.mX + 5 + text.size().mX);
        EXPECT_EQ(text.position().mX, entry.position().mX + icon.mX + 5);
        // The text is centred on the icon by integer halving. For example, a 48-high icon and a
        // 21-high text give (48 − 21) / 2 = 13.
        EXPECT_EQ(text.position().mY, entry.position().mY + (icon.mY - text.size().mY) / 2);
        // The measured text never grows wider than the skin's text box.
        EXPECT_LE(text.size().mX, skin.dimensions("root/skills/text").mX);
        EXPECT_GT(text.size().mY, 0);
    }
    EXPECT_EQ(screen->title().text(), skin.text("root/select_skill/@title"));
    EXPECT_TRUE(screen->ok_button().is_enabled());
    EXPECT_EQ(screen->ok_button().label(), skin.text("root/ok/@label"));
}

// A skill of the first level that places one thing says so in the singular ("1 double",
// not "1 doubles"); its next level, in the plural.
TEST_F(SkillUpScreenPlay, CountWordsAgreeWithTheirCount)
{
    game.skill_set.load_skills();
    // Matches a lone "1" (at the start, or after a character that is neither a digit nor a dot),
    // then a space, at most one other word, and a word ending in "s". So "1 doubles" matches, but
    // "11 doubles" and "2.1 doubles" do not.
    const std::regex plural_after_one(R"((^|[^0-9.])1 ([a-z]+ )?[a-z]+s\b)");
    int singular = 0;
    for (const lx::SkillRef& skill : game.skill_set.skills()) {
        skill->level_up();
        const std::string first = skill->description();
        EXPECT_FALSE(std::regex_search(first, plural_after_one)) << first;
        // Counts the skills whose first-level text speaks of exactly one thing.
        if (first.find(" 1 ") != std::string::npos)
            ++singular;
        skill->level_up();
        const std::string second = skill->description();
        // A second-level description must contain no '|' character.
        EXPECT_EQ(second.find('|'), std::string::npos) << second;
        if (first.find(" 1 ") != std::string::npos) {
            // A skill that said " 1 " at its first level must say " 2 " at its second.
            EXPECT_NE(second.find(" 2 "), std::string::npos) << second;
        }
    }
    EXPECT_GE(singular, 3) << "the start skills give one thing at their first level";

    // As the player reads it on the choice.
    std::vector<lx::SkillRef> ones;
    // After the loop above, each skill is two levels up. Two steps down and one up leave it one
    // level up from where it was loaded, the level the choice shows.
    for (const lx::SkillRef& skill : game.skill_set.skills()) {
        skill->level_down();
        skill->level_down();
        skill->level_up();
        if (skill->description().find(" 1 ") != std::string::npos)
            ones.push_back(skill);
    }
    ASSERT_FALSE(ones.empty());
    // At most four of the found skills are offered.
    offered.assign(ones.begin(), ones.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(ones.size(), 4)));
    show(lx::create_skill_choice_screen(offered, [this](int index) { answer(index); }));
    // Two more steps let the texts be laid out and drawn before they are read.
    harness->step(2);
    for (const auto& text : screen->texts())
        EXPECT_FALSE(std::regex_search(text->spot().text(), plural_after_one)) << text->spot().text();
    save_first_look("skill_choice_singular.png");
}

TEST_F(SkillUpScreenPlay, EnterChoosesTheFirstEntryUnlessAnotherWasClicked)
{
    ASSERT_NO_FATAL_FAILURE(show_choice(3));
    harness->press_key(vk_return);
    harness->step();
    EXPECT_EQ(answers, std::vector<int>{0});
    EXPECT_EQ(top(), host.get());

    // The second choice screen replaces the first, which was already popped by the Enter answer.
    answers.clear();
    ASSERT_NO_FATAL_FAILURE(show_choice(3));
    const Zesty::Point third = icon_centre(2);
    harness->click(third.mX, third.mY);
    harness->step();
    EXPECT_EQ(screen->selected(), 2);
    EXPECT_TRUE(screen->skill_controls()[2]->is_selected());
    EXPECT_FALSE(screen->skill_controls()[0]->is_selected());
    // The click changed the selection but produced no answer.
    EXPECT_TRUE(answers.empty()) << "a click only selects";
    harness->press_key(vk_return);
    harness->step();
    EXPECT_EQ(answers, std::vector<int>{2});
}

TEST_F(SkillUpScreenPlay, EscapeChoosesTheSelectedEntryToo)
{
    ASSERT_NO_FATAL_FAILURE(show_choice(2));
    const lx::SkillControl& second = *screen->skill_controls()[1];
    // The description beside the icon belongs to the click area.
    const Zesty::Point at = second.absolute_position();
    // Three pixels inside the right edge at mid height lands on the description, because the
    // entry's width spans the icon, the 5-pixel gap and the text.
    harness->click(at.mX + second.size().mX - 3, at.mY + second.size().mY / 2);
    harness->step();
    harness->press_key(vk_escape);
    harness->step();
    EXPECT_EQ(answers, std::vector<int>{1});
}

TEST_F(SkillUpScreenPlay, ADoubleClickChoosesItsEntryAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(show_choice(4));
    const Zesty::Point last = icon_centre(3);
    // A double click on the fourth icon must answer 3 and pop back to the host without a separate
    // key press.
    double_click(last.mX, last.mY);
    harness->step();
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.back(), 3);
    EXPECT_EQ(top(), host.get());
}

TEST_F(SkillUpScreenPlay, AClickOutsideTheEntriesChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(show_choice(2));
    const Zesty::Point second = icon_centre(1);
    // 200 pixels below the second icon's centre is assumed to hit no entry, so the selection stays
    // at 0.
    harness->click(second.mX, second.mY + 200);
    harness->step();
    EXPECT_EQ(screen->selected(), 0);
    EXPECT_TRUE(answers.empty());
}

TEST_F(SkillUpScreenPlay, TheShutdownHandlerAppliesTheSelectionOnce)
{
    ASSERT_NO_FATAL_FAILURE(show_choice(2));
    screen->select(1);
    // Starting the shutdown answers with the current selection. The second call checks that the
    // handler fires only once.
    app().ShutdownStarted();
    EXPECT_EQ(answers, std::vector<int>{1});
    app().ShutdownStarted();
    EXPECT_EQ(answers, std::vector<int>{1});
}

TEST_F(SkillUpScreenPlay, AnAnswerClearsTheShutdownHandler)
{
    ASSERT_NO_FATAL_FAILURE(show_choice(2));
    harness->press_key(vk_return);
    harness->step();
    ASSERT_EQ(answers, std::vector<int>{0});
    // Once the screen has answered, starting a shutdown must not answer again.
    app().ShutdownStarted();
    EXPECT_EQ(answers, std::vector<int>{0});
}

TEST_F(SkillUpScreenPlay, ADeletedScreenLeavesNoHandlerBehind)
{
    ASSERT_NO_FATAL_FAILURE(show_choice(2));
    // The screen is deleted without answering. A later shutdown must then find no handler of it to
    // call.
    screen.reset();
    harness->step();
    app().ShutdownStarted();
    EXPECT_TRUE(answers.empty());
}

TEST_F(SkillUpScreenPlay, ReactivationRebuildsTheEntriesAndSelectsTheFirstAgain)
{
    ASSERT_NO_FATAL_FAILURE(show_choice(3));
    screen->select(2);
    // Covering the screen with another modal and popping that one reactivates it. Reactivation
    // must rebuild three entries and drop the earlier select(2).
    levelend::HostScreen over(screens());
    screens().push_modal_screen(&over);
    harness->step();
    screens().pop_screen();
    harness->step();
    ASSERT_EQ(top(), screen.get());
    EXPECT_EQ(screen->skill_controls().size(), 3u);
    EXPECT_EQ(screen->selected(), 0);
}

TEST_F(SkillUpScreenPlay, FirstLookOfTheSkillChoice)
{
    ASSERT_NO_FATAL_FAILURE(show_choice(4));
    const Zesty::Point second = icon_centre(1);
    harness->click(second.mX, second.mY);
    harness->step(2);
    save_first_look("skill_choice.png");
    const platform::Frame frame = harness->frame();
    // The frame is the 800-pixel-wide window.
    ASSERT_EQ(frame.width, 800);
    // A modal screen darkens the host.
    EXPECT_NE(gametest::frame_pixel(frame, 10, 10) & 0xFFFFFF, levelend::plum & 0xFFFFFF);
}

// The summary's statistics: level 4, 300 level points, a 40 points time bonus, 75 seconds
// played, 6 new words, "quartz" the best for 88.
class SummaryPlay : public SkillUpScreenPlay {
protected:
    // These figures give the table's expected values: 300 + 40 = 340 for the total, 75.4 s shown
    // as "1:15", and the best word shown as "QUARTZ".
    void SetUp() override
    {
        SkillUpScreenPlay::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        game.stat.start_level("level_4", 4);
        game.stat.add_points(300);
        game.stat.add_time_bonus(40);
        game.stat.set_best_word("quartz", 88);
        profile.used = 6;
        game.clock.update(75.4f);
    }
    // The statistics read back with speed bonus entries, as an older saved game holds them.
    void with_speed_bonuses(const std::map<int, int>& bonuses)
    {
        std::ostringstream bytes;
        io::OStream out(bytes.rdbuf());
        game.stat.save(out);
        std::string record = bytes.str();
        std::ostringstream map_bytes;
        io::OStream map_out(map_bytes.rdbuf());
        io::write_map(map_out, bonuses);
        record.replace(16, 4, map_bytes.str());
        std::istringstream in_bytes(record);
        io::IStream in(in_bytes.rdbuf());
        game.stat.load(in);
        ASSERT_FALSE(in.failed());
        ASSERT_EQ(game.stat.speed_bonuses(), bonuses);
        // The time bonus is added again after the load. The test below expects its row to read 40,
        // and the total to read 220 + 30 + 50 + 40 = 340.
        game.stat.add_time_bonus(40);
    }
};

TEST_F(SummaryPlay, WithoutSpeedBonusesTheTableHasSevenRows)
{
    ASSERT_NO_FATAL_FAILURE(show_summary({}, {}));
    ASSERT_EQ(screen->table().row_count(), 7);
    const std::vector<std::pair<std::string, std::string>> expected{
        {label("points"), "300"},
        {label("time_bonus"), "40"},
        {label("total"), "340"},
        {label("time"), "1:15"},
        {label("words_collected"), "6"},
        {label("best_word"), "QUARTZ"},
        {label("max_points"), "88"},
    };
    for (int row = 0; row < 7; ++row) {
        EXPECT_EQ(cell(row, 0), expected[static_cast<std::size_t>(row)].first) << row;
        EXPECT_EQ(cell(row, 1), expected[static_cast<std::size_t>(row)].second) << row;
    }
    const Skin& skin = *Skin::instance();
    // The cell widths and row height come from the skin's table attributes, not from measured
    // text.
    EXPECT_EQ(screen->table().cell(0, 0).width, skin.int_attribute(result_root + "table/col_0", "width"));
    EXPECT_EQ(screen->table().cell(6, 1).width, skin.int_attribute(result_root + "table/col_0", "width"));
    EXPECT_EQ(screen->table().cell(3, 1).height, skin.int_attribute(result_root + "table/row", "height"));
    EXPECT_EQ(screen->table().position(), skin.position(result_root + "table"));
    // With no skin label, the title is built from the level number given to start_level, 4.
    EXPECT_EQ(screen->title().text(), "Level 4 complete!");
    EXPECT_TRUE(screen->ok_button().is_enabled());
}

TEST_F(SummaryPlay, EachSpeedBonusAddsARowAndLeavesThePointsRowWithoutIt)
{
    ASSERT_NO_FATAL_FAILURE(with_speed_bonuses({{3, 30}, {5, 50}}));
    ASSERT_NO_FATAL_FAILURE(show_summary({}, {}));
    ASSERT_EQ(screen->table().row_count(), 9);
    // The points row drops the speed bonuses: 300 − 30 − 50 = 220. The bonus rows follow it in key
    // order, x3 before x5, which makes nine rows.
    EXPECT_EQ(cell(0, 1), "220");
    EXPECT_EQ(cell(1, 0), "Speed bonus x3");
    EXPECT_EQ(cell(1, 1), "30");
    EXPECT_EQ(cell(2, 0), "Speed bonus x5");
    EXPECT_EQ(cell(2, 1), "50");
    EXPECT_EQ(cell(3, 0), label("time_bonus"));
    EXPECT_EQ(cell(4, 1), "340");
}

TEST_F(SummaryPlay, EnterAndEscapeAnswerWithoutASelection)
{
    ASSERT_NO_FATAL_FAILURE(show_summary({}, {}));
    harness->press_key(vk_escape);
    harness->step();
    // Escape on the summary answers -1, because the summary has no entries to select.
    EXPECT_EQ(answers, std::vector<int>{-1});
}

// One record situation: now is the record set in this level, before is the record that stood
// earlier, and the three flags tell which record lines must have text.
struct RecordCase {
    const char* name;
    lx::LevelRecord now;
    lx::LevelRecord before;
    bool new_line;
    bool old_line;
    bool now_line;
};

void PrintTo(const RecordCase& c, std::ostream* os)
{
    *os << c.name;
}

class RecordLines : public SummaryPlay, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordLines, ShowTheLinesOfTheCase)
{
    const RecordCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(show_summary(c.now, c.before));
    EXPECT_EQ(!screen->new_record_line().text().empty(), c.new_line);
    EXPECT_EQ(!screen->old_record_line().text().empty(), c.old_line);
    EXPECT_EQ(!screen->now_record_line().text().empty(), c.now_line);
    // Built with the same format_time the screen uses, so the check does not depend on how the
    // time is written out.
    const std::string previous = "Bob, 700 points in " + lx::format_time(80.6f);
    if (c.old_line) {
        EXPECT_EQ(screen->new_record_line().text(), label("new_record"));
        EXPECT_NE(screen->old_record_line().text().find(previous), std::string::npos)
            << screen->old_record_line().text();
        EXPECT_EQ(screen->old_record_line().position(), Skin::instance()->position(result_root + "old_record"));
        EXPECT_GT(screen->old_record_line().size().mX, 0);
        EXPECT_LE(screen->old_record_line().size().mX, 800);
    }
    if (c.now_line) {
        EXPECT_NE(screen->now_record_line().text().find(previous), std::string::npos)
            << screen->now_record_line().text();
    }
}

// Only a kept or a beaten earlier record shows lines. A first record with nothing before it shows
// none, the same as no record at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordLines,
    ::testing::Values(RecordCase{"NoRecordAtAll", {}, {}, false, false, false},
                      RecordCase{"RecordKept", {}, {"Bob", 700, 80.6f}, false, false, true},
                      RecordCase{"RecordBeaten", {"Ada", 900, 61.0f}, {"Bob", 700, 80.6f}, true, true, false},
                      RecordCase{"FirstRecordOfTheLevel", {"Ada", 900, 61.0f}, {}, false, false, false}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

// The summary spreads down its panel: the table, then the record lines, then the OK on its
// plate, with no empty half between them when there is no record line to show.
TEST_F(SummaryPlay, TheTableFillsThePanelDownToTheOkWhichStandsOnAPlate)
{
    ASSERT_NO_FATAL_FAILURE(show_summary({"Ada", 900, 61.0f}, {}));
    harness->step(2);
    const quarn::tinbox::StringTableSpot& table = screen->table();
    // The table's bottom is its top plus the height of every row.
    int bottom = table.position().mY;
    for (int row = 0; row < table.row_count(); ++row)
        bottom += table.cell(row, 0).height;
    const Zesty::Point ok = screen->ok_button().position();
    const Zesty::Point ok_size = screen->ok_button().size();
    EXPECT_LE(ok.mY - bottom, 80) << "table to y " << bottom << ", OK from y " << ok.mY;
    // The gap from the table to the OK button must be between 30 and 80 pixels.
    EXPECT_GE(ok.mY - bottom, 30);
    // Both record lines fit between them.
    EXPECT_GE(Skin::instance()->position(result_root + "new_record").mY, bottom);
    // The old record line's top plus 22 pixels must end at least 8 pixels above the OK button.
    EXPECT_LE(Skin::instance()->position(result_root + "old_record").mY + 22, ok.mY - 8);

    // Left and right of the label, and above and below it, the plate's plum; the cream
    // sheet all round it.
    const platform::Frame frame = harness->frame();
    const Zesty::Point origin = screen->control().absolute_position();
    const auto at = [&](int x, int y) { return gametest::frame_pixel(frame, origin.mX + x, origin.mY + y); };
    // In an ARGB pixel the low byte is blue and bits 16–23 are red. A pixel counts as plum when
    // its blue exceeds its red.
    const auto plum_like = [](std::uint32_t p) { return (p & 0xFF) > ((p >> 16) & 0xFF); };
    const int middle_x = ok.mX + ok_size.mX / 2;
    const int middle_y = ok.mY + ok_size.mY / 2;
    // The four probes lie 8 pixels left and right of the button at mid height, and 4 pixels above
    // and below it at mid width.
    for (const Zesty::Point& inside : {Zesty::Point(ok.mX - 8, middle_y), Zesty::Point(ok.mX + ok_size.mX + 8, middle_y),
                                       Zesty::Point(middle_x, ok.mY - 4), Zesty::Point(middle_x, ok.mY + ok_size.mY + 4)})
        EXPECT_TRUE(plum_like(at(inside.mX, inside.mY))) << inside.mX << ";" << inside.mY;
    // 60 pixels left of the button must already be off the plate.
    EXPECT_FALSE(plum_like(at(ok.mX - 60, middle_y)));
    save_first_look("level_summary_first_record.png");
}

TEST_F(SummaryPlay, FirstLookOfASummaryWithBothRecordLines)
{
    ASSERT_NO_FATAL_FAILURE(show_summary({"Ada", 900, 61.0f}, {"Bob", 700, 80.6f}));
    harness->step(2);
    save_first_look("level_summary.png");
    ASSERT_EQ(harness->frame().width, 800);
}

} // namespace
