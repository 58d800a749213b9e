// The game on the 3D device, through the harness and the packed game folder: the start
// follows the acceleration option, the options screen switches the display both ways
// with every picture kept, and a 3D frame matches the 2D frame except where filtering
// differs. Writes first_look/3d: the main menu and the game screen in 2D and 3D, and a
// sheet of the rasteriser drawn through the engine's Graphics on the 3D screen.
#include "engine/ZestyAppBase.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Matrix3.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/widget/WidgetManager.h"
#include "game/app/App.h"
#include "game/app/AppSeams.h"
#include "game/app/Options.h"
#include "game/play/SimpleGame.h"
#include "game/profiles/User.h"
#include "game/screens/GameScreen.h"
#include "game/screens/MainMenuScreen.h"
#include "game/screens/OptionsScreens.h"
#include "platform/system/crt_random.h"
#include "support/GameHarness.h"
#include "support/TestSupport.h"
#include "tinbox/gui/ImageCheckButton.h"
#include "tinbox/gui/ScreenSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace lx = quarn::lexorb;
using gametest::DisplayMode;
constexpr double pi = 3.14159265358979323846;

// The largest difference of one colour channel between the two frames' pixels.
int channel_difference(std::uint32_t a, std::uint32_t b)
{
    int largest = 0;
    for (int shift : {0, 8, 16})
        largest = std::max(largest, std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)));
    return largest;
}

// How far a 3D frame is from the 2D frame of the same picture.
struct FrameDifference {
    std::size_t pixels = 0;
    std::size_t beyond_precision = 0; // pixels with a channel off by more than the formats explain
    int largest = 0;
};

// Translucent pictures become textures of 4 bits a channel, colour and alpha: a blended
// pixel may come out up to 16 of 255 away from the surfaces' blend. Where a picture
// stands at a fraction of a pixel, is stretched or turned, the 3D path filters it
// linearly and the surfaces do not: its edges differ by any amount, but they are a
// small part of the frame.
constexpr int precision_tolerance = 16;
constexpr double filtered_share = 0.005;

FrameDifference compare(const platform::Frame& a, const platform::Frame& b)
{
    FrameDifference result;
    if (a.width != b.width || a.height != b.height || a.argb.size() != b.argb.size())
        return result;
    result.pixels = a.argb.size();
    for (std::size_t i = 0; i < a.argb.size(); ++i) {
        const int d = channel_difference(a.argb[i], b.argb[i]);
        result.largest = std::max(result.largest, d);
        result.beyond_precision += d > precision_tolerance ? 1 : 0;
    }
    return result;
}

void expect_same_picture(const platform::Frame& frame_2d, const platform::Frame& frame_3d)
{
    const FrameDifference d = compare(frame_2d, frame_3d);
    ASSERT_GT(d.pixels, 0u) << "the frames differ in size";
    EXPECT_LE(static_cast<double>(d.beyond_precision), filtered_share * static_cast<double>(d.pixels))
        << d.beyond_precision << " pixels off by more than " << precision_tolerance << " (largest " << d.largest
        << ")";
}

class Display3D : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (gametest::packed_game_folder().empty())
            GTEST_SKIP() << "this build assembles no packed game folder";
        first_look = testsupport::first_look_folder() + "/3d";
        sandbox = std::make_unique<gametest::GameSandbox>(gametest::packed_game_folder());
        sandbox->set_switch("show_load_progress", "false");
    }
    void TearDown() override
    {
        if (game_screen) {
            screens().pop_screen();
            screens().update();
        }
        game_screen.reset();
        // The game's pictures go before the application that made them.
        user.reset();
        harness.reset();
        sandbox.reset();
    }

    // The program's start with the acceleration option as given (stored before the start,
    // as a player's earlier choice; none for a first start) and a current player, so that
    // the main menu is on top.
    void start(DisplayMode mode, std::optional<bool> acceleration)
    {
        if (acceleration)
            testsupport::write_file(sandbox->file("config/config_user.cfg.xml"),
                                    std::string("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<root>\n  <options\n"
                                                "    acceleration=\"") +
                                        (*acceleration ? "true" : "false") + "\"/>\n</root>\n");
        lx::GameSeams seams = lx::installed_game_seams();
        const auto make_menu = seams.create_main_menu_screen;
        seams.create_main_menu_screen = [make_menu] {
            platform::crt_srand(20261215);
            std::srand(20261215);
            return make_menu();
        };
        harness = std::make_unique<gametest::GameHarness>(*sandbox, seams, mode);
        ASSERT_EQ(harness->start_code(), 0) << ::testing::PrintToString(harness->messages());
        lx::UserManager* manager = lx::app_user_manager();
        ASSERT_NE(manager, nullptr);
        user = manager->user_list()->create("Ann");
        ASSERT_NE(user, nullptr);
        user->tutorial_done = true;
        manager->set(user);
        harness->step(4);
        ASSERT_NE(dynamic_cast<lx::MainMenuScreen*>(screens().top_screen()), nullptr);
    }
    quarn::tinbox::ScreenSystem& screens() { return harness->app().screens(); }

    // The player's way: the options screen over the menu, the acceleration box, OK.
    void switch_on_options_screen()
    {
        std::unique_ptr<lx::Screen> options = lx::create_options_screen();
        auto& screen = static_cast<lx::OptionsScreen&>(*options);
        screens().push_modal_screen(options.get());
        harness->step(2);
        quarn::tinbox::ImageCheckButton& box = screen.acceleration_box();
        box.set_checked(!box.is_checked());
        harness->step();
        ASSERT_TRUE(screen.ok_button().is_enabled());
        screen.on_ok();
        for (int i = 0; i < 30 && screens().top_screen() == options.get(); ++i)
            harness->step();
        ASSERT_NE(screens().top_screen(), options.get()) << "OK closes the options screen";
        harness->step(3);
    }

    // The same state drawn again, on whichever display is current now: no step runs, so
    // nothing moves between two repaints.
    platform::Frame repaint()
    {
        Zesty::WidgetManager& widgets = *harness->app().mWidgetManager;
        widgets.MarkAllDirty();
        widgets.PaintScreen();
        EXPECT_TRUE(harness->app().Present(false));
        return harness->frame();
    }

    void save(const std::string& name)
    {
        std::filesystem::create_directories(first_look);
        std::string error;
        EXPECT_TRUE(harness->save_frame_png(first_look + "/" + name, &error)) << error;
    }

    // The 2D frame on the left, the 3D frame on the right, and where they differ.
    void save_side_by_side(const std::string& name, const platform::Frame& left, const platform::Frame& right)
    {
        ASSERT_EQ(left.width, right.width);
        ASSERT_EQ(left.height, right.height);
        const std::size_t w = static_cast<std::size_t>(left.width);
        std::vector<std::uint32_t> pixels;
        for (std::size_t y = 0; y < static_cast<std::size_t>(left.height); ++y) {
            pixels.insert(pixels.end(), left.argb.begin() + y * w, left.argb.begin() + (y + 1) * w);
            pixels.insert(pixels.end(), right.argb.begin() + y * w, right.argb.begin() + (y + 1) * w);
        }
        std::string error;
        EXPECT_TRUE(gametest::save_pixels_png(first_look + "/" + name + "_2d_3d.png", pixels.data(), left.width * 2,
                                              left.height, &error))
            << error;
        // Where they differ, four times brighter than the largest channel difference.
        std::vector<std::uint32_t> difference(left.argb.size());
        for (std::size_t i = 0; i < difference.size(); ++i) {
            const std::uint32_t d = static_cast<std::uint32_t>(std::min(255, 4 * channel_difference(left.argb[i], right.argb[i])));
            difference[i] = 0xFF000000u | d << 16 | d << 8 | d;
        }
        EXPECT_TRUE(gametest::save_pixels_png(first_look + "/" + name + "_difference.png", difference.data(),
                                              left.width, left.height, &error))
            << error;
    }

    std::string first_look;
    std::unique_ptr<gametest::GameSandbox> sandbox;
    std::unique_ptr<lx::GameScreen> game_screen;
    std::unique_ptr<gametest::GameHarness> harness;
    std::shared_ptr<lx::User> user;
};

struct StartCase {
    const char* name;
    DisplayMode mode;
    bool stored; // the option stored by an earlier run; a first start has none
    bool acceleration;
    bool in_3d;
};

void PrintTo(const StartCase& c, std::ostream* out)
{
    *out << c.name;
}

class Display3DStart : public Display3D, public ::testing::WithParamInterface<StartCase> {};

TEST_P(Display3DStart, TheDisplayFollowsTheOptionWhereTheHarnessAllowsIt)
{
    const StartCase& c = GetParam();
    start(c.mode, c.stored ? std::optional<bool>(c.acceleration) : std::nullopt);
    EXPECT_EQ(harness->is_3d(), c.in_3d);
    EXPECT_EQ(lx::acceleration_option(), c.acceleration);
    harness->step(2);
    EXPECT_EQ(harness->is_3d(), c.in_3d) << "drawing keeps the mode";
    const platform::Frame frame = harness->frame();
    EXPECT_EQ(frame.width, 800);
    EXPECT_EQ(frame.height, 600);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Display3DStart,
    ::testing::Values(StartCase{"acceleration_on", DisplayMode::Direct3D, true, true, true},
                      StartCase{"acceleration_off", DisplayMode::Direct3D, true, false, false},
                      // The software device's 3D frame costs more than the 2D frame: not
                      // recommended, so a first start draws in 2D.
                      StartCase{"first_start", DisplayMode::Direct3D, false, false, false},
                      StartCase{"pinned_to_surfaces", DisplayMode::Surfaces, true, true, false}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

TEST_F(Display3D, SwitchingOnTheOptionsScreenKeepsEveryPicture)
{
    start(DisplayMode::Direct3D, false);
    ASSERT_FALSE(harness->is_3d());
    const platform::Frame frame_2d = harness->frame();

    ASSERT_NO_FATAL_FAILURE(switch_on_options_screen());
    EXPECT_TRUE(lx::acceleration_option());
    ASSERT_TRUE(harness->is_3d());
    const platform::Frame frame_3d = harness->frame();
    save_side_by_side("main_menu", frame_2d, frame_3d);
    expect_same_picture(frame_2d, frame_3d);

    // Back on the surfaces, the menu is the very picture it was.
    ASSERT_NO_FATAL_FAILURE(switch_on_options_screen());
    EXPECT_FALSE(lx::acceleration_option());
    ASSERT_FALSE(harness->is_3d());
    const platform::Frame again = harness->frame();
    const FrameDifference d = compare(frame_2d, again);
    EXPECT_EQ(d.largest, 0) << d.beyond_precision << " pixels changed by more than " << precision_tolerance;
}

TEST_F(Display3D, TheGameScreenDrawsTheSameInBothModes)
{
    start(DisplayMode::Surfaces, true);
    platform::crt_srand(20261215);
    std::srand(20261215);
    const std::shared_ptr<lx::SimpleGame> game = lx::SimpleGame::create();
    user->game = game;
    game_screen = std::make_unique<lx::GameScreen>(game.get(), "root/game");
    screens().push_screen(game_screen.get());
    harness->step(2);
    ASSERT_EQ(screens().top_screen(), game_screen.get());
    const platform::Frame frame_2d = repaint();

    harness->app().SetDisplay3D(true, true);
    ASSERT_TRUE(harness->is_3d());
    const platform::Frame frame_3d = repaint();
    save_side_by_side("game_screen", frame_2d, frame_3d);
    expect_same_picture(frame_2d, frame_3d);

    harness->app().SetDisplay3D(false, true);
    ASSERT_FALSE(harness->is_3d());
    EXPECT_EQ(compare(frame_2d, repaint()).largest, 0) << "every picture is kept through both switches";
}

// A picture with hard edges and a soft alpha ramp, for the sheet.
std::unique_ptr<Zesty::MemoryImage> sheet_picture(Zesty::ImageHost* host)
{
    auto image = std::make_unique<Zesty::MemoryImage>(host);
    constexpr int size = 32;
    image->Create(size, size);
    std::uint32_t* p = image->GetPixels();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool check = ((x / 8) + (y / 8)) % 2 == 0;
            const std::uint32_t alpha = x < 4 ? 0x40u : 0xFFu;
            p[y * size + x] = alpha << 24 | (check ? 0xF0C020u : 0x2040E0u);
        }
    image->OnPixelsChanged();
    return image;
}

TEST_F(Display3D, RasteriserSheet)
{
    // Switched on directly: the sheet needs the 3D screen, not the start's test.
    start(DisplayMode::Surfaces, true);
    Zesty::ZestyAppBase& app = harness->app();
    app.SetDisplay3D(true, true);
    ASSERT_TRUE(harness->is_3d());
    Zesty::Image* screen = app.mWidgetManager->mScreenImage;
    ASSERT_NE(screen, nullptr);
    const std::unique_ptr<Zesty::MemoryImage> picture = sheet_picture(&app);

    Zesty::Graphics g(screen);
    g.SetColor(Zesty::Color(40, 44, 52));
    g.FillRect(0, 0, 800, 600);
    // Row 1: 1:1, rotated by 15 and 45 degrees, scaled 2x and 4x with point and linear
    // filtering.
    g.DrawImage(picture.get(), 20, 20);
    g.DrawImageRotated(picture.get(), 100, 20, 15.0 * pi / 180.0, 16, 16);
    g.DrawImageRotated(picture.get(), 160, 20, 45.0 * pi / 180.0, 16, 16);
    for (bool linear : {false, true}) {
        g.SetLinearFilter(linear);
        const int x = linear ? 480 : 240;
        g.DrawImageStretched(picture.get(), x, 20, 64, 64);
        Zesty::Matrix3 scale;
        scale.Scale(3.0f, 3.0f);
        g.DrawImageMatrix(picture.get(), scale, Zesty::Rect(0, 0, 32, 32), static_cast<float>(x + 150), 84.0f);
    }
    g.SetLinearFilter(false);
    // Row 2: additive and multiply over a grey ramp, tinted.
    for (int i = 0; i < 8; ++i) {
        g.SetColor(Zesty::Color(32 * i, 32 * i, 32 * i));
        g.FillRect(20 + 40 * i, 200, 40, 120);
    }
    g.SetDrawMode(Zesty::DRAWMODE_ADDITIVE);
    g.DrawImage(picture.get(), 40, 210);
    g.DrawImageStretched(picture.get(), 100, 210, 96, 96);
    g.SetDrawMode(Zesty::DRAWMODE_MULTIPLY);
    g.DrawImage(picture.get(), 40, 270);
    g.DrawImageStretched(picture.get(), 220, 210, 96, 96);
    g.SetDrawMode(Zesty::DRAWMODE_NORMAL);
    g.SetTintImages(true);
    g.SetColor(Zesty::Color(255, 128, 128, 160));
    g.DrawImageStretched(picture.get(), 360, 210, 96, 96);
    g.SetTintImages(false);
    // Row 3: lines in a fan and a blended rectangle outline.
    for (int i = 0; i <= 12; ++i) {
        g.SetColor(Zesty::Color(255, 20 * i, 255 - 20 * i));
        g.DrawLine(100, 500, 100 + static_cast<int>(std::lround(150 * std::cos(i * pi / 24))),
                   500 - static_cast<int>(std::lround(150 * std::sin(i * pi / 24))));
    }
    g.SetColor(Zesty::Color(255, 255, 255, 128));
    g.DrawRect(280, 360, 120, 80);
    // Polygons (convex, drawn as fans): a hexagon and a translucent triangle over it,
    // clipped to a box.
    const Zesty::Point hexagon[] = {{520, 360}, {600, 360}, {640, 430}, {600, 500}, {520, 500}, {480, 430}};
    const Zesty::Rect clip(440, 340, 320, 200);
    screen->FillPolygon3D(hexagon, 6, &clip, Zesty::Color(250, 210, 40), Zesty::DRAWMODE_NORMAL, 0, 0, false);
    const Zesty::Point triangle[] = {{470, 520}, {700, 360}, {760, 560}};
    screen->FillPolygon3D(triangle, 3, &clip, Zesty::Color(60, 200, 255, 120), Zesty::DRAWMODE_NORMAL, 0, 0, false);

    ASSERT_TRUE(app.Present(false));
    ASSERT_TRUE(harness->is_3d()) << "no 3D call failed";
    save("rasteriser_sheet.png");
    const platform::Frame frame = harness->frame();
    ASSERT_EQ(frame.width, 800);
    // On a 16-bit screen a colour comes back within 8 of what was drawn.
    const auto near = [&](int x, int y, std::uint32_t colour) {
        return channel_difference(frame.argb[static_cast<std::size_t>(y * frame.width + x)], colour) <= 8;
    };
    const std::uint32_t yellow = 0xF0C020u, blue = 0x2040E0u;
    // The 1:1 picture lands on its pixels: a yellow check at its corner, a blue one beside.
    EXPECT_TRUE(near(25, 25, yellow));
    EXPECT_TRUE(near(32, 25, blue));
    // Scaled three times across a boundary of the checks: point sampling keeps one
    // colour, linear filtering mixes the two.
    EXPECT_TRUE(near(362, 60, blue) || near(362, 60, yellow));
    EXPECT_FALSE(near(602, 60, blue) || near(602, 60, yellow));
    // Added over black the picture shows as it is; multiplied with black it is black.
    EXPECT_TRUE(near(45, 215, yellow));
    EXPECT_TRUE(near(45, 275, 0x000000u));
    // The hexagon's middle is filled; outside the clip nothing was drawn.
    EXPECT_TRUE(near(540, 400, 0xFAD228u));
    EXPECT_TRUE(near(770, 430, 0x282C34u));
}

} // namespace
