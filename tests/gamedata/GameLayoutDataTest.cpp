// The game screen's layout in the shipped data: every skin path the game screen and its
// controls read is there (a missing one fails by name), the places keep clear of the board
// and of each other, and the game screen built over a level-1 game from the packed folder
// draws; writes first_look/game_screen/layout.png, paused.png and tutorial.png.
#include "engine/graphics/Font.h"
#include "engine/graphics/Image.h"
#include "game/app/App.h"
#include "game/app/AppSeams.h"
#include "game/board/Cell.h"
#include "game/board/GameBoard.h"
#include "game/board/Word.h"
#include "game/controls/MedalsControl.h"
#include "game/medals/Medal.h"
#include "game/play/SimpleGame.h"
#include "game/profiles/User.h"
#include "game/screens/GameScreen.h"
#include "support/PackedGameTest.h"
#include "support/TestSupport.h"
#include "tinbox/gui/ImagePushButton.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/Skin.h"
#include "tinbox/gui/StringPushButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace lx = quarn::lexorb;
using quarn::tinbox::Skin;

// Prefix of the game screen's own skin paths; the medal row, tutorial, drops, buttons and tooltips
// are read under other "root/..." paths.
const std::string root = "root/game";

// Half-open rectangle: left and top are inside, right and bottom are just outside, so two boxes
// that only share an edge do not overlap.
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool overlaps(const Box& other) const
    {
        // Strict comparisons: a box 0..10 and one 10..20 give 0 < 10 but not 10 < 10, so boxes
        // that touch count as clear of each other.
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
    bool inside(const Box& other) const
    {
        // Shared edges are allowed here, so a box equal to other counts as inside it.
        return other.left <= left && right <= other.right && other.top <= top && bottom <= other.bottom;
    }
};

std::ostream& operator<<(std::ostream& out, const Box& box)
{
    return out << box.left << ".." << box.right << " x " << box.top << ".." << box.bottom;
}

Box box_at(const Zesty::Point& at, const Zesty::Point& size)
{
    // E.g. position 130;40 with size 552;403 gives 130..682 x 40..443, which is board_lines.
    return {at.mX, at.mY, at.mX + size.mX, at.mY + size.mY};
}

// The board's lines and the word row, which nothing else may cover.
const Box board_lines{130, 40, 682, 443};
// Starts 19 pixels below the bottom of board_lines (443), so a box in that gap covers neither.
const Box word_row{130, 462, 682, 530};
// The 800 by 600 window that every placed box must stay inside.
const Box screen_area{0, 0, 800, 600};

// The packed game with no global map over the game: the tests push the screens they look at.
class GameLayoutData : public gametest::PackedGameTest {
protected:
    void set_switches(gametest::GameSandbox& sandbox) override
    {
        // Without the global map over the game, the screens these tests push become the top
        // screens.
        sandbox.set_switch("show_global_map_screen", "false");
    }

    Skin& skin() { return *Skin::instance(); }
    // A skin image's place: its position and the size of one cel.
    Box image_box(const std::string& id, const std::string& position_path)
    {
        Zesty::Image* image = skin().image(id);
        // The size of one cel, not of the whole picture, so an animated strip gives the box of a
        // single frame.
        return box_at(skin().position(position_path), {image->GetCelWidth(), image->GetCelHeight()});
    }
    // A control's place comes from its position and dimensions attributes, with no picture
    // involved.
    Box control_box(const std::string& path) { return box_at(skin().position(path), skin().dimensions(path)); }
    // A tutorial ring: the sparkles' cels stand with their top left corners on the points of
    // the path picture.
    Box ring_box(const std::string& hint)
    {
        const Box path = image_box(hint + "_path", hint);
        Zesty::Image* sparkle = skin().image(hint);
        // The path picture's box bounds the sparkles' top left corners; one sparkle cel more to
        // the right and bottom covers the sparkles drawn at its far edges. E.g. a path at 100..200
        // x 50..150 with a 20 by 20 sparkle gives 100..220 x 50..170.
        return {path.left, path.top, path.right + sparkle->GetCelWidth(), path.bottom + sparkle->GetCelHeight()};
    }
};

// ---- Every path read

struct PathCase {
    const char* name;
    // Chooses the check: image and font are looked up, text is a text, any other word is checked
    // as an attribute of that name at path.
    const char* kind; // "image", "font", "text", or an attribute name
    std::string path;
};

// Used by SCOPED_TRACE through PrintToString, so a failure names the case as its kind and path,
// e.g. "image root/game/pause".
void PrintTo(const PathCase& c, std::ostream* out)
{
    *out << c.kind << " " << c.path;
}

// The name field only groups the cases for a reader; the test checks by kind and path alone.
std::vector<PathCase> paths_read()
{
    std::vector<PathCase> cases = {
        // The screen: its area, pictures, places and texts.
        {"screen_position", "position", root},
        {"screen_dimensions", "dimensions", root},
        {"background", "image", root + "/background"},
        {"foreground", "image", root + "/foreground"},
        {"decor", "image", root + "/decor"},
        {"shadow", "image", root + "/shadow_over_letters"},
        {"shadow_up", "position", root + "/shadow_over_letters_up"},
        {"shadow_down", "position", root + "/shadow_over_letters_down"},
        {"time", "position", root + "/time"},
        {"pause", "image", root + "/pause"},
        {"pause_image", "position", root + "/pause/image"},
        {"pause_image_down", "image", root + "/pause/image_down"},
        {"pause_image_down_position", "position", root + "/pause/image_down"},
        {"pause_gag", "image", root + "/pause/gag"},
        {"pause_gag_position", "position", root + "/pause/gag"},
        {"pause_font", "font", root + "/pause/font"},
        {"pause_text", "text", root + "/pause/@pause"},
        {"unpause_text", "text", root + "/pause/@unpause"},
        {"pause_text_position", "position", root + "/pause/pause_text"},
        {"unpause_text_position", "position", root + "/pause/unpause_text"},
        {"menu_sign", "image", root + "/menu_sign"},
        {"menu_sign_position", "position", root + "/menu_sign"},
        // The controls.
        {"stat_position", "position", root + "/stat"},
        {"stat_counter", "image", root + "/stat/counter"},
        {"lives_icon", "image", root + "/lives"},
        {"lives_font", "font", root + "/lives/font"},
        {"lives_colour", "color", root + "/lives"},
        {"lives_position", "position", root + "/lives"},
        {"lives_dimensions", "dimensions", root + "/lives"},
        {"rpg_levels_position", "position", root + "/rpg_levels"},
        {"rpg_levels_dimensions", "dimensions", root + "/rpg_levels"},
        {"rpg_levels_offset", "offset", root + "/rpg_levels"},
        {"rpg_levels_first_line_x", "first_line_x", root + "/rpg_levels"},
        {"rpg_levels_font", "font", root + "/rpg_levels/font"},
        {"task_not_complete", "image", "root/rpg_tasks/not_complete"},
        {"task_complete", "image", "root/rpg_tasks/complete"},
        {"medals_position", "position", "root/medals_control"},
        {"medals_dimensions", "dimensions", "root/medals_control"},
        {"medals_tooltip_font", "font", "root/tooltip/font"},
        {"submit_position", "position", root + "/submit"},
        {"submit_dimensions", "dimensions", root + "/submit"},
        {"cancel_word_position", "position", root + "/cancel_word"},
        {"cancel_word_dimensions", "dimensions", root + "/cancel_word"},
        {"menu_position", "position", root + "/menu"},
        {"menu_label", "text", root + "/menu/@label"},
        {"user_info_position", "position", root + "/user_info"},
        {"user_info_label", "text", "root/user_info/@label"},
        {"button_style_font", "font", "root/button/normal/font"},
        {"button_style_normal", "color", "root/button/normal/normal"},
        {"button_style_active", "color", "root/button/normal/active"},
        {"button_style_disabled", "color", "root/button/normal/disabled"},
        {"bonus_tooltip_position", "position", root + "/bonus_tooltip"},
        {"bonus_tooltip_dimensions", "dimensions", root + "/bonus_tooltip"},
        {"level_progress_text", "text", root + "/level_progress/@text"},
        {"click_phrase_position", "position", "root/chameleon_click_phrase"},
        {"click_phrase_dimensions", "dimensions", "root/chameleon_click_phrase"},
        {"click_phrase_p1", "text", "root/chameleon_click_phrase/@p1"},
        {"sound_select", "path", "root/sounds/select"},
        {"sound_deselect", "path", "root/sounds/deselect"},
        // The tutorial's hints.
        {"submit_hint", "image", "root/tutorial/submit_hint"},
        {"submit_hint_position", "position", "root/tutorial/submit_hint"},
        {"bottle_hint", "image", "root/tutorial/bottle_hint"},
        {"bottle_hint_path", "image", "root/tutorial/bottle_hint_path"},
        {"bottle_hint_position", "position", "root/tutorial/bottle_hint"},
        {"task_hint", "image", "root/tutorial/task_hint"},
        {"task_hint_path", "image", "root/tutorial/task_hint_path"},
        {"task_hint_position", "position", "root/tutorial/task_hint"},
    };
    // Each button needs a picture for each of the four states it can be drawn in.
    for (const char* state : {"normal", "active", "selected", "disabled"}) {
        cases.push_back({"submit", "image", root + "/submit/" + state});
        cases.push_back({"cancel_word", "image", root + "/cancel_word/" + state});
    }
    // Seven progress pictures, p1 to p7.
    for (int i = 1; i <= 7; ++i)
        cases.push_back({"task_progress", "image", "root/rpg_tasks/progress/p" + std::to_string(i)});
    // Every animated decor piece needs its picture, place, play time and loop flag; the shadows
    // are pieces with entries of their own.
    for (const char* piece : {"center_gear", "right_gear", "golden_wheel", "jewel_wheel", "top_two_stones",
                              "left_rope_wheel", "right_two_gears", "left_rope_wheel_shadow", "right_gear_shadow",
                              "right_two_gears_shadow"}) {
        const std::string path = std::string("root/decor_animations/") + piece;
        cases.push_back({"decor_piece", "image", path});
        cases.push_back({"decor_piece", "position", path});
        cases.push_back({"decor_piece", "play_time", path});
        cases.push_back({"decor_piece", "loop", path});
    }
    // Each side's drops need their timing, the swelling's animation and the falling drop with its
    // speeds.
    for (const char* side : {"left", "right"}) {
        const std::string path = std::string("root/drops/") + side;
        cases.push_back({"drops", "min_time_delay", path});
        cases.push_back({"drops", "max_time_delay", path});
        cases.push_back({"drops", "image", path + "/anim"});
        cases.push_back({"drops", "position", path + "/anim"});
        cases.push_back({"drops", "play_time", path + "/anim"});
        cases.push_back({"drops", "image", path + "/falling"});
        cases.push_back({"drops", "position", path + "/falling"});
        cases.push_back({"drops", "fall_speed", path + "/falling"});
        cases.push_back({"drops", "delta_speed", path + "/falling"});
    }
    return cases;
}

TEST_F(GameLayoutData, EveryPathTheGameScreenAndItsControlsReadIsShipped)
{
    for (const PathCase& c : paths_read()) {
        SCOPED_TRACE(::testing::PrintToString(c));
        const std::string kind = c.kind;
        // find_image and find_font are compared with nullptr, so a missing one fails by its path
        // without stopping the loop; EXPECT keeps every case running.
        if (kind == "image")
            EXPECT_NE(skin().find_image(c.path), nullptr) << "no image " << c.path;
        else if (kind == "font")
            EXPECT_NE(skin().find_font(c.path), nullptr) << "no font " << c.path;
        else if (kind == "text")
            EXPECT_TRUE(skin().has_text(c.path)) << "no text " << c.path;
        else
            EXPECT_TRUE(skin().has_attribute(c.path, kind)) << "no " << kind << " at " << c.path;
    }
}

// ---- The places

TEST_F(GameLayoutData, TheScoreCounterStripIsAColumnOfElevenDigits28High)
{
    Zesty::Image* strip = skin().image(root + "/stat/counter");
    // Eleven digit cels stacked in one column, each 28 pixels high: 308 pixels in all.
    EXPECT_EQ(strip->mHeight, 11 * 28);
    EXPECT_GT(strip->mWidth, 0);
}

TEST_F(GameLayoutData, ControlsAndDecorKeepClearOfTheBoardAndOfEachOther)
{
    // One digit column's width; the score window below is six such columns side by side and one
    // 28-pixel digit high.
    const int wheel_width = skin().image(root + "/stat/counter")->mWidth;
    const Zesty::Point time = skin().position(root + "/time");
    struct Placed {
        std::string name;
        Box box;
    };
    // The clock (76 by 30) and the bottle (90 by 230) get fixed sizes here; their positions come
    // from the skin.
    std::vector<Placed> placed = {
        {"score window", box_at(skin().position(root + "/stat"), {6 * wheel_width, 28})},
        {"lives", control_box(root + "/lives")},
        {"medal row", control_box("root/medals_control")},
        {"task rows", control_box(root + "/rpg_levels")},
        {"submit", control_box(root + "/submit")},
        {"cancel word", control_box(root + "/cancel_word")},
        {"menu sign", image_box(root + "/menu_sign", root + "/menu_sign")},
        {"clock", box_at(time, {76, 30})},
        {"bottle", box_at(skin().position("root/bottle"), {90, 230})},
        {"progress bar", control_box(root + "/level_progress")},
        {"mascot", control_box("root/chameleon_click_phrase")},
    };
    // The shadows are the pieces' own, drawn under them.
    for (const char* piece : {"center_gear", "right_gear", "golden_wheel", "jewel_wheel", "top_two_stones",
                              "left_rope_wheel", "right_two_gears"}) {
        const std::string path = std::string("root/decor_animations/") + piece;
        // Only the pieces themselves: their shadows lie under them and would overlap them by
        // design.
        placed.push_back({piece, image_box(path, path)});
    }
    // Each box must stay on the screen and off both the board's lines and the word row.
    for (const Placed& p : placed) {
        EXPECT_TRUE(p.box.inside(screen_area)) << p.name << " " << p.box;
        EXPECT_FALSE(p.box.overlaps(board_lines)) << p.name << " " << p.box << " covers the board's lines";
        EXPECT_FALSE(p.box.overlaps(word_row)) << p.name << " " << p.box << " covers the word row";
    }
    // Each pair is checked once (j > i): with the 11 controls and 7 pieces that is 18 * 17 / 2 =
    // 153 checks.
    for (std::size_t i = 0; i < placed.size(); ++i)
        for (std::size_t j = i + 1; j < placed.size(); ++j)
            EXPECT_FALSE(placed[i].box.overlaps(placed[j].box))
                << placed[i].name << " " << placed[i].box << " and " << placed[j].name << " " << placed[j].box;
}

TEST_F(GameLayoutData, ThreeTaskRowsFitTheirControlAndTheTutorialRingsIt)
{
    // The three rows stand offset.mY apart, each one frame high, so the third row ends at 2 *
    // offset.mY + frame; e.g. a step of 40 and a frame of 36 need 116 pixels of the control's
    // height.
    const Box rows = control_box(root + "/rpg_levels");
    const Zesty::Point offset = skin().offset(root + "/rpg_levels");
    const int frame = skin().image("root/rpg_tasks/complete")->mHeight;
    // A zero step would stack every row on the first one.
    ASSERT_GT(offset.mY, 0) << "rows without height cannot be hovered";
    EXPECT_GE(offset.mY, frame) << "rows would overlap";
    EXPECT_LE(2 * offset.mY + frame, rows.bottom - rows.top);
    // The ring's path picture around the rows: its sparkles stand on the rows' edges.
    const Box ring = ring_box("root/tutorial/task_hint");
    // Only the rows' left 40 pixels, over the full height of the three rows, must lie within the
    // ring.
    EXPECT_TRUE(Box({rows.left, rows.top, rows.left + 40, rows.top + 2 * offset.mY + frame}).inside(ring)) << ring;
}

TEST_F(GameLayoutData, TheTutorialHandPointsAtTheSubmitButton)
{
    // The hand's fingertip is 32;76 into its cel.
    const Zesty::Point hand = skin().position("root/tutorial/submit_hint");
    // A one-pixel box at the fingertip, so inside() tests a single point against the button.
    const Box tip{hand.mX + 32, hand.mY + 76, hand.mX + 33, hand.mY + 77};
    EXPECT_TRUE(tip.inside(control_box(root + "/submit"))) << tip;
    const Box bottle = box_at(skin().position("root/bottle"), {90, 230});
    // The bottle's fixed 90 by 230 box must lie wholly within the ring that the bottle hint draws.
    EXPECT_TRUE(bottle.inside(ring_box("root/tutorial/bottle_hint"))) << ring_box("root/tutorial/bottle_hint");
}

TEST_F(GameLayoutData, DropsFallBesideTheBoardAndTheirTimingIsSound)
{
    for (const char* side : {"root/drops/left", "root/drops/right"}) {
        SCOPED_TRACE(side);
        const std::string falling = std::string(side) + "/falling";
        // The falling drop's picture placed where it starts.
        const Box drop = image_box(falling, falling);
        // A falling drop keeps its column down to the bottom of the screen.
        const Box column{drop.left, drop.top, drop.right, 600};
        EXPECT_FALSE(column.overlaps(board_lines)) << column;
        EXPECT_FALSE(column.overlaps(word_row)) << column;
        // Read as integers; an equal minimum and maximum is allowed.
        EXPECT_LE(skin().int_attribute(side, "min_time_delay"), skin().int_attribute(side, "max_time_delay"));
        EXPECT_GE(skin().int_attribute(falling, "fall_speed"), 16) << "a pixel a step at least";
        // The drop leaves the swelling's lip.
        const Box swelling = image_box(std::string(side) + "/anim", std::string(side) + "/anim");
        // The drop's start must meet the swelling's box so that it leaves from it rather than from
        // open space.
        EXPECT_TRUE(drop.overlaps(swelling)) << drop << " " << swelling;
    }
}

TEST_F(GameLayoutData, ThePauseCurtainCoversTheBoardAndItsTextsStandOnIt)
{
    // The curtain takes its picture from root/game/pause and its place from root/game/pause/image.
    const Box curtain = image_box(root + "/pause", root + "/pause/image");
    EXPECT_TRUE(board_lines.inside(curtain)) << curtain;
    EXPECT_TRUE(word_row.inside(curtain)) << curtain;
    EXPECT_TRUE(image_box(root + "/pause/image_down", root + "/pause/image_down").inside(curtain));
    Zesty::Font* font = skin().font(root + "/pause/font");
    for (const char* which : {"pause", "unpause"}) {
        SCOPED_TRACE(which);
        const std::string text = skin().text(root + "/pause/@" + which);
        const Zesty::Point at = skin().position(root + "/pause/" + which + "_text");
        // The written text's box: the string's width by the font's height, from its skin position.
        const Box written = box_at(at, {font->GetStringWidth(text), font->GetHeight()});
        EXPECT_TRUE(written.inside(curtain)) << written;
        // Centred on the board.
        EXPECT_NEAR((written.left + written.right) / 2, (board_lines.left + board_lines.right) / 2, 4) << written;
    }
}

// ---- The screen over a level-1 game

class GameScreenLayout : public GameLayoutData {
protected:
    void SetUp() override
    {
        GameLayoutData::SetUp();
        // Stops before the user manager check when the base setup already skipped or failed.
        if (IsSkipped() || HasFatalFailure())
            return;
        // open() creates the player through this manager, so it must exist.
        ASSERT_NE(lx::app_user_manager(), nullptr);
    }
    void TearDown() override
    {
        // The screen is popped only while it is still pushed and the harness that holds it exists.
        if (screen && harness)
            harness->app().screens().pop_screen();
        // Two more steps let the application handle the pop before the screen object is destroyed.
        if (harness)
            harness->step(2);
        screen.reset();
        // Clears the current user so that the manager no longer holds the player released below.
        if (lx::UserManager* profiles = lx::app_user_manager())
            profiles->set(nullptr);
        // The game's pictures go before the application that made them.
        player.reset();
        game.reset();
        GameLayoutData::TearDown();
    }
    // A player with a new game on the game screen.
    void open(bool tutorial_done)
    {
        // tutorial_done decides whether the screen builds a tutorial: the tests expect none after
        // open(true) and one after open(false).
        player = lx::app_user_manager()->user_list()->create("Ada");
        ASSERT_NE(player, nullptr);
        player->tutorial_done = tutorial_done;
        game = lx::SimpleGame::create();
        player->game = game;
        lx::app_user_manager()->set(player);
        // The screen is owned here and pushed by raw pointer, which is why TearDown pops it before
        // resetting this pointer.
        screen = std::make_unique<lx::GameScreen>(game.get(), root);
        harness->app().screens().push_screen(screen.get());
        // Two steps let the pushed screen lay itself out and draw before a test reads it.
        harness->step(2);
    }
    void save(const std::string& name)
    {
        std::filesystem::create_directories(first_look + "/game_screen");
        std::string error;
        // first_look and harness are members of the packed game fixture; a failed save reports its
        // error text but does not stop the test.
        EXPECT_TRUE(harness->save_frame_png(first_look + "/game_screen/" + name, &error)) << error;
    }
    static Box placed(const quarn::tinbox::Control& control)
    {
        // Absolute position, so the box is in screen coordinates and compares directly with skin
        // positions.
        return box_at(control.absolute_position(), control.size());
    }

    std::shared_ptr<lx::User> player;
    std::shared_ptr<lx::Game> game;
    std::unique_ptr<lx::GameScreen> screen;
};

TEST_F(GameScreenLayout, TheScreenBuildsFromShippedDataAndItsLabelsStandOnTheirPlates)
{
    open(true);
    ASSERT_EQ(harness->app().screens().top_screen(), screen.get());
    EXPECT_EQ(screen->tutorial(), nullptr);
    // The labels, sized by their text, inside the menu sign and the top left plate.
    const Box menu = placed(screen->menu_button());
    EXPECT_TRUE(menu.inside(image_box(root + "/menu_sign", root + "/menu_sign"))) << menu;
    const Box user_info = placed(screen->user_info_button());
    // The user info label must fit the plate at 10..118 x 6..36.
    EXPECT_TRUE(user_info.inside(Box{10, 6, 118, 36})) << user_info;
    EXPECT_TRUE(placed(screen->submit_button()).inside(screen_area));
    EXPECT_FALSE(placed(screen->submit_button()).overlaps(placed(screen->cancel_word_button())));
    // Unpaused so that steps advance the game and the clicks below select letters.
    if (lx::App* app = lx::App::instance())
        app->set_paused(false);
    // A full medal row overlaps its medals to end at its right edge.
    for (int level = 1; level <= 3; ++level)
        for (lx::Medal medal : {lx::make_unique_word_medal(level), lx::make_total_points_medal(level),
                                lx::make_new_row_medal(level)})
            screen->medals_control().add_medal(medal);
    // The last medal (square, as high as the row) ends at the row's right edge, give or take
    // the rounding of the overlap.
    const Box medals = control_box("root/medals_control");
    // The place the row gives for the next medal plus one square medal as wide as the row is high;
    // this must end within 8 pixels to the left of the row's right edge.
    const int last_right = screen->medals_control().next_medal_position().mX + (medals.bottom - medals.top);
    EXPECT_LE(last_right, medals.right);
    EXPECT_GE(last_right, medals.right - 8);
    // Three letters of the top line spelt into the word row.
    harness->step(30);
    // (A click while the window has not had the focus only resumes: then it is clicked again.)
    for (std::size_t i = 0; i < 3; ++i)
        for (int attempt = 0; attempt < 2 && game->board()->word()->cells().size() <= i; ++attempt) {
            const Zesty::Point at = game->board()->lines().front()->cells().at(i)->position();
            // 34;34 from the cell's top left corner.
            harness->click(at.mX + 34, at.mY + 34);
            harness->step(8);
        }
    EXPECT_EQ(game->board()->word()->cells().size(), 3u);
    harness->step(30);
    save("layout.png");

    // Paused after the layout shot, so paused.png shows the curtain over the same board.
    screen->toggle_pause();
    ASSERT_TRUE(screen->is_paused());
    harness->step(2);
    save("paused.png");
}

// The medal row holds the level's won medals and nothing else: before the first one the
// top strip there is the cabinet's wood, not an empty plate; a won medal stands on it.
TEST_F(GameScreenLayout, TheMedalRowIsBareWoodUntilAMedalIsWon)
{
    open(true);
    if (lx::App* app = lx::App::instance())
        app->set_paused(false);
    harness->step(3);
    const Box row = control_box("root/medals_control");
    const auto count_in_row = [&](const auto& test) {
        const platform::Frame frame = harness->frame();
        int found = 0;
        // Skips a 2-pixel margin inside the row, so the row's edges and anything beside it are
        // left out.
        for (int y = row.top + 2; y < row.bottom - 2; ++y)
            for (int x = row.left + 2; x < row.right - 2; ++x) {
                // Row-major pixels: index y * width + x, each an ARGB value split into red, green
                // and blue below.
                const std::uint32_t p = frame.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) +
                                                   static_cast<std::size_t>(x)];
                found += test((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF) ? 1 : 0;
            }
        return found;
    };
    // Wood is warm (red over green over blue); the plum plates are blue over red.
    const auto cool = [](unsigned r, unsigned, unsigned b) { return b > r; };
    // The pixel count of that inner area; e.g. a 300 by 60 row gives 296 * 56 = 16576 pixels, and
    // area / 50 is 331.
    const int area = (row.right - row.left - 4) * (row.bottom - row.top - 4);
    // Fewer than one pixel in fifty may be blue over red before any medal is added.
    EXPECT_LT(count_in_row(cool), area / 50) << "an empty plate under the medal row";
    screen->medals_control().add_medal(lx::make_unique_word_medal(1));
    harness->step(3);
    // A medal's pixels are either cool or bright warm (red over 200 and green over 150).
    const auto medal_colour = [](unsigned r, unsigned g, unsigned b) { return b > r || (r > 200 && g > 150); };
    // More than 200 such pixels after one medal is added and three steps have drawn it.
    EXPECT_GT(count_in_row(medal_colour), 200) << "the won medal stands in the row";
    save("medal_row.png");
}

TEST_F(GameScreenLayout, ANewPlayersFirstGameShowsTheTutorialsHints)
{
    // A player whose tutorial is not done gets a tutorial with the new game.
    open(false);
    ASSERT_NE(screen->tutorial(), nullptr);
    if (lx::App* app = lx::App::instance())
        app->set_paused(false);
    // Sixty steps before the shot, so that the hints stand in tutorial.png.
    harness->step(60);
    save("tutorial.png");
}

} // namespace
