// The assembled game folders: every resource loads from the loose folder and from
// "main.pak" alone, every file that a data file names exists, and the packed folder keeps
// on the disk exactly what is read from the disk.
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "GameFolderSupport.h"
#include "engine/ZestyAppBase.h"
#include "engine/graphics/ImageFont.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/resources/ResourceManager.h"
#include "platform/system/files.h"
#include "support/TestSupport.h"
#include "tinbox/FlatXmlDocument.h"

using Zesty::ResourceManager;
using quarn::tinbox::FlatXmlDocument;

namespace {

const std::vector<std::string> kGroups = {"Common", "local_en"};

enum class Variant { Loose, Packed };

void PrintTo(Variant v, std::ostream* os) { *os << (v == Variant::Loose ? "loose" : "packed"); }

std::string VariantName(const ::testing::TestParamInfo<Variant>& info)
{
    return info.param == Variant::Loose ? "Loose" : "Packed";
}

class EveryResource : public ::testing::TestWithParam<Variant> {
protected:
    void SetUp() override
    {
        if (GetParam() == Variant::Packed) {
            // A folder holding the archive and nothing else: every read must come from it.
            testsupport::write_file(alone.file("main.pak"), gamedata::file_bytes(gamedata::packed_dir() + "/main.pak"));
            ASSERT_TRUE(pak.AddPakFile(alone.file("main.pak")));
            ASSERT_TRUE(pak.GetErrors().empty()) << pak.GetErrors().front();
            scope = std::make_unique<gamedata::GameFolderScope>(alone.path(), &pak);
        } else {
            scope = std::make_unique<gamedata::GameFolderScope>(gamedata::game_dir(), &pak);
        }
    }
    void TearDown() override { scope.reset(); }

    testsupport::TempDir alone;
    Zesty::PakInterface pak;
    std::unique_ptr<gamedata::GameFolderScope> scope;
};

TEST_P(EveryResource, LoadsByGroup)
{
    Zesty::ZestyAppBase app;
    ResourceManager manager(&app);
    ASSERT_TRUE(manager.ParseManifest("xml/resources.xml")) << manager.GetErrorText();
    for (const std::string& group : kGroups) {
        EXPECT_GT(manager.CountGroupResources(group), 0) << group;
        ASSERT_TRUE(manager.LoadResources(group)) << group << ": " << manager.GetErrorText();
        EXPECT_TRUE(manager.IsGroupLoaded(group));
    }
    // Every id of the manifest, not only the ones named below, is loaded.
    int images = 0;
    for (const auto& [id, entry] : manager.mImageMap) {
        Zesty::MemoryImage* image = manager.GetImage(id).GetImage();
        ASSERT_NE(image, nullptr) << id;
        EXPECT_GT(image->mWidth, 0) << id;
        ++images;
    }
    int fonts = 0;
    for (const auto& [id, entry] : manager.mFontMap) {
        auto* font = dynamic_cast<Zesty::ImageFont*>(manager.GetFont(id));
        ASSERT_NE(font, nullptr) << id;
        EXPECT_TRUE(font->IsLoaded()) << id;
        // The cells' letter font has lower-case letters, the star and the question mark only.
        const bool letters = id.find("symbols") != std::string::npos;
        EXPECT_GT(font->GetStringWidth(letters ? "abc*" : "0123"), 0) << id;
        if (letters) {
            EXPECT_GT(font->GetStringWidth("?"), 0) << id;
        }
        ++fonts;
    }
    EXPECT_EQ(images + fonts, manager.CountGroupResources(""));
    for (const char* id : {"cursor/pointer", "cursor/hand"})
        EXPECT_NE(manager.GetImage(id).GetImage(), nullptr) << id;
    for (const char* id : {"fonts/title", "fonts/label", "fonts/digits", "root/symbols/font"})
        EXPECT_NE(manager.GetFont(id), nullptr) << id;
    // Text fonts measure letters and kern where the face does: "AV" is narrower than
    // its letters apart.
    Zesty::Font* label = manager.GetFont("fonts/label");
    EXPECT_GT(label->GetStringWidth("Lexorb"), 0);
    EXPECT_LT(label->GetStringWidth("AV"), label->GetStringWidth("A") + label->GetStringWidth("V"));
}

TEST_P(EveryResource, TextFilesReadThroughTheSameFolder)
{
    FlatXmlDocument language;
    ASSERT_TRUE(language.load("xml/language_id.xml"));
    EXPECT_EQ(language.get("language/@lang"), "en");
    FlatXmlDocument texts;
    ASSERT_TRUE(texts.load("xml/en/en.xml"));
    EXPECT_EQ(texts.get("app/@title"), "Lexorb");
    FlatXmlDocument skin;
    EXPECT_TRUE(skin.load("xml/en/skin_en.xml"));
}

INSTANTIATE_TEST_SUITE_P(GameFolders, EveryResource, ::testing::Values(Variant::Loose, Variant::Packed), VariantName);

// The image files a font descriptor names ("LayerSetImage <layer> '<file>'"), relative
// to the descriptor's folder.
std::vector<std::string> DescriptorImages(const std::string& path)
{
    const std::string text = gamedata::file_bytes(path);
    const std::regex command(R"(LayerSetImage\s+\w+\s+['"]([^'"]+)['"])", std::regex::icase);
    std::vector<std::string> files;
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), command); it != std::sregex_iterator(); ++it)
        files.push_back(folder + (*it)[1].str());
    return files;
}

TEST(GameFolder, EveryFileThatADataFileNamesExists)
{
    gamedata::GameFolderScope scope(gamedata::game_dir(), nullptr);
    std::vector<std::string> named;

    FlatXmlDocument language;
    ASSERT_TRUE(language.load("xml/language_id.xml"));
    const std::string lang = language.get("language/@lang");
    ASSERT_EQ(lang, "en");
    named.push_back("xml/" + lang + "/skin_" + lang + ".xml");
    named.push_back("xml/" + lang + "/" + lang + ".xml");
    named.push_back("data/diction." + lang + ".lx");
    named.push_back("data/icon.png");

    Zesty::ZestyAppBase app;
    ResourceManager manager(&app);
    ASSERT_TRUE(manager.ParseManifest("xml/resources.xml")) << manager.GetErrorText();
    for (const auto& [id, entry] : manager.mImageMap) {
        auto* image = static_cast<ResourceManager::ImageRes*>(entry.get());
        named.push_back(image->mPath);
        if (!image->mAlphaImage.empty())
            named.push_back(image->mAlphaImage);
        if (!image->mAlphaGridImage.empty())
            named.push_back(image->mAlphaGridImage);
    }
    for (const auto& [id, entry] : manager.mFontMap) {
        auto* font = static_cast<ResourceManager::FontRes*>(entry.get());
        if (font->mSysFont || font->mPath.rfind("!", 0) == 0)
            continue;
        named.push_back(font->mPath);
        if (!font->mImagePath.empty()) {
            named.push_back(font->mImagePath);
        } else {
            const std::vector<std::string> layers = DescriptorImages(font->mPath);
            EXPECT_FALSE(layers.empty()) << font->mPath;
            named.insert(named.end(), layers.begin(), layers.end());
        }
    }

    // Pictures the skin names by "path" attributes are read with the "data/" prefix, but
    // the logos are read as written.
    FlatXmlDocument skin;
    ASSERT_TRUE(skin.load(named[0].c_str()));
    for (const auto& [key, value] : skin.values()) {
        if (key.size() > 6 && key.compare(key.size() - 6, 6, "/@path") == 0)
            named.push_back(key.rfind("logo/", 0) == 0 ? value : "data/" + value);
    }

    // The music list names its songs by their path in the game folder.
    const std::string music_list = "data/music/music_list.txt";
    if (platform::is_file(music_list)) {
        std::istringstream lines(gamedata::file_bytes(music_list));
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty())
                named.push_back(line);
        }
    }

    for (std::string file : named) {
        // A sound with numbered variants ("bomb_0.wav", "bomb_1.wav", ...) is played by
        // one of them; the plain name need not exist then.
        const std::size_t dot = file.rfind('.');
        if (!platform::is_file(file) && file.rfind("data/sounds/", 0) == 0 && dot != std::string::npos)
            file = file.substr(0, dot) + "_0" + file.substr(dot);
        // A sound named without an extension is played in the first format the engine
        // finds.
        if (!platform::is_file(file) && file.find('.', file.rfind('/') + 1) == std::string::npos) {
            for (const char* extension : {".wav", ".ogg", ".mp3", ".au"}) {
                if (platform::is_file(file + extension)) {
                    file += extension;
                    break;
                }
            }
        }
        std::uint64_t size = 0;
        EXPECT_TRUE(platform::is_file(file)) << file;
        EXPECT_TRUE(platform::file_size(file, size) && size > 0) << file;
    }
}

TEST(GameFolder, ConfigurationShipsTheReadOnlyDefaultsOnly)
{
    for (const std::string& folder : {gamedata::game_dir(), gamedata::packed_dir()}) {
        FlatXmlDocument config;
        ASSERT_TRUE(config.load((folder + "/config/config.cfg.xml").c_str())) << folder;
        const std::map<std::string, std::string> expected = {
            {"app/@dt", "0.032"},
            {"app/@use_visual_property_holders", "false"},
            {"debug/@debug_keys", "false"},
            {"debug/@show_tutorial", "true"},
            {"debug/@how_to_exist", "false"},
            {"debug/@show_load_progress", "true"},
            {"debug/@cheat_enable", "false"},
            {"debug/@show_global_map_screen", "true"},
        };
        EXPECT_EQ(config.values(), (FlatXmlDocument::Map(expected.begin(), expected.end()))) << folder;
        // Every value is there, so that the game never writes the file; the player's options
        // are written in the player's account, never shipped.
        EXPECT_FALSE(platform::path_exists(folder + "/config/config_user.cfg.xml")) << folder;
    }
}

TEST(GameFolder, ThePackedFolderKeepsOnTheDiskOnlyWhatIsReadFromTheDisk)
{
    const std::set<std::string> allowed = {"main.pak", "config/config.cfg.xml", "data/diction.en.lx", "lexorb",
        "lexorb.map", "bass.so", "fmod.so", "j2kdecode"};
    for (const std::string& file : gamedata::files_under(gamedata::packed_dir())) {
        // The music player and the music libraries open their files by name.
        if (file.rfind("data/music/", 0) == 0)
            continue;
        EXPECT_TRUE(allowed.count(file)) << file << " should be in main.pak";
    }
    // And the archive holds everything of the loose folder but those.
    Zesty::PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(gamedata::packed_dir() + "/main.pak"));
    testsupport::TempDir empty;
    gamedata::GameFolderScope scope(empty.path(), &pak);
    for (const std::string& file : gamedata::files_under(gamedata::game_dir())) {
        Zesty::PFILE* f = pak.FOpen(file, "rb");
        const bool packed = f != nullptr;
        if (f)
            pak.FClose(f);
        const bool on_disk = allowed.count(file) || file.rfind("data/music/", 0) == 0;
        EXPECT_EQ(packed, !on_disk) << file;
    }
}

TEST(GameFolder, ThePackedFolderHoldsTheSameBytes)
{
    Zesty::PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(gamedata::packed_dir() + "/main.pak"));
    testsupport::TempDir empty;
    gamedata::GameFolderScope scope(empty.path(), &pak);
    for (const std::string& file : gamedata::files_under(gamedata::game_dir())) {
        const std::string loose = gamedata::file_bytes(gamedata::game_dir() + "/" + file);
        Zesty::PFILE* f = pak.FOpen(file, "rb");
        if (!f) {
            EXPECT_EQ(gamedata::file_bytes(gamedata::packed_dir() + "/" + file), loose) << file;
            continue;
        }
        std::string packed(loose.size() + 1, '\0');
        packed.resize(pak.FRead(packed.data(), 1, packed.size(), f));
        pak.FClose(f);
        EXPECT_TRUE(packed == loose) << file;
    }
}

} // namespace
