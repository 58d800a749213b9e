/*
 * Tests a loading screen that loads one resource group through the skin fixture's resource
 * manager, a budgeted amount per ScreenSystem step. It reports progress to a draw callback and
 * calls a finished callback once the group is done. Most tests copy the fixture's pictures into a
 * temporary folder that the groups point at. Each test then pushes the screen, steps the system
 * with update and checks the manager's counts and the screen's flags. Every test pops the screen
 * and steps once more before its locals go out of scope.
 */
#include "tinbox/gui/LoadingScreen.h"

#include "../TinboxLogCapture.h"
#include "ControlsFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace quarn::tinbox;
using namespace controls_test;

// Three pictures in "three", a missing second one in "broken".
std::string groups(const std::string& dir)
{
    // Builds two groups whose SetDefaults path is dir, so each image path resolves inside that
    // folder; the "broken" group's middle image names lost.tga, which no test ever writes.
    return "  <Resources id=\"three\">\n    <SetDefaults path=\"" + dir +
           "\"/>\n"
           "    <Image id=\"load/a\" path=\"btn_n.tga\"/>\n"
           "    <Image id=\"load/b\" path=\"btn_a.tga\"/>\n"
           "    <Image id=\"load/c\" path=\"btn_s.tga\"/>\n"
           "  </Resources>\n"
           "  <Resources id=\"broken\">\n    <SetDefaults path=\"" +
           dir +
           "\"/>\n"
           "    <Image id=\"broken/a\" path=\"btn_n.tga\"/>\n"
           "    <Image id=\"broken/b\" path=\"lost.tga\"/>\n"
           "    <Image id=\"broken/c\" path=\"btn_s.tga\"/>\n"
           "  </Resources>\n";
}

class LoadingScreenTest : public ::testing::Test {
protected:
    // temp is declared before fixture, so it is constructed first and its path already exists when
    // groups() runs in fixture's initializer.
    LoadingScreenTest() : fixture(groups(temp.path())) { fixture.load(); }

    // The fixture's pictures are written into its own folder; the groups name it.
    testsupport::TempDir temp;
    SkinFixture fixture;
    Zesty::WidgetManager widgets{nullptr};
    // Declared after widgets and fixture, so both pointers refer to members that are already
    // constructed.
    ScreenSystem system{&widgets, &fixture.manager};
};

TEST_F(LoadingScreenTest, ABudgetOfZeroLoadsOneResourcePerStepAndFinishesAfterTheLast)
{
    // The fixture folder holds the pictures the groups name.
    for (const char* name : {"btn_n.tga", "btn_a.tga", "btn_s.tga"})
        testsupport::write_file(temp.file(name), testsupport::read_file(fixture.dir.file(name)));
    int finished = 0;
    std::vector<float> progress;
    LoadingScreen screen(
        system, "three", [&](Zesty::Graphics*, float p) { progress.push_back(p); }, [&] { ++finished; }, 0);
    EXPECT_EQ(screen.control().size(), Zesty::Point(800, 600));
    system.push_screen(&screen);
    system.update(); // push, activation, first step
    EXPECT_TRUE(screen.is_started());
    // After the first step the manager knows the whole group, so the total is 3 while only one
    // image has been loaded.
    EXPECT_EQ(fixture.manager.total_count(), 3);
    EXPECT_EQ(fixture.manager.loaded_count(), 1);
    // With one of three loaded, this draw reports 1/3 to the progress callback.
    screen.on_draw(nullptr);
    system.update();
    EXPECT_EQ(fixture.manager.loaded_count(), 2);
    system.update();
    EXPECT_EQ(fixture.manager.loaded_count(), 3);
    EXPECT_FALSE(screen.is_finished());
    // All three images are loaded, so this draw reports 1.0.
    screen.on_draw(nullptr);
    system.update(); // the completion test
    EXPECT_TRUE(screen.is_finished());
    EXPECT_TRUE(fixture.manager.IsGroupLoaded("three"));
    // The step that detected completion does not call the finished callback yet.
    EXPECT_EQ(finished, 0);
    system.update();
    system.update();
    EXPECT_EQ(finished, 2); // at every step while shown
    // Only the two on_draw calls produce progress values, one per draw.
    EXPECT_EQ(progress, (std::vector<float>{1.0f / 3.0f, 1.0f}));
    system.pop_screen();
    system.update();
}

TEST_F(LoadingScreenTest, ALargeBudgetLoadsTheWholeGroupInOneStep)
{
    for (const char* name : {"btn_n.tga", "btn_a.tga", "btn_s.tga"})
        testsupport::write_file(temp.file(name), testsupport::read_file(fixture.dir.file(name)));
    // Both callbacks may be null; a budget of 10000 lets the first update load all three images
    // and finish.
    LoadingScreen screen(system, "three", nullptr, nullptr, 10000);
    system.push_screen(&screen);
    system.update();
    EXPECT_EQ(fixture.manager.loaded_count(), 3);
    EXPECT_TRUE(screen.is_finished());
    // Pushed again: the loading does not start over.
    system.pop_screen();
    system.update();
    system.push_screen(&screen);
    system.update();
    // After the second push and step the count is still 3.
    EXPECT_EQ(fixture.manager.loaded_count(), 3);
    system.pop_screen();
    system.update();
}

TEST_F(LoadingScreenTest, AFailedResourceIsLoggedAndTheScreenStillGivesWay)
{
    testsupport::write_file(temp.file("btn_n.tga"), testsupport::read_file(fixture.dir.file("btn_n.tga")));
    testsupport::write_file(temp.file("btn_s.tga"), testsupport::read_file(fixture.dir.file("btn_s.tga")));
    int finished = 0;
    LoadingScreen screen(system, "broken", nullptr, [&] { ++finished; }, 10000);
    system.push_screen(&screen);
    // The missing lost.tga must not make update throw; the screen still finishes and the group
    // counts as loaded.
    EXPECT_NO_THROW(system.update());
    EXPECT_TRUE(screen.is_finished());
    EXPECT_TRUE(fixture.manager.IsGroupLoaded("broken"));
    // The captured log must name the missing file; on failure the whole log is printed.
    EXPECT_NE(tinboxlog::logged().find("lost.tga"), std::string::npos) << tinboxlog::logged();
    system.update();
    // The finished callback runs on the step after completion, so one extra update gives 1.
    EXPECT_EQ(finished, 1);
    system.pop_screen();
    system.update();
}

TEST_F(LoadingScreenTest, AGroupWithoutResourcesFinishesAtTheFirstStep)
{
    float reported = -1.0f;
    // "nothing" is not a group in the fixture's resources.
    LoadingScreen screen(system, "nothing", [&](Zesty::Graphics*, float p) { reported = p; }, nullptr, 5);
    // Even before the screen is pushed, drawing reports 1.0 for a group with no resources.
    screen.on_draw(nullptr);
    EXPECT_EQ(reported, 1.0f);
    system.push_screen(&screen);
    system.update();
    EXPECT_TRUE(screen.is_finished());
    EXPECT_TRUE(fixture.manager.IsGroupLoaded("nothing"));
    system.pop_screen();
    system.update();
}

} // namespace
