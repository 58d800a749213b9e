/*
 * Tests ConfigFile, which stores keys of the form "section/@name" in sections held in memory, and
 * the start-up functions that load and save the program's application and user files. add, set and
 * get work on the sections in memory. save and load write and read XML with CRLF lines, one
 * attribute per line, and a nested element for each component of a section path. The start tests
 * run load_configuration and save_user_configuration on paths under a temporary folder. They check
 * the static values declared here, which are shared by the whole process, so each test prepares
 * the files it needs. Log text is checked through tinboxlog::logged.
 */
#include "tinbox/ConfigFile.h"

#include "TinboxLogCapture.h"
#include "platform/system/folders.h"
#include "TinboxFixtures.h"
#include "support/ScopedEnvironment.h"
#include "support/TestSupport.h"
#include "tinbox/PathManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using quarn::tinbox::application_config;
using quarn::tinbox::ConfigFile;
using quarn::tinbox::ConfigPaths;
using quarn::tinbox::ConfigValueReadOnly;
using quarn::tinbox::user_config;
using quarn::tinbox::UserConfigValue;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

// Values of both kinds, registered at static initialisation like the program's own.
ConfigValueReadOnly<bool> test_flag("tinbox_test/@flag", true);
ConfigValueReadOnly<float> test_speed("tinbox_test/@speed", 1.5f);
// The user values are read with get and changed with set, and save_user_configuration writes them.
// The read-only ones are only read, through value().
UserConfigValue<int> test_volume("tinbox_test_options/@volume", 50);
UserConfigValue<bool> test_windowed("tinbox_test_options/@windowed", false);

// Every saved file starts with this declaration, ended by CRLF like every other line.
const char* const header = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n";

using tinboxtest::fixture;

// Every entry as "section/@name=text", in section and entry order.
std::vector<std::string> entries_of(const ConfigFile& file)
{
    // Lets a file and its reloaded copy be compared entry by entry, duplicates and order included.
    std::vector<std::string> out;
    for (const auto& [section, entries] : file.sections())
        for (const auto& [name, value] : entries)
            out.push_back(section + "/@" + name + "=" + value.text());
    return out;
}

TEST(ConfigFileTest, SavesTheStartUpValuesInTheDocumentedLayout)
{
    TempDir dir;
    ConfigFile file;
    file.set<float>("app/@dt", 0.032f);
    file.set<bool>("app/@use_visual_property_holders", false);
    file.set<bool>("debug/@debug_keys", false);
    // Save reports success as a bool; the whole file must then match byte for byte.
    ASSERT_TRUE(file.save(dir.file("config.cfg.xml")));
    EXPECT_EQ(read_file(dir.file("config.cfg.xml")), std::string(header) +
                                                         "<root>\r\n"
                                                         "  <app\r\n"
                                                         "    dt=\"0.032\"\r\n"
                                                         "    use_visual_property_holders=\"false\"/>\r\n"
                                                         "  <debug\r\n"
                                                         "    debug_keys=\"false\"/>\r\n"
                                                         "</root>\r\n");
    // Save goes through a temporary file, and the target must be the only file left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1)
        << "a temporary file stayed";
}

TEST(ConfigFileTest, SectionsOfSeveralComponentsAreNestedElementsAndReadBack)
{
    TempDir dir;
    ConfigFile file;
    file.add("a/@x", "1");
    file.add("a/b/@y", "2");
    file.add("a/b/@y2", "2b");
    file.add("a/b/c/@z", "3");
    // "a-b" is a single component, not "a/b"; its element comes after a's whole subtree.
    file.add("a-b/@w", "4");
    file.add("p/q/@v", "5");
    file.add("z/@last", "6");
    ASSERT_TRUE(file.save(dir.file("n.xml")));
    // Each component is an element of its own; one with no values of its own only holds
    // its children.
    EXPECT_EQ(read_file(dir.file("n.xml")), std::string(header) +
                                                "<root>\r\n"
                                                "  <a\r\n"
                                                "    x=\"1\">\r\n"
                                                "    <b\r\n"
                                                "      y=\"2\"\r\n"
                                                "      y2=\"2b\">\r\n"
                                                "      <c\r\n"
                                                "        z=\"3\"/>\r\n"
                                                "    </b>\r\n"
                                                "  </a>\r\n"
                                                "  <a-b\r\n"
                                                "    w=\"4\"/>\r\n"
                                                "  <p>\r\n"
                                                "    <q\r\n"
                                                "      v=\"5\"/>\r\n"
                                                "  </p>\r\n"
                                                "  <z\r\n"
                                                "    last=\"6\"/>\r\n"
                                                "</root>\r\n");

    // Every section comes back, those after the nested ones included, and a second save
    // writes the same bytes.
    const std::string logged_before = tinboxlog::logged();
    // The log is compared before and after, so loading a well-formed nested file must log nothing.
    ConfigFile back;
    ASSERT_TRUE(back.load(dir.file("n.xml")));
    EXPECT_EQ(tinboxlog::logged(), logged_before);
    EXPECT_EQ(entries_of(back), entries_of(file));
    ASSERT_TRUE(back.save(dir.file("again.xml")));
    EXPECT_EQ(read_file(dir.file("again.xml")), read_file(dir.file("n.xml")));
}

TEST(ConfigFileTest, SplitsKeysAtTheLastAt)
{
    const struct {
        const char* key;
        const char* section;
        const char* name;
    } cases[] = {{"options/@music_volume", "options", "music_volume"},
                 {"a/b/@c", "a/b", "c"},
                 {"plain", "plain", "plain"},
                 {"@x", "", "x"},
                 {"a/@b@c", "a/@", "c"}};
    // The name is what follows the last "@". The section is the text before the character just
    // ahead of that "@", normally the "/". In "a/@b@c" that character is the "b", which leaves
    // "a/@". A key with no "@" is both section and name, and "@x" has an empty section.
    for (const auto& c : cases) {
        std::string section;
        std::string name;
        ConfigFile::split_key(c.key, section, name);
        EXPECT_EQ(section, c.section) << c.key;
        EXPECT_EQ(name, c.name) << c.key;
    }
}

TEST(ConfigFileTest, LoadsSectionsBelowTheRootWithAttributesInNameOrder)
{
    TempDir dir;
    // The two options elements feed one section. Each element's attributes are sorted by name and
    // appended, which gives a, b, a, c.
    write_file(dir.file("c.xml"), "<root top=\"t\">\n"
                                  "  <options b=\"2\" a=\"1\"/>\n"
                                  "  <outer><inner x=\"9\"/></outer>\n"
                                  "  <options a=\"3\" c=\"4\"/>\n"
                                  "</root>\n");
    ConfigFile file;
    ASSERT_TRUE(file.load(dir.file("c.xml")));
    // The three sections are options, outer/inner and root. outer has no attributes of its own and
    // makes no section.
    ASSERT_EQ(file.sections().size(), 3u);
    const ConfigFile::Section& options = file.sections().at("options");
    ASSERT_EQ(options.size(), 4u);
    EXPECT_EQ(options[0].first, "a");
    EXPECT_EQ(options[1].first, "b");
    EXPECT_EQ(options[2].first, "a");
    EXPECT_EQ(options[3].first, "c");
    // Lookups take the first entry of a name.
    EXPECT_EQ(file.get<int>("options/@a", 0), 1);
    EXPECT_EQ(file.get<int>("outer/inner/@x", 0), 9);
    EXPECT_EQ(file.find("root/@top")->text(), "t");
    EXPECT_EQ(file.get<int>("options/@missing", 77), 77);
    // A nested section is found only by its full path.
    EXPECT_FALSE(file.has_key("inner/@x"));
}

TEST(ConfigFileTest, ExistingBoolsAreRewrittenAsDigitsAndEveryFormReadsBack)
{
    ConfigFile file;
    // A new bool key is written as a word. Replacing an existing one writes 1 or 0.
    file.set<bool>("o/@flag", true);
    EXPECT_EQ(file.find("o/@flag")->text(), "true");
    file.set<bool>("o/@flag", false);
    EXPECT_EQ(file.find("o/@flag")->text(), "0");
    EXPECT_FALSE(file.get<bool>("o/@flag", true));
    file.set<bool>("o/@flag", true);
    EXPECT_EQ(file.find("o/@flag")->text(), "1");
    EXPECT_TRUE(file.get<bool>("o/@flag", false));

    file.set<int>("o/@n", 5);
    file.set<int>("o/@n", -12);
    EXPECT_EQ(file.find("o/@n")->text(), "-12");
    file.set<float>("o/@f", 2.0f);
    file.set<float>("o/@f", 0.25f);
    EXPECT_EQ(file.find("o/@f")->text(), "0.25");
    // Setting an existing key replaces its text, so o still holds one entry each for flag, n and
    // f.
    EXPECT_EQ(file.sections().at("o").size(), 3u);

    // add stores the text as it is; the strict conversion fails only when get reads it.
    file.add("o/@t", "TRUE");
    EXPECT_THROW(file.get<bool>("o/@t", false), std::domain_error);
    file.add("o/@i", " 50");
    EXPECT_THROW(file.get<int>("o/@i", 0), std::domain_error);
}

TEST(ConfigFileTest, AKeyWithoutAtIsSectionAndName)
{
    ConfigFile file;
    // With no "@", the whole key serves as both section and name.
    file.add("volume", "3");
    ASSERT_EQ(file.sections().count("volume"), 1u);
    EXPECT_EQ(file.sections().at("volume")[0].first, "volume");
    EXPECT_EQ(file.get<int>("volume", 0), 3);
}

TEST(ConfigFileTest, ValuesNeedingEscapesReadBackUnchanged)
{
    TempDir dir;
    // Quotes, ampersands, angle brackets, text that looks like an escape or an element end, and
    // the empty string must all survive escaping on save and unescaping on load.
    const std::string values[] = {"say \"hi\"", "a & b", "<tag>", "data/", "&amp;", "x/>y", ""};
    ConfigFile file;
    for (std::size_t i = 0; i < std::size(values); ++i)
        file.add("s/@v" + std::to_string(i), values[i]);
    ASSERT_TRUE(file.save(dir.file("e.xml")));
    ConfigFile back;
    ASSERT_TRUE(back.load(dir.file("e.xml")));
    for (std::size_t i = 0; i < std::size(values); ++i) {
        const auto* attribute = back.find("s/@v" + std::to_string(i));
        ASSERT_NE(attribute, nullptr) << values[i];
        EXPECT_EQ(attribute->text(), values[i]);
    }
}

TEST(ConfigFileTest, MissingFileLoadsNothing)
{
    TempDir dir;
    ConfigFile file;
    file.add("a/@b", "1");
    // A failed load still empties the sections the file held before.
    EXPECT_FALSE(file.load(dir.file("absent.xml")));
    EXPECT_TRUE(file.sections().empty());
}

// A pipe in the file's place (a folder, a device) is no file of options: it is refused at
// once and said, never waited on.
TEST(ConfigFileTest, APipeInTheFilesPlaceIsRefusedWithoutWaiting)
{
    TempDir dir;
    const std::string pipe = dir.file("app_user.cfg.xml");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A load that waits on the pipe is let go by a writer after a while, so that the test
    // fails rather than hangs; a writer that finds no reader opens nothing.
    std::atomic<bool> loaded{false};
    std::atomic<bool> released{false};
    std::thread writer([&] {
        // The writer waits 2 s (100 × 20 ms) before it tries anything, so a load that returns
        // promptly sets loaded first and the writer never opens the pipe. After 4 s in all, it
        // gives up.
        for (int i = 0; i < 200 && !loaded; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (i < 100)
                continue;
            // With O_NONBLOCK, opening the write end fails at once when there is no reader. A
            // success means the load holds the pipe open, and closing the write end gives that
            // read an end of file.
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                released = true;
                ::close(fd);
                return;
            }
        }
    });
    ConfigFile file;
    file.add("a/@b", "1");
    const bool read = file.load(pipe);
    // Set before join, so the writer's loop ends at its next check.
    loaded = true;
    writer.join();
    EXPECT_FALSE(released) << "the load waited on the pipe";
    EXPECT_FALSE(read);
    EXPECT_TRUE(file.sections().empty());
    const std::string log = tinboxlog::logged();
    EXPECT_NE(log.find("The configuration file " + pipe + " cannot be read (not a regular file)"), std::string::npos)
        << log;
}

TEST(ConfigFileTest, MalformedFileKeepsWhatWasReadAndLogsTheFault)
{
    TempDir dir;
    write_file(dir.file("broken.xml"), "<root>\n  <a x=\"1\"/>\n  <b y=\"2\"></c>\n  <d z=\"3\"/>\n</root>\n");
    ConfigFile file;
    EXPECT_TRUE(file.load(dir.file("broken.xml")));
    EXPECT_EQ(file.get<int>("a/@x", 0), 1);
    EXPECT_FALSE(file.has_key("d/@z"));
    const std::string log = tinboxlog::logged();
    EXPECT_NE(log.find("broken.xml at line 3"), std::string::npos) << log;
}

TEST(ConfigFileTest, FailedSaveLeavesThePreviousFile)
{
    TempDir dir;
    // The temporary cannot be made: its name, longer than the file's, is too long.
    const std::string longest = dir.file(std::string(250, 'c'));
    write_file(longest, "old");
    ConfigFile file;
    file.add("a/@b", "1");
    std::string reason;
    EXPECT_FALSE(file.save(longest, &reason));
    // reason carries the system's error text, and the old contents must survive.
    EXPECT_EQ(reason, "File name too long");
    EXPECT_EQ(read_file(longest), "old");
    // save does not create missing folders.
    EXPECT_FALSE(file.save(dir.file("no/such/folder/c.xml"), &reason));
    EXPECT_EQ(reason, "No such file or directory");
}

// Start-up runs over the two process-wide files; each test gives them paths of its own.
class ConfigurationStartTest : public ::testing::Test {
protected:
    TempDir dir;
    // The fields are, in order, the application, user and default user paths. Nothing is created
    // here; tests that write files first create the folders they need.
    ConfigPaths paths{dir.file("config/app.cfg.xml"), dir.file("config/app_user.cfg.xml"),
                      dir.file("default/app_user.cfg.xml")};
};

TEST_F(ConfigurationStartTest, FreshStartWritesEveryDefaultAndASecondStartChangesNothing)
{
    // Neither file exists, so both loads are logged as failures. Every registered default is then
    // written, grouped by section and sorted by name, and the config folder is created.
    quarn::tinbox::load_configuration(paths);
    const std::string app = read_file(paths.application);
    const std::string user = read_file(paths.user);
    EXPECT_NE(app.find("  <tinbox_test\r\n    flag=\"true\"\r\n    speed=\"1.5\"/>\r\n"), std::string::npos) << app;
    EXPECT_NE(user.find("  <tinbox_test_options\r\n    volume=\"50\"\r\n    windowed=\"false\"/>\r\n"),
              std::string::npos)
        << user;
    EXPECT_TRUE(test_flag.value());
    EXPECT_FLOAT_EQ(test_speed.value(), 1.5f);
    EXPECT_EQ(test_volume.get(), 50);
    const std::string log = tinboxlog::logged();
    EXPECT_NE(log.find("Cannot load application configuration file"), std::string::npos);
    EXPECT_NE(log.find("Cannot load user configuration file"), std::string::npos);

    // A second start reads the files just written and must leave their bytes unchanged.
    quarn::tinbox::load_configuration(paths);
    EXPECT_EQ(read_file(paths.application), app);
    EXPECT_EQ(read_file(paths.user), user);
}

// At the start, the user file refused so falls back to the default, which is used.
TEST_F(ConfigurationStartTest, AUserFileThatIsAPipeIsRefusedAndTheDefaultUsed)
{
    std::filesystem::create_directories(dir.file("config"));
    std::filesystem::create_directories(dir.file("default"));
    write_file(paths.default_user, "<root><tinbox_test_options volume=\"12\"/></root>");
    // The user path is a pipe, so the start must refuse it and read default_user instead; volume
    // 12 shows that the default was used.
    ASSERT_EQ(::mkfifo(paths.user.c_str(), 0600), 0);
    std::atomic<bool> started{false};
    std::thread writer([&] {
        // As above: lets a start that waits on the pipe go, once.
        for (int i = 0; i < 200 && !started; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Same timing as the earlier pipe test: no open for the first 2 s, then tries that do
            // not block, until 4 s have passed.
            const int fd = i < 100 ? -1 : ::open(paths.user.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                return;
            }
        }
    });
    quarn::tinbox::load_configuration(paths);
    started = true;
    writer.join();
    EXPECT_EQ(test_volume.get(), 12);
}

TEST_F(ConfigurationStartTest, ReadsTheFilesValuesAndKeepsOtherKeys)
{
    std::filesystem::create_directories(dir.file("config"));
    // extra is not a registered value and must survive the rewrite of the application file.
    // windowed="1" reads as true.
    write_file(paths.application, "<root><tinbox_test flag=\"0\" speed=\"0.25\" extra=\"x\"/></root>");
    write_file(paths.user, "<root><tinbox_test_options volume=\"7\" windowed=\"1\"/></root>");
    quarn::tinbox::load_configuration(paths);
    EXPECT_FALSE(test_flag.value());
    EXPECT_FLOAT_EQ(test_speed.value(), 0.25f);
    EXPECT_EQ(test_volume.get(), 7);
    EXPECT_TRUE(test_windowed.get());
    EXPECT_NE(read_file(paths.application).find("extra=\"x\""), std::string::npos);
}

TEST_F(ConfigurationStartTest, UserFileFallsBackToTheDefaultPathAndIsWrittenToTheUserPath)
{
    std::filesystem::create_directories(dir.file("default"));
    write_file(paths.default_user, "<root><tinbox_test_options volume=\"12\"/></root>");
    // With no user file, the default is read and the result is written to the user path, creating
    // its folder.
    quarn::tinbox::load_configuration(paths);
    EXPECT_EQ(test_volume.get(), 12);
    EXPECT_NE(read_file(paths.user).find("volume=\"12\""), std::string::npos);
}

TEST_F(ConfigurationStartTest, TheDefaultUserFileIsOnlyRead)
{
    std::filesystem::create_directories(dir.file("default"));
    write_file(paths.default_user, "<root><tinbox_test_options volume=\"12\"/></root>");
    // load_configuration returns true when the user file could be saved.
    ASSERT_TRUE(quarn::tinbox::load_configuration(paths));
    test_volume.set(80);
    ASSERT_TRUE(quarn::tinbox::save_user_configuration(paths));
    EXPECT_EQ(read_file(paths.default_user), "<root><tinbox_test_options volume=\"12\"/></root>");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("default")))
        names.push_back(entry.path().filename().string());
    // Only the default is in its folder, so the save made no temporary file or copy there.
    EXPECT_EQ(names, std::vector<std::string>{"app_user.cfg.xml"});
    // The user file, once there, is what a start reads.
    quarn::tinbox::load_configuration(paths);
    EXPECT_EQ(test_volume.get(), 80);
}

// An installed game's application file may sit in a folder the player cannot write: a
// start writes it only to add a value it lacks.
TEST_F(ConfigurationStartTest, AnApplicationFileWithEveryValueIsLeftAsItIs)
{
    quarn::tinbox::load_configuration(paths);
    std::string installed = read_file(paths.application);
    // Removes each "\r", so the file holds the same values in bytes that no save would produce. If
    // the file is unchanged afterwards, the start did not rewrite it.
    for (std::size_t at = installed.find("\r\n"); at != std::string::npos; at = installed.find("\r\n", at))
        installed.erase(at, 1);
    write_file(paths.application, installed);
    quarn::tinbox::load_configuration(paths);
    EXPECT_EQ(read_file(paths.application), installed);

    const std::size_t flag = installed.find("flag=\"true\"");
    ASSERT_NE(flag, std::string::npos) << installed;
    // With flag removed, the file lacks a registered value, so this start must write the file
    // again.
    write_file(paths.application, installed.erase(flag, std::string("flag=\"true\"").size()));
    quarn::tinbox::load_configuration(paths);
    EXPECT_NE(read_file(paths.application).find("flag=\"true\""), std::string::npos) << "the missing value is added";
}

// Where the user file cannot be saved, the start says why (and logs it); the values read
// from the default hold all the same, and the default is not written.
struct UnsavableUserFile {
    // name becomes the test's suffix, prepare makes the user path unsavable, and reason is text
    // the error must contain.
    const char* name;
    std::function<void(ConfigPaths&, const TempDir&)> prepare;
    const char* reason;
};

class UnsavableUserFileTest : public ConfigurationStartTest, public ::testing::WithParamInterface<UnsavableUserFile> {};

TEST_P(UnsavableUserFileTest, TheStartAndEverySaveGiveTheReason)
{
    std::filesystem::create_directories(dir.file("default"));
    write_file(paths.default_user, "<root><tinbox_test_options volume=\"12\"/></root>");
    GetParam().prepare(paths, dir);
    std::string reason;
    // The start returns false when the user file cannot be saved, yet the default's 12 still
    // applies.
    EXPECT_FALSE(quarn::tinbox::load_configuration(paths, &reason));
    EXPECT_NE(reason.find(GetParam().reason), std::string::npos) << reason;
    EXPECT_EQ(test_volume.get(), 12);
    test_volume.set(80);
    reason.clear();
    EXPECT_FALSE(quarn::tinbox::save_user_configuration(paths, &reason));
    EXPECT_NE(reason.find(GetParam().reason), std::string::npos) << reason;
    EXPECT_EQ(read_file(paths.default_user), "<root><tinbox_test_options volume=\"12\"/></root>");
    const std::string log = tinboxlog::logged();
    // The log line ends with the same reason the caller got back.
    EXPECT_NE(log.find("Saving the user configuration file " + paths.user + " failed; the old file stays: " + reason),
              std::string::npos)
        << log;
}

// Three ways to make the save fail: a file where the config folder should be, a folder at the user
// file's path, and an empty user path. The empty path gives the program's own message rather than
// the system's.
INSTANTIATE_TEST_SUITE_P(
    Ways, UnsavableUserFileTest,
    ::testing::Values(
        UnsavableUserFile{"FolderTakenByAFile",
                          [](ConfigPaths&, const TempDir& dir) { write_file(dir.file("config"), "a file"); },
                          "Not a directory"},
        UnsavableUserFile{"FileTakenByAFolder",
                          [](ConfigPaths& paths, const TempDir&) { std::filesystem::create_directories(paths.user); },
                          "Is a directory"},
        UnsavableUserFile{"NoConfigurationFolder", [](ConfigPaths& paths, const TempDir&) { paths.user.clear(); },
                          "there is no folder for your settings"}),
    [](const ::testing::TestParamInfo<UnsavableUserFile>& info) { return std::string(info.param.name); });

TEST_F(ConfigurationStartTest, UnconvertibleValuesAreLoggedAndReplacedByTheirDefaults)
{
    std::filesystem::create_directories(dir.file("config"));
    write_file(paths.application, "<root><tinbox_test flag=\"TRUE\" speed=\"fast\"/></root>");
    write_file(paths.user, "<root><tinbox_test_options volume=\" 50\" windowed=\"yes\"/></root>");
    // TRUE, fast, " 50" and yes all fail the strict conversion. Each is logged, replaced by its
    // registered default, and written back in canonical form.
    ASSERT_NO_THROW(quarn::tinbox::load_configuration(paths));
    EXPECT_TRUE(test_flag.value());
    EXPECT_FLOAT_EQ(test_speed.value(), 1.5f);
    EXPECT_EQ(test_volume.get(), 50);
    EXPECT_FALSE(test_windowed.get());
    EXPECT_NE(read_file(paths.application).find("flag=\"true\""), std::string::npos);
    EXPECT_NE(read_file(paths.user).find("volume=\"50\""), std::string::npos);
    const std::string log = tinboxlog::logged();
    EXPECT_NE(log.find("tinbox_test/@flag = \"TRUE\" is not valid"), std::string::npos) << log;
    EXPECT_NE(log.find("tinbox_test_options/@volume = \" 50\" is not valid"), std::string::npos) << log;
}

TEST_F(ConfigurationStartTest, AttributesComeBackInNameOrder)
{
    std::filesystem::create_directories(dir.file("config"));
    // The fixture holds the options attributes out of order; the start's save writes them sorted
    // by name.
    std::filesystem::copy_file(fixture("config_user_unsorted.cfg.xml"), paths.user);
    quarn::tinbox::load_configuration(paths);
    const std::string user = read_file(paths.user);
    EXPECT_NE(user.find("  <options\r\n"
                        "    acceleration=\"1\"\r\n"
                        "    custom_cursor=\"true\"\r\n"
                        "    full_screen=\"false\"\r\n"
                        "    music_volume=\"30\"\r\n"
                        "    sound_volume=\"40\"/>\r\n"),
              std::string::npos)
        << user;
}

TEST_F(ConfigurationStartTest, UserChangesReachTheDiskWhenSaved)
{
    quarn::tinbox::load_configuration(paths);
    test_volume.set(80);
    test_windowed.set(true);
    // windowed was already in the file from the fresh start, so setting it writes "1" rather than
    // "true". user_config() shows the new value in memory.
    quarn::tinbox::save_user_configuration(paths);
    const std::string user = read_file(paths.user);
    EXPECT_NE(user.find("volume=\"80\""), std::string::npos);
    EXPECT_NE(user.find("windowed=\"1\""), std::string::npos);
    EXPECT_TRUE(user_config().get<bool>("tinbox_test_options/@windowed", false));
}

// One case for where the user file goes: the config-home and home variables, and the home the
// system lists for the account.
struct AccountFolder {
    const char* name;
    const char* config_home;
    const char* home;
    const char* account_home; // in the system's user list; null: the account has no entry
    const char* user;         // empty: no place for it
};

class ConfigPathsForAccount : public ::testing::TestWithParam<AccountFolder> {};

// The options live in the account's configuration folder, beside the engine's settings;
// the game folder holds the application file and the default the options start from.
TEST_P(ConfigPathsForAccount, TheUserFileIsTheAccountsAndTheOthersTheGameFolders)
{
    // The homes named are folders that exist: the table's absolute paths lie in a folder
    // of the test's own.
    const TempDir root;
    for (const char* home : {"/home/ann", "/home/bob", "/home/pw"})
        std::filesystem::create_directories(root.path() + home);
    testsupport::PlacedPaths placed(root.path());
    const testsupport::ScopedEnvironment environment{{"XDG_CONFIG_HOME", placed(GetParam().config_home)},
                                                     {"HOME", placed(GetParam().home)}};
    const testsupport::ScopedAccountHome account(placed(GetParam().account_home));
    // The application and default paths depend only on the game folder. The table shows the user
    // path coming from an absolute XDG_CONFIG_HOME, else from HOME/.config, else from the
    // account's home, with the vendor/product folder appended and no doubled slash.
    const ConfigPaths paths = ConfigPaths::for_account("/opt/lexorb", "Quarnworks/Lexorb");
    EXPECT_EQ(paths.application, "/opt/lexorb/config/config.cfg.xml");
    EXPECT_EQ(paths.default_user, "/opt/lexorb/config/config_user.cfg.xml");
    EXPECT_EQ(paths.user, placed(GetParam().user));
}

INSTANTIATE_TEST_SUITE_P(
    Accounts, ConfigPathsForAccount,
    ::testing::Values(
        AccountFolder{"ConfigHome", "/home/ann/settings", "/home/ann", "/home/pw",
                      "/home/ann/settings/Quarnworks/Lexorb/config_user.cfg.xml"},
        AccountFolder{"ConfigHomeWithATrailingSlash", "/home/ann/settings/", "/home/ann", "/home/pw",
                      "/home/ann/settings/Quarnworks/Lexorb/config_user.cfg.xml"},
        AccountFolder{"HomeOnly", nullptr, "/home/bob", "/home/pw",
                      "/home/bob/.config/Quarnworks/Lexorb/config_user.cfg.xml"},
        AccountFolder{"RelativeConfigHomeIsNotUsed", "settings", "/home/bob", "/home/pw",
                      "/home/bob/.config/Quarnworks/Lexorb/config_user.cfg.xml"},
        // A program started with an empty environment: the account's home, as the system names it.
        AccountFolder{"NoVariablesTheAccountsHome", nullptr, nullptr, "/home/pw",
                      "/home/pw/.config/Quarnworks/Lexorb/config_user.cfg.xml"},
        AccountFolder{"NoFolderAtAll", nullptr, nullptr, nullptr, ""}),
    [](const ::testing::TestParamInfo<AccountFolder>& info) { return std::string(info.param.name); });

TEST(ConfigPathsTest, FilesLiveInTheConfigFolderBesideTheProgram)
{
    const std::string folder = platform::program_folder();
    ASSERT_FALSE(folder.empty());
    // With base name "config", the user and default user paths are the same file in the program's
    // folder.
    EXPECT_EQ(quarn::tinbox::application_config_path("config"), folder + "/config/config.cfg.xml");
    EXPECT_EQ(quarn::tinbox::user_config_path("config"), folder + "/config/config_user.cfg.xml");
    EXPECT_EQ(quarn::tinbox::default_user_config_path("config"), folder + "/config/config_user.cfg.xml");
    // Without a base name the program's own name stands in.
    const std::string program = std::filesystem::path(platform::program_path()).stem().string();
    EXPECT_EQ(quarn::tinbox::user_config_path(""), folder + "/config/" + program + "_user.cfg.xml");
}

TEST(PathManagerTest, ProductPathsAreBesideTheProgramAndTheFoldersAreLoggedOnce)
{
    const std::string folder = platform::program_folder();
    EXPECT_EQ(quarn::tinbox::PathManager::process_folder(), folder + "/");
    // With no product folder, product_path joins the relative path to the process folder, and an
    // empty path gives the folder itself with its trailing slash.
    EXPECT_TRUE(quarn::tinbox::PathManager::product_folder().empty());
    EXPECT_EQ(quarn::tinbox::PathManager::product_path("config/x.xml"), folder + "/config/x.xml");
    EXPECT_EQ(quarn::tinbox::PathManager::product_path(""), folder + "/");
    const std::string log = tinboxlog::logged();
    const std::size_t first = log.find("Process path: " + folder + "/");
    ASSERT_NE(first, std::string::npos) << log;
    // The process path appears only once in the log, although the paths were asked for several
    // times.
    EXPECT_EQ(log.find("Process path: ", first + 1), std::string::npos);
    EXPECT_NE(log.find("System's product path: "), std::string::npos);
    EXPECT_NE(log.find("Postfix: "), std::string::npos);
}

} // namespace
