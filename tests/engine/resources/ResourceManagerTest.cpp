/*
 * Drives the resource manager against manifests in the test data folder: parsing them into
 * per-kind maps and group lists without loading anything, loading and freeing whole groups at once
 * or step by step, and reporting parse, load and lookup errors. FakeSounds takes the place of the
 * application's sound manager and records every load, release, volume and pan call as a text line,
 * so tests can check both the order of sound work and the ids handed out. CountingManager records
 * the id of each resource passed to ResourceLoaded, which gives the load order of a group. The
 * fixture moves the working folder to the manifest folder before each test and restores it
 * afterwards, so relative paths in manifests resolve against that folder.
 */
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ZestyAppBase.h"
#include "engine/graphics/ImageFont.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/SysFont.h"
#include "engine/resources/MutationSupport.h"
#include "engine/resources/ResourceManager.h"
#include "engine/sound/SoundManager.h"
#include "platform/system/folders.h"
#include "support/TestSupport.h"

using Zesty::ResourceManager;
using Zesty::ResourceManagerException;

namespace {

// Sounds are written down, not played.
class FakeSounds : public Zesty::SoundManager {
public:
    bool Initialized() override { return true; }
    int FindOrLoadSound(const std::string&) override { return -1; }
    // Every call is logged, failing ones included. Any file name containing "broken" fails without
    // marking the id as loaded; the LoadErrors case "broken.ogg" relies on this.
    bool LoadSound(unsigned int id, const std::string& fileName) override
    {
        log.push_back("load " + std::to_string(id) + " " + fileName);
        if (fileName.find("broken") != std::string::npos)
            return false;
        loaded[id] = true;
        return true;
    }
    // Forgetting the id lets GetFreeSoundId hand it out again and is what makes loaded.size() drop
    // to 0 once a group is deleted.
    void ReleaseSound(unsigned int id) override
    {
        log.push_back("release " + std::to_string(id));
        loaded.erase(id);
    }
    void SetVolume(double) override {}
    // std::to_string prints six decimals, so a volume of 0.5 on id 0 is logged as "volume 0
    // 0.500000", the form the load test expects.
    bool SetBaseVolume(unsigned int id, double volume) override
    {
        log.push_back("volume " + std::to_string(id) + " " + std::to_string(volume));
        return true;
    }
    bool SetBasePan(unsigned int id, int pan) override
    {
        log.push_back("pan " + std::to_string(id) + " " + std::to_string(pan));
        return true;
    }
    Zesty::SoundInstance* GetSoundInstance(unsigned int) override { return nullptr; }
    void ReleaseSounds() override {}
    void ReleaseChannels() override {}
    double GetMasterVolume() override { return 1.0; }
    void SetMasterVolume(double) override {}
    void Reserved() override {}
    void SetCooperativeWindow(Zesty::SoundWindow, bool) override {}
    void StopAllSounds() override {}
    // Returns the lowest id from 0 to 255 not in loaded. Because LoadSound marks each id it is
    // given, the first sound gets 0 and the next gets 1, matching the ids GetSoundThrow returns in
    // the load test. Setting full forces -1 at once, which the step-loading test uses to produce
    // "Out of free sound ids".
    int GetFreeSoundId() override
    {
        if (full)
            return -1;
        for (int id = 0; id < 256; ++id)
            if (!loaded.count(static_cast<unsigned>(id)))
                return id;
        return -1;
    }
    int GetNumSounds() override { return static_cast<int>(loaded.size()); }

    // One line per call, in call order; tests compare the whole vector.
    std::vector<std::string> log;
    // Only the presence of a key matters: it marks the id as taken, and its count is GetNumSounds.
    std::map<unsigned int, bool> loaded;
    // Test switch that makes GetFreeSoundId report no free id.
    bool full = false;
};

// Keeps the base constructors and records each loaded entry's mId in the order the manager reports
// it.
class CountingManager : public ResourceManager {
public:
    using ResourceManager::ResourceManager;
    void ResourceLoaded(BaseRes* res) override { loadedIds.push_back(res->mId); }
    std::vector<std::string> loadedIds;
};

class ResourceManagerTest : public ::testing::Test {
protected:
    // ASSERT_TRUE ends SetUp if the manifest folder cannot be entered. The test body would then
    // run without the relative paths that "resources.xml" and "images/..." depend on.
    void SetUp() override
    {
        cwd = platform::current_folder();
        ASSERT_TRUE(platform::set_current_folder(testsupport::data_dir() + "/resources/manifest"));
        // A raw pointer is kept so tests can read the log and toggle full after ownership passes
        // to the application.
        sounds = new FakeSounds;
        app.mSoundManager = sounds; // the application deletes it
        // The manager is built only after the sound manager is installed in app.
        manager = std::make_unique<CountingManager>(&app);
    }
    void TearDown() override
    {
        // The manager is destroyed here, while the manifest folder is still current, and the
        // original folder is restored after that.
        manager.reset();
        platform::set_current_folder(cwd);
    }
    // A manifest written to a temporary file; returns its path.
    std::string Manifest(const std::string& body)
    {
        // Every call rewrites the same m.xml in the fixture's temporary folder. The path is
        // therefore the same for all cases, which matters because error texts embed it.
        const std::string path = dir.file("m.xml");
        testsupport::write_file(path, body);
        return path;
    }
    ResourceManager::ImageRes* ImageEntry(const std::string& id)
    {
        // map::at throws for an unknown id, which fails the test. The cast assumes every entry of
        // mImageMap is an ImageRes.
        return static_cast<ResourceManager::ImageRes*>(manager->mImageMap.at(id).get());
    }
    static std::vector<std::uint32_t> Pixels(Zesty::MemoryImage* image)
    {
        // Copies width times height pixels, for example the 8 pixels read by the masked and grid
        // checks.
        const std::uint32_t* px = image->GetPixels();
        return std::vector<std::uint32_t>(px, px + image->mWidth * image->mHeight);
    }

    std::string cwd;
    // Owns the temporary folder that holds the manifests written by Manifest.
    testsupport::TempDir dir;
    // Declared before manager, so it is destroyed after it; the manager is built on a pointer to
    // it.
    Zesty::ZestyAppBase app;
    FakeSounds* sounds = nullptr;
    std::unique_ptr<CountingManager> manager;
};

} // namespace

// Parsing alone must record every attribute while leaving images unloaded and sound ids at -1.
TEST_F(ResourceManagerTest, ReadsTheManifestWithoutLoading)
{
    ASSERT_TRUE(manager->ParseManifest("resources.xml")) << manager->GetErrorText();
    EXPECT_FALSE(manager->HadError());

    // Ids keep the case written in the manifest: "IMAGE_tiles" and "IMAGE_ANIM" are both used as
    // defined.
    auto* tiles = ImageEntry("IMAGE_tiles");
    EXPECT_EQ(tiles->mPath, "images/tiles.png");
    EXPECT_EQ(tiles->mResGroup, "Init");
    EXPECT_TRUE(tiles->mPalletize);
    EXPECT_EQ(tiles->mImage.GetImage(), nullptr);

    auto* anim = ImageEntry("IMAGE_ANIM");
    EXPECT_EQ(anim->mCols, 3);
    EXPECT_EQ(anim->mAnimInfo.mAnimType, Zesty::AnimInfo::AnimType_Loop);
    EXPECT_EQ(anim->mAnimInfo.mFrameDelay, 50);
    // "1,2," reads as 1, 2, 0; the animation gives the 0 entry the frame delay.
    EXPECT_EQ(anim->mAnimInfo.mPerFrameDelay, (std::vector<int>{1, 2, 50}));
    EXPECT_EQ(anim->mVariant, "anim");
    // The raw attribute text is kept next to the values decoded from it.
    EXPECT_EQ(anim->mXMLAttributes.at("framedelay"), "50");

    EXPECT_EQ(ImageEntry("IMAGE_MASKED")->mAlphaImage, "images/tiles_alpha.png");
    EXPECT_FALSE(ImageEntry("IMAGE_MASKED")->mPalletize);
    EXPECT_TRUE(ImageEntry("IMAGE_GRID")->mMinimizeSubdivisions);
    // A "!program" path marks an entry whose image the program supplies; the path itself is still
    // stored as written.
    EXPECT_TRUE(ImageEntry("IMAGE_GENERATED")->mFromProgram);
    EXPECT_EQ(ImageEntry("IMAGE_GENERATED")->mPath, "!program");
    // Defaults carry over into the next group until set again: the id prefix is the
    // fonts' one, the path the new one.
    EXPECT_EQ(ImageEntry("FONT_LATE")->mPath, "images/tiles.png");
    EXPECT_EQ(ImageEntry("FONT_LATE")->mResGroup, "Init");
    EXPECT_TRUE(ImageEntry("FONT_LATE")->mNoBits);

    // Even a sound entry can carry an IMAGE_ prefix, because the prefix comes from the defaults in
    // effect, not from the entry kind.
    auto* click = static_cast<ResourceManager::SoundRes*>(manager->mSoundMap.at("IMAGE_CLICK").get());
    EXPECT_EQ(click->mPath, "images/click.ogg");
    EXPECT_DOUBLE_EQ(click->mVolume, 0.5);
    EXPECT_EQ(click->mPan, -100);
    EXPECT_EQ(click->mSoundId, -1);
    EXPECT_EQ(manager->mSoundMap.at("IMAGE_boom")->mPath, "images/sounds/boom.ogg");

    auto* system = static_cast<ResourceManager::FontRes*>(manager->mFontMap.at("FONT_SYSTEM").get());
    EXPECT_TRUE(system->mSysFont);
    EXPECT_EQ(system->mPath, "Tahoma");
    EXPECT_EQ(system->mSize, 12);
    EXPECT_TRUE(system->mBold);
    EXPECT_TRUE(system->mShadow);
    EXPECT_FALSE(system->mItalic);
    auto* main = static_cast<ResourceManager::FontRes*>(manager->mFontMap.at("FONT_MAIN").get());
    EXPECT_EQ(main->mPath, "../../fonts/font.txt");
    EXPECT_EQ(main->mTags, "outlined");

    EXPECT_EQ(manager->CountGroupResources("Init"), 7); // the program's entry is not counted
    EXPECT_EQ(manager->CountGroupResources("Fonts"), 3);
    // The empty group name counts across every group: 11 here, against 7 and 3 for the two named
    // groups.
    EXPECT_EQ(manager->CountGroupResources(""), 11);
    EXPECT_EQ(manager->CountGroupResources("Nothing"), 0);
    // The group list holds all 8 Init entries, including the program one, in manifest order, with
    // FONT_LATE last.
    ASSERT_EQ(manager->mResGroupMap.at("Init").size(), 8u);
    EXPECT_EQ(manager->mResGroupMap.at("Init").back()->mId, "FONT_LATE");
    // After parsing, the manager no longer holds a parser.
    EXPECT_EQ(manager->mXMLParser, nullptr);
}

// Loading a group calls ResourceLoaded once per entry in manifest order; IMAGE_GENERATED is absent
// from the list and stays without an image.
TEST_F(ResourceManagerTest, LoadsImagesAndSoundsOfAGroup)
{
    ASSERT_TRUE(manager->ParseManifest("resources.xml"));
    ASSERT_TRUE(manager->LoadResources("Init")) << manager->GetErrorText();
    EXPECT_TRUE(manager->IsGroupLoaded("Init"));
    EXPECT_FALSE(manager->IsGroupLoaded("Fonts"));
    EXPECT_EQ(manager->loadedIds, (std::vector<std::string>{"IMAGE_tiles", "IMAGE_ANIM", "IMAGE_MASKED", "IMAGE_GRID",
                                                            "IMAGE_CLICK", "IMAGE_boom", "FONT_LATE"}));

    Zesty::MemoryImage* tiles = manager->GetImageThrow("IMAGE_tiles").GetImage();
    ASSERT_NE(tiles, nullptr);
    // The width shows that the data file was read, not just that an image object exists.
    EXPECT_EQ(tiles->mWidth, 4);
    EXPECT_TRUE(tiles->mPalettised);

    Zesty::MemoryImage* anim = manager->GetImage("IMAGE_ANIM").GetImage();
    ASSERT_NE(anim, nullptr);
    EXPECT_NE(anim, tiles); // another variant
    ASSERT_NE(anim->mAnimInfo, nullptr);
    EXPECT_EQ(anim->mAnimInfo->mAnimType, Zesty::AnimInfo::AnimType_Loop);
    // The cols attribute becomes the loaded image's column count.
    EXPECT_EQ(anim->mNumCols, 3);

    // The alpha picture's blue channel becomes the alpha.
    const auto masked = Pixels(manager->GetImage("IMAGE_MASKED").GetImage());
    // Worked values from the formula: for i = 0 the alpha is 0x11 and the colour 0x102030; for i =
    // 7 the alpha is 0x88 and the colour 0x802030. Only the red part changes from pixel to pixel.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(masked[i] >> 24, 0x11u * (i + 1)) << i;
        EXPECT_EQ(masked[i] & 0xFFFFFF, (0x10u * i + 0x10) << 16 | 0x2030) << i;
    }
    // The grid's one cel gives the alpha of both cels.
    Zesty::MemoryImage* gridImage = manager->GetImage("IMAGE_GRID").GetImage();
    const auto grid = Pixels(gridImage);
    // Pixels 0 and 2, 1 and 3, 4 and 6, and 5 and 7 expect the same alpha, one value per position
    // within a cel.
    const std::uint32_t celAlpha[8] = {0x40, 0x80, 0x40, 0x80, 0xC0, 0xFF, 0xC0, 0xFF};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(grid[i] >> 24, celAlpha[i]) << i;
    // The flags must equal exactly these two bits combined, with no others set.
    EXPECT_EQ(gridImage->mTextureFlags, Zesty::MemoryImage::kTexturePow2 | Zesty::MemoryImage::kTextureNo565);

    Zesty::MemoryImage* late = manager->GetImage("FONT_LATE").GetImage();
    ASSERT_NE(late, nullptr);
    // FONT_LATE carries nobits, so after loading its pixel buffer is gone and only the purge mark
    // remains.
    EXPECT_TRUE(late->mPurgePixels);
    EXPECT_EQ(late->mPixels, nullptr);

    // The plain getters return an empty result for unloaded and unknown ids alike; only the Throw
    // variants raise.
    EXPECT_EQ(manager->GetImage("IMAGE_GENERATED").GetImage(), nullptr);
    EXPECT_EQ(manager->GetImage("UNDEFINED").GetImage(), nullptr);

    EXPECT_EQ(manager->GetSoundThrow("IMAGE_CLICK"), 0);
    EXPECT_EQ(manager->GetSoundThrow("IMAGE_boom"), 1);
    // Volume and pan are logged only for the click sound, which sets them; boom is loaded with no
    // further calls.
    EXPECT_EQ(sounds->log, (std::vector<std::string>{"load 0 images/click.ogg", "volume 0 0.500000", "pan 0 -100",
                                                     "load 1 images/sounds/boom.ogg"}));

    // Freeing a group returns its entries to not loaded; they load again.
    manager->DeleteResources("Init");
    EXPECT_FALSE(manager->IsGroupLoaded("Init"));
    EXPECT_EQ(manager->GetImage("IMAGE_tiles").GetImage(), nullptr);
    EXPECT_EQ(sounds->loaded.size(), 0u);
    // After deletion the sound id is gone, so the throwing lookup fails instead of returning a
    // stale id.
    EXPECT_THROW(manager->GetSoundThrow("IMAGE_CLICK"), ResourceManagerException);
    ASSERT_TRUE(manager->LoadResources("Init"));
    EXPECT_NE(manager->GetImage("IMAGE_tiles").GetImage(), nullptr);
}

// StartLoadResources sets up a pass, and LoadNextResource returns true once per loaded entry: 3
// steps for the 3 Fonts entries.
TEST_F(ResourceManagerTest, LoadsFontsStepByStep)
{
    ASSERT_TRUE(manager->ParseManifest("resources.xml"));
    manager->StartLoadResources("Fonts");
    int steps = 0;
    while (manager->LoadNextResource())
        ++steps;
    EXPECT_EQ(steps, 3);
    EXPECT_FALSE(manager->HadError()) << manager->GetErrorText();
    EXPECT_FALSE(manager->IsGroupLoaded("Fonts")); // stepping leaves the set to its caller

    auto* main = dynamic_cast<Zesty::ImageFont*>(manager->GetFontThrow("FONT_MAIN"));
    ASSERT_NE(main, nullptr);
    // Tags are stored lower case in the manifest but found by an upper-case query.
    EXPECT_TRUE(main->HasTag("OUTLINED"));
    EXPECT_EQ(main->mActiveLayerList.size(), 2u);
    // The width of 9 comes from the font data file, not from this code.
    EXPECT_EQ(main->GetStringWidth("AB"), 9);
    auto* copy = dynamic_cast<Zesty::ImageFont*>(manager->GetFont("FONT_COPY"));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, main);
    // FONT_COPY is a separate font object that shares FONT_MAIN's font data pointer.
    EXPECT_EQ(copy->mFontData, main->mFontData);
    auto* system = dynamic_cast<Zesty::SysFont*>(manager->GetFont("FONT_SYSTEM"));
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(system->mDrawShadow);
    // The manifest asks for bold, yet the loaded system font does not simulate it; the test pins
    // that result.
    EXPECT_FALSE(system->mSimulateBold);
    EXPECT_GT(system->GetHeight(), 10);

    // Already loaded entries are skipped by a new pass.
    manager->loadedIds.clear();
    EXPECT_TRUE(manager->LoadResources("Fonts"));
    EXPECT_TRUE(manager->loadedIds.empty());
    // The empty group name deletes every group.
    manager->DeleteResources("");
    EXPECT_EQ(manager->GetFont("FONT_MAIN"), nullptr);
}

// Each case parses one manifest and checks three things: the result, the start of the error text,
// and whether image "a" was defined before the error stopped parsing.
TEST_F(ResourceManagerTest, ManifestErrors)
{
    const std::string head = "<ResourceManifest>\n<Resources id=\"G\">\n";
    struct Case {
        std::string body;
        std::string error; // the start of the error text
        bool defines;      // the first image is defined despite the error
    } cases[] = {
        {"<Other/>", "Expecting ResourceManifest tag", false},
        {"", "Expecting ResourceManifest tag", false},
        {"<ResourceManifest><Resources><Image path=\"a.png\"/></Resources></ResourceManifest>", "No id specified.",
         false},
        {"<ResourceManifest><Resources id=\"\"/></ResourceManifest>", "No id specified.", false},
        {"<ResourceManifest><Stuff/></ResourceManifest>", "Invalid Section 'Stuff'", false},
        {"<ResourceManifest>text</ResourceManifest>", "Element Not Expected 'text'", false},
        {head + "<Image path=\"a.png\"/><Bogus/>", "Invalid Section 'Bogus'", true},
        {head + "<Image path=\"a.png\"/>words<Image path=\"b.png\"/>", "Element Not Expected 'words'", true},
        {head + "<Image path=\"a.png\"><Child/></Image>", "Unexpected element found.", true},
        {head + "<Image path=\"a.png\">text</Image>", "Unexpected element found.", true},
        {head + "<Image id=\"x\"/>", "No path specified.", false},
        {head + "<Image path=\"\"/>", "No path specified.", false},
        {head + "<Image path=\"a.png\"/><Image path=\"dir/a.jpg\"/>", "Resource already defined. on Line 3", true},
        {head + "<Image path=\"a.png\" anim=\"bounce\"/>", "Invalid animation type.", true},
        {head + "<Font path=\"!sys:Arial\"/>", "SysFont needs point size", false},
        {head + "<Font path=\"!sys:Arial\" size=\"0\"/>", "SysFont needs point size", false},
        {head + "<Image path=\"a.png\"/>", "", true},                  // ends after a complete entry
        {head + "<Image path=\"a.png\" ", "Unexpected End of File", false}, // ends inside a start tag
    };
    // A fresh manager per case keeps ids from earlier cases from raising "Resource already
    // defined".
    for (const Case& c : cases) {
        manager = std::make_unique<CountingManager>(&app);
        const bool ok = manager->ParseManifest(Manifest(c.body));
        // Parsing succeeds exactly when no error is expected; a cut-off file after a complete
        // entry still fails.
        EXPECT_EQ(ok, c.error.empty()) << c.body;
        // rfind(prefix, 0) == 0 is a starts-with test. An empty expected error matches any text,
        // so success cases check nothing here.
        EXPECT_EQ(manager->GetErrorText().rfind(c.error, 0), 0u) << c.body << " -> " << manager->GetErrorText();
        // Every error except a missing root tag ends with the manifest's file name.
        if (!c.error.empty() && c.error != "Expecting ResourceManifest tag") {
            EXPECT_NE(manager->GetErrorText().find(" in File '" + dir.file("m.xml") + "'"), std::string::npos)
                << manager->GetErrorText();
        }
        // Entries without an id take their file name without folder or extension. Both "a.png" and
        // "dir/a.jpg" therefore map to "a", which is why the second one reports "already defined".
        EXPECT_EQ(manager->mImageMap.count("a"), c.defines ? 1u : 0u) << c.body;
    }

    manager = std::make_unique<CountingManager>(&app);
    // A missing manifest fails with its own message and no file-name suffix.
    EXPECT_FALSE(manager->ParseManifest(dir.file("absent.xml")));
    EXPECT_EQ(manager->GetErrorText(), "Resource file not found: " + dir.file("absent.xml"));
}

TEST_F(ResourceManagerTest, NoBitsFollowsTheDisplayKind)
{
    ASSERT_TRUE(manager->ParseManifest(Manifest(
        "<ResourceManifest><Resources id=\"G\"><Image id=\"a\" path=\"a.png\" nobits3d=\"\"/>"
        "<Image id=\"b\" path=\"b.png\" nobits2d=\"\"/><Image id=\"c\" path=\"c.png\" alphacolor=\"ff00\"/>"
        "<Font id=\"f\" path=\"!sys:Tahoma\" size=\"9\" italic=\"\" underline=\"\" tags=\"a, b\tc\"/>"
        "</Resources></ResourceManifest>")));
    // nobits3d is ignored here, while nobits2d takes effect.
    EXPECT_FALSE(ImageEntry("a")->mNoBits); // the software display draws in 2D
    EXPECT_TRUE(ImageEntry("b")->mNoBits);
    // alphacolor is read as hexadecimal: "ff00" gives 0xFF00.
    EXPECT_EQ(ImageEntry("c")->mAlphaColor, 0xFF00u);
    auto* font = static_cast<ResourceManager::FontRes*>(manager->mFontMap.at("f").get());
    EXPECT_TRUE(font->mItalic);
    EXPECT_TRUE(font->mUnderline);
    EXPECT_FALSE(font->mBold);
    // Tags are kept exactly as written, separators and tab included.
    EXPECT_EQ(font->mTags, "a, b\tc");
}

// One id may appear once in each kind's map, and a group id used again adds to the existing group.
TEST_F(ResourceManagerTest, SameIdInDifferentMapsAndGroupsContinuing)
{
    ASSERT_TRUE(manager->ParseManifest(
        Manifest("<ResourceManifest><Resources id=\"A\"><Image path=\"x.png\"/><Sound path=\"x.ogg\"/></Resources>"
                 "<Resources id=\"B\"><Font path=\"f.txt\"/></Resources>"
                 "<Resources id=\"A\"><SetDefaults idprefix=\"P\\\" path=\"\"/><Image path=\"y.png\"/></Resources>"
                 "</ResourceManifest>")))
        << manager->GetErrorText();
    EXPECT_EQ(manager->mImageMap.count("x"), 1u);
    EXPECT_EQ(manager->mSoundMap.count("x"), 1u);
    // Group A keeps its two entries from the first block and gains the third from the reopened
    // block.
    ASSERT_EQ(manager->mResGroupMap.at("A").size(), 3u);
    EXPECT_EQ(manager->mResGroupMap.at("A")[2]->mId, "Py");
    EXPECT_EQ(manager->mResGroupMap.at("A")[2]->mPath, "y.png"); // an empty path default is no prefix
}

// Every case is followed by an "after" image, so the test can see whether loading went past the
// failing entry.
TEST_F(ResourceManagerTest, LoadErrors)
{
    struct Case {
        std::string entries;
        std::string error;
    } cases[] = {
        {"<Image path=\"images/none.png\"/>", "Failed to load image: images/none.png"},
        {"<Image path=\"images/tiles.png\" variant=\"1\" alphaimage=\"images/small.png\"/>",
         "AlphaImage size mismatch between images/tiles.png and images/small.png"},
        {"<Image path=\"images/tiles.png\" variant=\"2\" alphaimage=\"images/gone.png\"/>", "Failed to load image: images/gone.png"},
        {"<Image path=\"images/tiles.png\" variant=\"3\" cols=\"2\" alphagrid=\"images/small.png\"/>",
         "GridAlphaImage size mismatch between images/tiles.png and images/small.png"},
        {"<Image path=\"images/tiles.png\" variant=\"4\" cols=\"0\" rows=\"-4\" alphagrid=\"images/tiles.png\"/>", ""},
        {"<Sound path=\"broken.ogg\"/>", "Failed to load sound: broken.ogg"},
        {"<Font id=\"r\" path=\"!ref:nothing\"/>", "Ref font not found: nothing"},
        {"<Font id=\"f\" path=\"no_such_font.txt\"/>", "Failed to load font: no_such_font.txt"},
        {"<Font id=\"w\" path=\"widths.txt\" image=\"images/none.png\"/>", "Failed to load image: images/none.png"},
        // Names that climb above their start find no packed entry and nothing on the disk.
        {"<Image path=\"images/../../../x.png\"/>", "Failed to load image: images/../../../x.png"},
        {"<Image path=\"images/tiles.png\" variant=\"5\" alphaimage=\"a\\..\\..\\..\\images\\foo.png\"/>",
         "Failed to load image: a\\..\\..\\..\\images\\foo.png"},
        {"<Font id=\"u\" path=\"sub/../../none/font.txt\"/>", "Failed to load font: sub/../../none/font.txt"},
    };
    for (const Case& c : cases) {
        manager = std::make_unique<CountingManager>(&app);
        // Parsing must succeed for every case, so each failure below comes from loading.
        ASSERT_TRUE(manager->ParseManifest(Manifest("<ResourceManifest><Resources id=\"G\">" + c.entries +
                                                    "<Image id=\"after\" path=\"images/tiles.png\" variant=\"v\"/>"
                                                    "</Resources></ResourceManifest>")))
            << c.entries;
        EXPECT_EQ(manager->LoadResources("G"), c.error.empty()) << c.entries;
        EXPECT_EQ(manager->GetErrorText(), c.error) << c.entries;
        EXPECT_EQ(manager->IsGroupLoaded("G"), c.error.empty());
        // A failure stops the group: later entries stay unloaded.
        EXPECT_EQ(manager->GetImage("after").GetImage() != nullptr, c.error.empty()) << c.entries;
        // Once LoadResources returns, whether it succeeded or failed, no step of that pass is left
        // to run.
        EXPECT_FALSE(manager->LoadNextResource());
    }
}

// With the sound manager full, the first step fails and later steps keep returning false. Calling
// StartLoadResources again clears the error, and the two entries then load in two steps.
TEST_F(ResourceManagerTest, StepLoadingStopsAfterAFailureUntilRestarted)
{
    ASSERT_TRUE(manager->ParseManifest(Manifest("<ResourceManifest><Resources id=\"G\">"
                                                "<Sound path=\"a.ogg\"/><Image path=\"images/tiles.png\"/>"
                                                "</Resources></ResourceManifest>")));
    sounds->full = true;
    manager->StartLoadResources("G");
    EXPECT_FALSE(manager->LoadNextResource());
    EXPECT_EQ(manager->GetErrorText(), "Out of free sound ids");
    EXPECT_FALSE(manager->LoadNextResource());
    sounds->full = false;
    manager->StartLoadResources("G");
    EXPECT_FALSE(manager->HadError());
    EXPECT_TRUE(manager->LoadNextResource());
    EXPECT_TRUE(manager->LoadNextResource());
    EXPECT_FALSE(manager->LoadNextResource());
    // An undefined group gives a pass with no steps, and LoadResources on an undefined group
    // reports success.
    manager->StartLoadResources("Undefined");
    EXPECT_FALSE(manager->LoadNextResource());
    EXPECT_TRUE(manager->LoadResources("Undefined2"));
}

// A throwing lookup puts the same text into the exception and into the manager's error text.
TEST_F(ResourceManagerTest, LookupsThatMustSucceedThrowWithTheirOwnMessage)
{
    ASSERT_TRUE(manager->ParseManifest("resources.xml"));
    try {
        manager->GetImageThrow("IMAGE_tiles"); // defined, not loaded
        FAIL() << "no exception";
    } catch (const ResourceManagerException& e) {
        EXPECT_STREQ(e.what(), "Image resource not found: IMAGE_tiles");
    }
    EXPECT_EQ(manager->GetErrorText(), "Image resource not found: IMAGE_tiles");
    // A later failure carries its own text; the manager keeps the first error.
    try {
        manager->GetFontThrow("FONT_MAIN");
        FAIL() << "no exception";
    } catch (const ResourceManagerException& e) {
        EXPECT_STREQ(e.what(), "Font resource not found: FONT_MAIN");
    }
    EXPECT_THROW(manager->GetSoundThrow("nothing"), ResourceManagerException);
    // Two further failures leave the first recorded error unchanged.
    EXPECT_EQ(manager->GetErrorText(), "Image resource not found: IMAGE_tiles");
}

// climbing.xml holds entries whose paths climb out of their folder; each must fail with a plain
// load error.
TEST_F(ResourceManagerTest, NamesThatClimbOutFailToLoadCleanly)
{
    ASSERT_TRUE(manager->ParseManifest("climbing.xml"));
    EXPECT_FALSE(manager->LoadResources("Defaults"));
    EXPECT_EQ(manager->GetErrorText(), "Failed to load image: sub/../../images/foo.png");

    // Each entry of the other group on its own, since a failure stops a group.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"BACK", "Failed to load image: a\\..\\..\\..\\images\\foo.png"},
        {"ALPHA", "Failed to load image: data/../../x.png"},
        {"GRID", "Failed to load image: images\\..\\..\\a\\..\\..\\x.png"},
        {"FONT", "Failed to load font: fonts/../../../font.txt"},
    };
    for (const auto& [id, error] : cases) {
        manager = std::make_unique<CountingManager>(&app);
        ASSERT_TRUE(manager->ParseManifest("climbing.xml"));
        // DoLoadFont and DoLoadImage are called on single entries, so every case is tested even
        // though a group stops at its first failure.
        const bool loaded = id == "FONT"
            ? manager->DoLoadFont(static_cast<ResourceManager::FontRes*>(manager->mFontMap.at(id).get()))
            : manager->DoLoadImage(ImageEntry(id));
        EXPECT_FALSE(loaded) << id;
        EXPECT_EQ(manager->GetErrorText(), error);
    }
}

// Mutated copies of the two real manifests are parsed, and some are also loaded and freed. The
// only requirement is that nothing crashes and at least one copy still parses.
TEST_F(ResourceManagerTest, MutatedManifestsNeverCrash)
{
    const std::vector<std::string> originals = {testsupport::read_file("resources.xml"), testsupport::read_file("climbing.xml")};
    // A fixed seed makes the sequence of mutations the same on every run.
    mutation::Mutator mutator(1214);
    int parsed = 0;
    for (int i = 0; i < 400; ++i) {
        manager = std::make_unique<CountingManager>(&app);
        // Blocks of twenty copies per original, so that both get loaded.
        const std::string text = mutator.mutate(originals[(i / 20) % originals.size()]);
        // The bool result counts as 0 or 1.
        parsed += manager->ParseManifest(Manifest(text));
        if (i % 20 != 0)
            continue; // loading is the slow part: every twentieth copy is loaded too
        // Each group that parsed is loaded and then freed, whatever errors loading reports.
        for (const auto& group : manager->mResGroupMap) {
            manager->LoadResources(group.first);
            manager->DeleteResources(group.first);
        }
        // Shared images left over from the freed groups are cleared before the next copy.
        app.CleanSharedImages();
    }
    EXPECT_GT(parsed, 0);
}
