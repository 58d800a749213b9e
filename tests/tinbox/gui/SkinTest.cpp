/*
 * Tests the skin: a layout XML flattened into keys made of element paths and attribute names, a
 * strings file for texts, typed readers that fall back to defaults, a picture cache, and resource
 * lookups through a manager. Most tests share the skin.xml and strings.xml fixtures without a
 * manager, so every resource lookup finds nothing. SkinPictureTest counts image loads through
 * CountingApp. SkinResourcesTest writes a manifest into a temporary folder, points the
 * process-wide resources setting at it, and restores the default in TearDown. The create_skin
 * tests replace the process-wide Skin::instance(), and the last one rebuilds it with a null
 * manager so that it never keeps the fixture's manager.
 */
#include "tinbox/gui/Skin.h"

#include "../TinboxLogCapture.h"
#include "core/TextArguments.h"
#include "engine/ZestyAppBase.h"
#include "engine/graphics/Image.h"
#include "engine/resources/ResourceManager.h"
#include "platform/system/files.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using quarn::tinbox::Skin;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

std::string fixture(const char* name)
{
    return testsupport::data_dir() + "/tinbox/" + name;
}

// Compares colours by their packed integer value, so all four channels must match.
bool same(const Zesty::Color& a, const Zesty::Color& b)
{
    return a.ToInt() == b.ToInt();
}

class SkinTest : public ::testing::Test {
protected:
    // Built fresh for each test, with no resource manager and the language "en".
    Skin skin{nullptr, fixture("skin.xml"), "en", fixture("strings.xml")};
};

TEST_F(SkinTest, FlattensAttributesUnderElementPathsAndTheRootsOwnUnderASlash)
{
    // The root element's own attributes are stored under a leading slash, for example
    // "/root/@version". Child elements are stored as "root/..." with no slash in front.
    EXPECT_TRUE(skin.has_key("/root/@version"));
    EXPECT_FALSE(skin.has_key("root/@version"));
    EXPECT_EQ(skin.attribute("/root", "version"), "7");
    EXPECT_EQ(skin.attribute("root/main_menu/play", "flag"), "true");
    // A key met again takes the later value.
    EXPECT_EQ(skin.attribute("root/app", "title"), "Lexorb 2");
    EXPECT_EQ(skin.attribute("root/main_menu", "title"), "second wins");
    EXPECT_EQ(skin.attribute("root/main_menu", "path"), "menu/back.png");
    EXPECT_EQ(skin.language(), "en");
}

TEST_F(SkinTest, AttributeLookupsFallBackToTheirDefaults)
{
    EXPECT_TRUE(skin.has_attribute("root/app", "title"));
    EXPECT_FALSE(skin.has_attribute("root/app", "missing"));
    EXPECT_EQ(skin.attribute("root/app", "missing"), "");
    std::string out = "untouched";
    EXPECT_FALSE(skin.optional_attribute("root/app", "missing", out));
    EXPECT_EQ(out, "untouched");
    EXPECT_TRUE(skin.optional_attribute("root/app", "title", out));
    EXPECT_EQ(out, "Lexorb 2");

    EXPECT_EQ(skin.int_attribute("root/main_menu/quit", "other"), 1);
    // Text that is not a number reads as 0, the same as a missing attribute.
    EXPECT_EQ(skin.int_attribute("root/app", "title"), 0);
    EXPECT_EQ(skin.int_attribute("root/app", "missing"), 0);
    // "big" is expected to read as the largest int, and "huge" below as the largest float.
    EXPECT_EQ(skin.int_attribute("root/main_menu/play", "big"), 2147483647);
    EXPECT_FLOAT_EQ(skin.float_attribute("root/main_menu/play", "ratio"), 0.75f);
    EXPECT_FLOAT_EQ(skin.float_attribute("root/main_menu/play", "missing"), 0.0f);
    EXPECT_FLOAT_EQ(skin.float_attribute("root/main_menu/play", "huge"), 3.402823466e38f);
}

TEST_F(SkinTest, OnlyTheExactTextTrueIsTrue)
{
    // Only the exact text "true" is true; any other value, or no value at all, is false.
    EXPECT_TRUE(skin.bool_attribute("root/main_menu/play", "flag"));
    EXPECT_FALSE(skin.bool_attribute("root/main_menu/quit", "flag"));
    EXPECT_FALSE(skin.bool_attribute("root/main_menu/quit", "other"));
    EXPECT_FALSE(skin.bool_attribute("root/main_menu/quit", "missing"));
}

TEST_F(SkinTest, PointsNeedExactlyTwoNumbers)
{
    EXPECT_EQ(skin.position("root/main_menu"), Zesty::Point(10, 20));
    EXPECT_EQ(skin.dimensions("root/main_menu"), Zesty::Point(300, 200));
    EXPECT_EQ(skin.offset("root/main_menu"), Zesty::Point(5, 6));
    EXPECT_EQ(skin.position("root/main_menu/play"), Zesty::Point(0, 0));
    EXPECT_EQ(skin.position("root/main_menu/quit"), Zesty::Point(0, 0));
    EXPECT_EQ(skin.position("root/main_menu/help"), Zesty::Point(10, 0));
    EXPECT_EQ(skin.dimensions("root/main_menu/help"), Zesty::Point(-4, 8));
    // An element that does not exist gives the point (0, 0).
    EXPECT_EQ(skin.position("root/nothing"), Zesty::Point(0, 0));
}

TEST_F(SkinTest, ColoursTakeThreeToFiveNumbers)
{
    EXPECT_TRUE(same(skin.color("root/main_menu"), Zesty::Color(255, 0, 0, 255)));
    EXPECT_TRUE(same(skin.color("root/main_menu/play"), Zesty::Color(255, 0, 0, 128)));
    EXPECT_TRUE(same(skin.color("root/main_menu/quit"), Zesty::Color(0, 0, 0, 255)));
    // An element that does not exist gives opaque black.
    EXPECT_TRUE(same(skin.color("root/nothing"), Zesty::Color(0, 0, 0, 255)));
}

TEST_F(SkinTest, PicturePathsTakeTheDataPrefix)
{
    // The "data/" prefix is added even when there is no path attribute, so the result is "data/"
    // alone.
    EXPECT_EQ(skin.path("root/main_menu"), "data/menu/back.png");
    EXPECT_EQ(skin.path("root/app"), "data/");
}

TEST_F(SkinTest, TextsComeFromTheStringsFileOrAreTheKey)
{
    EXPECT_TRUE(skin.has_text("root/menu/title"));
    EXPECT_EQ(skin.text("root/menu/title"), "Play");
    // Keys that name an attribute, with "@", are looked up in the strings file like any other key.
    EXPECT_EQ(skin.text("root/menu/score/@label"), "Score");
    EXPECT_FALSE(skin.has_text("root/nothing"));
    EXPECT_EQ(skin.text("root/nothing"), "root/nothing");

    quarn::TextArguments arguments;
    arguments.add("%points%", "12");
    arguments.add("%name%", "Ann");
    EXPECT_EQ(skin.text_with_args("root/menu/score", arguments), "You have 12 points, Ann");
    // A key that is not found comes back unchanged, and its placeholders are not replaced.
    EXPECT_EQ(skin.text_with_args("root/%points%/absent", arguments), "root/%points%/absent");
}

TEST_F(SkinTest, WithoutResourcesLookupsFindNothingAndStrictOnesThrow)
{
    // Without a manager, the find_ lookups return null, while image() and font() throw an error
    // that names the key.
    EXPECT_EQ(skin.find_image("root/main_menu/play"), nullptr);
    EXPECT_EQ(skin.find_font("root/main_menu/play/font"), nullptr);
    try {
        skin.image("root/main_menu/play");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Image resource not found: root/main_menu/play");
    }
    try {
        skin.font("root/x/font");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Font resource not found: root/x/font");
    }
    // No "id" attribute: no font and no error.
    EXPECT_EQ(skin.font_at("root/app"), nullptr);
}

TEST_F(SkinTest, AMissingPictureIsCachedAsNull)
{
    // The second lookup of a missing file also gives null; SkinPictureTest shows this comes from
    // the cache.
    EXPECT_EQ(skin.cached_image("data/none.png"), nullptr);
    EXPECT_EQ(skin.cached_image("data/none.png"), nullptr);
    EXPECT_EQ(skin.image_at("root/app"), nullptr);
}

// Counts the pictures the skin asks the application for.
class CountingApp : public Zesty::ZestyAppBase {
public:
    // Counts every request before passing it on to the base class.
    Zesty::AppImage* GetImage(const std::string& path, bool commitPixels) override
    {
        ++loads;
        return ZestyAppBase::GetImage(path, commitPixels);
    }
    int loads = 0;
};

// A 2 x 1 uncompressed 32-bit TGA, top row first.
std::string tiny_tga()
{
    std::string bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 32, 0x28};
    bytes += std::string("\x10\x20\x30\xff\x40\x50\x60\xff", 8);
    return bytes;
}

TEST(SkinPictureTest, EachPictureFileIsLoadedOnceAndShared)
{
    TempDir dir;
    write_file(dir.file("pic.tga"), tiny_tga());
    CountingApp app;
    Skin skin(nullptr, "", "", "");
    // The same path gives back the same ImageRef, and the app counts a single load.
    const Skin::ImageRef first = skin.cached_image(dir.file("pic.tga"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetWidth(), 2);
    EXPECT_EQ(skin.cached_image(dir.file("pic.tga")), first);
    EXPECT_EQ(app.loads, 1);
    // A missing file costs one load on the first lookup only: the count goes from 1 to 2 across
    // two lookups, so the null result is cached too.
    EXPECT_EQ(skin.cached_image(dir.file("missing.tga")), nullptr);
    EXPECT_EQ(skin.cached_image(dir.file("missing.tga")), nullptr);
    EXPECT_EQ(app.loads, 2);
}

TEST(SkinPictureTest, APathThatClimbsOutOfTheDataFolderFindsNothing)
{
    TempDir dir;
    // Both paths climb above the data folder, one with forward slashes and one with backslashes.
    write_file(dir.file("skin.xml"), "<root><pic path=\"../../x.png\"/><up path=\"a\\..\\..\\..\\images\\foo.png\"/></root>");
    CountingApp app;
    Skin skin(nullptr, dir.file("skin.xml"), "", "");
    ASSERT_EQ(skin.path("root/pic"), "data/../../x.png");
    EXPECT_EQ(skin.image_at("root/pic"), nullptr);
    EXPECT_EQ(skin.image_at("root/up"), nullptr);
    // Two loads are counted for the two lookups, yet both return null.
    EXPECT_EQ(app.loads, 2);
}

TEST(SkinFilesTest, MissingFilesLeaveEmptyMaps)
{
    Skin skin(nullptr, fixture("absent.xml"), "", "");
    EXPECT_TRUE(skin.layout().empty());
    EXPECT_TRUE(skin.texts().empty());
    EXPECT_EQ(skin.text("root/menu/title"), "root/menu/title");
}

TEST(SkinFilesTest, MalformedFileKeepsWhatWasReadAndIsLogged)
{
    TempDir dir;
    write_file(dir.file("skin.xml"), "<root>\n<a x=\"1\"/>\n<b y=\"2\"></a>\n<c z=\"3\"/></root>\n");
    Skin skin(nullptr, dir.file("skin.xml"), "", "");
    EXPECT_EQ(skin.attribute("root/a", "x"), "1");
    EXPECT_EQ(skin.attribute("root/b", "y"), "2");
    EXPECT_FALSE(skin.has_attribute("root/c", "z"));
    EXPECT_NE(tinboxlog::logged().find("skin.xml at line 3"), std::string::npos) << tinboxlog::logged();
}

TEST(SkinSettingsTest, CreateSkinBuildsFromTheSettingsAndReplacesTheOldOne)
{
    // The defaults when nothing has been set.
    EXPECT_EQ(quarn::tinbox::resources_file(), "properties/resources.xml");
    EXPECT_EQ(quarn::tinbox::data_prefix(), "data/");
    const std::string skin_file = fixture("skin.xml");
    const std::string strings = fixture("strings.xml");
    quarn::tinbox::set_skin_file(skin_file.c_str());
    quarn::tinbox::set_strings_file(strings.c_str());
    quarn::tinbox::set_skin_language("ru");
    quarn::tinbox::set_skin_base_size(800, 600);
    // Builds a new skin from the settings made above and installs it as Skin::instance().
    quarn::tinbox::create_skin(nullptr);
    Skin* first = Skin::instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text("root/menu/title"), "Play");
    EXPECT_EQ(first->language(), "ru");
    EXPECT_EQ(quarn::tinbox::skin_language(), "ru");
    EXPECT_EQ(Skin::base_size(), Zesty::Point(800, 600));

    // With the strings file cleared, the new skin falls back to returning keys as texts but still
    // reads the layout.
    quarn::tinbox::set_strings_file("");
    quarn::tinbox::create_skin(nullptr);
    EXPECT_NE(Skin::instance(), nullptr);
    EXPECT_EQ(Skin::instance()->text("root/menu/title"), "root/menu/title");
    EXPECT_EQ(Skin::instance()->attribute("root/app", "title"), "Lexorb 2");
}

// A manifest with a group of two pictures, read by the skin through the manager.
class SkinResourcesTest : public ::testing::Test {
protected:
    // Writes two identical pictures and a manifest. The group "menu" holds both images and a
    // system font. The group "broken" names lost.tga, a file that is never written.
    void SetUp() override
    {
        write_file(dir.file("a.tga"), tiny_tga());
        write_file(dir.file("b.tga"), tiny_tga());
        write_file(dir.file("resources.xml"),
                   "<ResourceManifest>\n"
                   "  <Resources id=\"menu\">\n"
                   "    <SetDefaults path=\"" + dir.path() + "\"/>\n"
                   "    <Image id=\"root/menu/play\" path=\"a.tga\"/>\n"
                   "    <Image id=\"root/menu/quit\" path=\"b.tga\"/>\n"
                   "    <Font id=\"root/menu/font\" path=\"!sys:DejaVu Sans\" size=\"12\"/>\n"
                   "  </Resources>\n"
                   "  <Resources id=\"broken\">\n"
                   "    <Image id=\"root/lost\" path=\"lost.tga\"/>\n"
                   "  </Resources>\n"
                   "</ResourceManifest>\n");
        quarn::tinbox::set_resources_file(dir.file("resources.xml"));
    }
    // Restores the default so that later tests do not read this test's temporary manifest.
    void TearDown() override { quarn::tinbox::set_resources_file("properties/resources.xml"); }

    TempDir dir;
    CountingApp app;
    // Declared after app, so it is built with a valid pointer to the app.
    Zesty::ResourceManager manager{&app};
};

TEST_F(SkinResourcesTest, LoadedImagesAreFoundByIdAndAGroupIsLoadedOnce)
{
    Skin skin(&manager, fixture("skin.xml"), "", "");
    // Nothing is found until the group has been loaded.
    EXPECT_EQ(skin.find_image("root/menu/play"), nullptr);
    skin.load_resources("menu");
    EXPECT_TRUE(manager.IsGroupLoaded("menu"));
    Zesty::Image* play = skin.find_image("root/menu/play");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(skin.image("root/menu/play"), play);
    EXPECT_EQ(play->GetWidth(), 2);
    EXPECT_EQ(skin.find_image("root/menu/none"), nullptr);
    EXPECT_THROW(skin.image("root/menu/none"), std::runtime_error);

    // Loaded already: the files are not looked at again.
    ASSERT_TRUE(platform::delete_file(dir.file("a.tga")));
    EXPECT_NO_THROW(skin.load_resources("menu"));
}

TEST_F(SkinResourcesTest, FontsAreFoundByIdOrThroughAnElementsIdAttribute)
{
    const std::string path = dir.file("skin.xml");
    // The title element's id attribute names a font in the manifest, while lost names an id that
    // no resource has.
    write_file(path, "<root><menu><title id=\"root/menu/font\"/><lost id=\"root/menu/nofont\"/></menu></root>");
    Skin skin(&manager, path, "", "");
    skin.load_resources("menu");
    Zesty::Font* font = skin.find_font("root/menu/font");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(skin.font("root/menu/font"), font);
    EXPECT_EQ(skin.font_at("root/menu/title"), font);
    EXPECT_EQ(skin.find_font("root/menu/nofont"), nullptr);
    try {
        // font_at reads the element's id attribute, so the error names that id rather than the
        // element's path.
        skin.font_at("root/menu/lost");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Font resource not found: root/menu/nofont");
    }
}

TEST_F(SkinResourcesTest, AFailedGroupIsLoggedAndThrownWithTheManagersText)
{
    Skin skin(&manager, "", "", "");
    try {
        // The failure is thrown with the manager's error text, which names lost.tga and also
        // appears in the log; the group stays unloaded.
        skin.load_resources("broken");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), manager.GetErrorText());
        EXPECT_NE(std::string(e.what()).find("lost.tga"), std::string::npos) << e.what();
        EXPECT_NE(tinboxlog::logged().find(e.what()), std::string::npos);
    }
    EXPECT_FALSE(manager.IsGroupLoaded("broken"));
}

TEST_F(SkinResourcesTest, WithoutItsManifestAGroupIsEmptyAndItsImagesAreMissing)
{
    // The missing manifest is reported in the manager's error text when the skin is built. After
    // that, loading a group does not throw, but none of its images are found.
    quarn::tinbox::set_resources_file(dir.file("absent.xml"));
    Skin skin(&manager, "", "", "");
    EXPECT_NE(manager.GetErrorText().find("absent.xml"), std::string::npos) << manager.GetErrorText();
    skin.load_resources("menu");
    EXPECT_EQ(skin.find_image("root/menu/play"), nullptr);
    EXPECT_THROW(skin.image("root/menu/play"), std::runtime_error);
}

TEST_F(SkinResourcesTest, CreateSkinAndLoadLoadsTheGroupIntoTheNewSkin)
{
    quarn::tinbox::set_skin_file("");
    quarn::tinbox::set_strings_file("");
    // Builds the skin from the settings, keeps the manager and loads the group "menu" into it.
    quarn::tinbox::create_skin_and_load(&manager, "menu");
    ASSERT_NE(Skin::instance(), nullptr);
    EXPECT_EQ(Skin::instance()->resource_manager(), &manager);
    EXPECT_NE(Skin::instance()->find_image("root/menu/quit"), nullptr);
    // The process-wide skin must not outlive the test's manager.
    quarn::tinbox::create_skin(nullptr);
}

} // namespace
