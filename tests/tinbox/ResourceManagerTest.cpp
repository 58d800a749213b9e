/*
 * Tests the step loader in ResourceManager. start_loading picks a group from the manifest and
 * returns how many resources it holds, and each call to load_next loads one of them. loaded_count,
 * total_count and IsGroupLoaded follow that progress. The fixture writes two pictures and a
 * manifest of two groups into a temporary folder and parses it before each test. The tests cover a
 * full load, an unknown group, a failing resource that throws, and a fresh start after a failure.
 */
#include "tinbox/ResourceManager.h"

#include "TinboxLogCapture.h"
#include "engine/ZestyAppBase.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using quarn::tinbox::ResourceManager;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

// A 1 x 1 uncompressed 32-bit TGA.
std::string tiny_tga()
{
    std::string bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 0x28};
    bytes += std::string("\x10\x20\x30\xff", 4);
    return bytes;
}

// Pictures a.tga and c.tga (b.tga is missing) and a manifest naming them in groups.
class StepLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        write_file(dir.file("a.tga"), tiny_tga());
        write_file(dir.file("c.tga"), tiny_tga());
        // In group "three", SetDefaults supplies the folder and an id prefix, so the image "/two"
        // is later found as "root/menu/two". Group "broken" names the missing b.tga between two
        // pictures that exist.
        write_file(dir.file("resources.xml"),
                   "<ResourceManifest>\n"
                   "  <Resources id=\"three\">\n"
                   "    <SetDefaults path=\"" + dir.path() + "\" idprefix=\"root/menu\"/>\n"
                   "    <Image id=\"/one\" path=\"a.tga\"/>\n"
                   "    <Image id=\"/two\" path=\"c.tga\"/>\n"
                   "    <Image id=\"/three\" path=\"a.tga\" variant=\"copy\"/>\n"
                   "    <Image id=\"/given\" path=\"!program\"/>\n"
                   "  </Resources>\n"
                   "  <Resources id=\"broken\">\n"
                   "    <Image id=\"/ok\" path=\"a.tga\"/>\n"
                   "    <Image id=\"/missing\" path=\"b.tga\"/>\n"
                   "    <Image id=\"/after\" path=\"c.tga\"/>\n"
                   "  </Resources>\n"
                   "</ResourceManifest>\n");
        // Every test needs the parsed manifest, so a parse failure stops the test and prints the
        // manager's error text.
        ASSERT_TRUE(manager.ParseManifest(dir.file("resources.xml"))) << manager.GetErrorText();
    }

    TempDir dir;
    Zesty::ZestyAppBase app;
    // Members are built in declaration order, so app exists before the manager that is given its
    // address, and it is destroyed after it.
    ResourceManager manager{&app};
};

TEST_F(StepLoaderTest, LoadsAGroupOneResourceAtATimeThenMarksItLoaded)
{
    // The group counts as loaded only after the third load_next. A fourth call returns false and
    // leaves the count at 3.
    EXPECT_EQ(manager.start_loading("three"), 3);
    EXPECT_EQ(manager.total_count(), 3);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_FALSE(manager.IsGroupLoaded("three"));
        EXPECT_TRUE(manager.load_next());
        EXPECT_EQ(manager.loaded_count(), i);
    }
    EXPECT_FALSE(manager.load_next());
    EXPECT_EQ(manager.loaded_count(), 3);
    EXPECT_TRUE(manager.IsGroupLoaded("three"));
    EXPECT_NE(manager.GetImage("root/menu/two").GetImage(), nullptr);
}

TEST_F(StepLoaderTest, AnUnknownGroupIsEmptyAndCountsAsLoadedAtOnce)
{
    // A name absent from the manifest gives zero resources, so load_next has nothing to do and the
    // group reports as loaded at once.
    EXPECT_EQ(manager.start_loading("nothing"), 0);
    EXPECT_FALSE(manager.load_next());
    EXPECT_TRUE(manager.IsGroupLoaded("nothing"));
}

TEST_F(StepLoaderTest, AFailingResourceThrowsAndLeavesTheGroupUnloaded)
{
    EXPECT_EQ(manager.start_loading("broken"), 3);
    // The first picture loads. The second, b.tga, is missing and throws a runtime_error with a
    // fixed message, while the file name goes only into GetErrorText. The count stays at 1 and
    // "/after" is never reached.
    EXPECT_TRUE(manager.load_next());
    try {
        manager.load_next();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Can't load resources");
    }
    EXPECT_EQ(manager.loaded_count(), 1);
    EXPECT_FALSE(manager.IsGroupLoaded("broken"));
    EXPECT_NE(manager.GetErrorText().find("b.tga"), std::string::npos) << manager.GetErrorText();

    // A new start clears the failure and the counters.
    EXPECT_EQ(manager.start_loading("three"), 3);
    EXPECT_EQ(manager.loaded_count(), 0);
    EXPECT_FALSE(manager.HadError());
    // Loads until load_next reports nothing left.
    while (manager.load_next()) {
    }
    EXPECT_TRUE(manager.IsGroupLoaded("three"));
}

} // namespace
