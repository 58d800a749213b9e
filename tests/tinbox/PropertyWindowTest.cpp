/*
 * Tests PropertyWindow, which loads the property-window plug-in through a pair of load and unload
 * functions, gives it the current PropertyManager instance and passes show and hide on to it. It
 * also tests the platform loader that finds the built plug-in library in its own folder.
 * FakePlugin keeps its call log and its switches in static members. The fixture resets them and
 * makes its own manager the PropertyManager instance, then clears that instance on teardown. The
 * tests check the order of attach, show, hide, detach and unload, that loading waits for a
 * manager, and that show waits for readiness.
 */
#include "tinbox/PropertyWindow.h"

#include "PropertyWndPlugin.h"
#include "support/TestSupport.h"
#include "tinbox/TinboxPropertyManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using quarn::properties::PropertyManager;
using quarn::tinbox::PropertyWindow;
using quarn::tinbox::TinboxPropertyManager;

namespace {

// A stand-in plug-in that records the calls made to it.
struct FakePlugin {
    // The entry points are set from captureless lambdas, which can reach only static state. These
    // values therefore outlive each test and must be reset by the fixture.
    static inline std::vector<std::string> calls;
    static inline void* attached = nullptr;
    static inline bool ready = true;
    static inline int loads = 0;
    static inline bool complete = true;

    static bool load(platform::PropertyWindowPlugin& plugin)
    {
        ++loads;
        plugin.set_property_manager = [](void* manager) {
            attached = manager;
            calls.push_back(manager ? "attach" : "detach");
        };
        plugin.show_property_wnd = [] { calls.push_back("show"); };
        // The unary + turns the lambda into a plain function pointer, so both branches of the
        // conditional have the same type. With complete false, hide stays null.
        plugin.hide_property_wnd = complete ? +[] { calls.push_back("hide"); } : nullptr;
        // ready is read at call time, not at load time, so a test can flip it after the plug-in is
        // loaded.
        plugin.inited_property_wnd = [] { return ready; };
        return true;
    }
    static void unload(platform::PropertyWindowPlugin& plugin)
    {
        calls.push_back("unload");
        // Value-initializing the whole struct clears every entry point, which shows whether the
        // window still calls into the plug-in after unload.
        plugin = {};
    }
};

class PropertyWindowTest : public ::testing::Test {
protected:
    // Without the set_instance call, PropertyWindow would find no manager and would never call the
    // loader.
    PropertyWindowTest()
    {
        FakePlugin::calls.clear();
        FakePlugin::attached = nullptr;
        FakePlugin::ready = true;
        FakePlugin::loads = 0;
        FakePlugin::complete = true;
        PropertyManager::set_instance(&manager);
    }
    // Clearing the instance keeps later tests from seeing a pointer to this destroyed fixture's
    // manager.
    ~PropertyWindowTest() override { PropertyManager::set_instance(nullptr); }

    TinboxPropertyManager manager;
};

TEST_F(PropertyWindowTest, WithoutThePluginShowAndHideDoNothing)
{
    // A default-constructed window has no loader, so show and hide change nothing, and it never
    // reports itself loaded or shown.
    PropertyWindow window;
    window.show();
    EXPECT_FALSE(window.is_shown());
    EXPECT_FALSE(window.is_loaded());
    window.hide();
    window.show();
    EXPECT_FALSE(window.is_shown());
}

TEST_F(PropertyWindowTest, ShowsAndHidesThroughThePluginAndDetachesAtTheEnd)
{
    {
        // The window is scoped so that its destructor runs before the call log is checked.
        PropertyWindow window(FakePlugin::load, FakePlugin::unload);
        window.show();
        EXPECT_TRUE(window.is_shown());
        EXPECT_EQ(FakePlugin::attached, &manager);
        window.hide();
        EXPECT_FALSE(window.is_shown());
        window.show();
    }
    // At destruction the window detaches by passing null and then unloads. It does not call hide
    // first, although the last call was show.
    EXPECT_EQ(FakePlugin::calls,
              (std::vector<std::string>{"attach", "show", "hide", "show", "detach", "unload"}));
    // Several shows load the plug-in only once.
    EXPECT_EQ(FakePlugin::loads, 1);
}

TEST_F(PropertyWindowTest, NothingIsShownUntilThePluginIsReady)
{
    FakePlugin::ready = false;
    PropertyWindow window(FakePlugin::load, FakePlugin::unload);
    // The first show loads and attaches the plug-in, but it reports not shown while the plug-in
    // says it is not ready. The next show succeeds once ready turns true.
    window.show();
    EXPECT_FALSE(window.is_shown());
    FakePlugin::ready = true;
    window.show();
    EXPECT_TRUE(window.is_shown());
}

TEST_F(PropertyWindowTest, AMissingEntryPointLeavesTheWindowShown)
{
    FakePlugin::complete = false;
    PropertyWindow window(FakePlugin::load, FakePlugin::unload);
    window.show();
    // Without a hide entry point, hide cannot take effect, so the window still reports itself
    // shown.
    window.hide();
    EXPECT_TRUE(window.is_shown());
}

TEST_F(PropertyWindowTest, LoadingWaitsForAPropertyManager)
{
    PropertyManager::set_instance(nullptr);
    PropertyWindow window(FakePlugin::load, FakePlugin::unload);
    // With no PropertyManager instance, show does not even call the loader. The next show after an
    // instance appears loads the plug-in and shows the window.
    window.show();
    EXPECT_EQ(FakePlugin::loads, 0);
    PropertyManager::set_instance(&manager);
    window.show();
    EXPECT_EQ(FakePlugin::loads, 1);
    EXPECT_TRUE(window.is_shown());
}

TEST(PropertyWindowPluginTest, ThePlugInIsFoundBesideTheProgram)
{
    platform::PropertyWindowPlugin plugin;
    // The library is loaded from the folder that plugin_folder names. RecordingPlugin then opens
    // the same library file so it can read the plug-in's own call log.
    ASSERT_TRUE(platform::load_property_window_plugin(plugin, plugintest::plugin_folder()));
    plugintest::RecordingPlugin recorder; // the same library, to read the calls
    ASSERT_TRUE(recorder.loaded()) << recorder.error();
    ASSERT_NE(plugin.set_property_manager, nullptr);
    ASSERT_NE(plugin.show_property_wnd, nullptr);
    ASSERT_NE(plugin.hide_property_wnd, nullptr);
    ASSERT_NE(plugin.inited_property_wnd, nullptr);
    EXPECT_TRUE(plugin.inited_property_wnd());
    plugin.show_property_wnd();
    // The log holds the readiness query and the show, in call order; its constructor cleared
    // anything recorded before.
    EXPECT_EQ(recorder.calls(), "ready?,show");
    // Unloading closes the library and nulls the entry points, so they cannot point into unmapped
    // code.
    platform::unload_property_window_plugin(plugin);
    EXPECT_FALSE(plugin.library.is_open());
    EXPECT_EQ(plugin.show_property_wnd, nullptr);
}

TEST(PropertyWindowPluginTest, WithoutThePlugInNothingLoads)
{
    testsupport::TempDir empty;
    platform::PropertyWindowPlugin plugin;
    // An empty folder makes loading fail, with no library left open and no entry point set.
    EXPECT_FALSE(platform::load_property_window_plugin(plugin, empty.path()));
    EXPECT_FALSE(plugin.library.is_open());
    EXPECT_EQ(plugin.set_property_manager, nullptr);
    EXPECT_EQ(plugin.inited_property_wnd, nullptr);
}

} // namespace
