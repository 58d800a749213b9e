/*
 * Tests the XML-backed property manager: a file is read into groups keyed by slash-joined element
 * paths, written back as indented XML with CRLF line ends, saved with one backup copy, and saved
 * again on destruction only when something changed. Each fixture test registers its manager as the
 * process-wide instance for the test's lifetime and holds written files in a scratch directory.
 * The helpers read one value, with markers for a missing group or property, and put groups
 * straight into the manager's map without loading a file.
 */
#include "tinbox/TinboxPropertyManager.h"

#include "platform/system/files.h"
#include "TinboxFixtures.h"
#include "support/TestSupport.h"
#include "tinbox/XmlDocument.h"

#include <gtest/gtest.h>

#include <filesystem>

using quarn::properties::Properties;
using quarn::properties::Property;
using quarn::properties::PropertyManager;
using quarn::tinbox::TinboxPropertyManager;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

using tinboxtest::fixture;

// Returns a marker instead of failing, so a missing group or property shows up as the compared
// value in the expectation's message.
std::string value_of(const PropertyManager& manager, const std::string& group, const std::string& name)
{
    const Properties* properties = manager.find_group(group);
    if (!properties)
        return "<no group>";
    const Property* property = properties->find_property(name);
    return property ? property->value : "<no property>";
}

// Builds a group from name/value pairs and stores it under the path. This is how tests change the
// tree without loading a file.
void add_group(PropertyManager& manager, const std::string& path,
               std::initializer_list<std::pair<const char*, const char*>> properties)
{
    auto group = std::make_shared<Properties>(path);
    for (const auto& [name, value] : properties)
        group->add_property(std::make_shared<Property>(name, value));
    // Assignment replaces any group already at this path; SaveKeepsOnePreviousCopy relies on this
    // to change "r" between saves.
    manager.groups()[path] = group;
}

// Makes the manager the process-wide one for the test, as the application does.
class PropertyManagerTest : public ::testing::Test {
protected:
    PropertyManagerTest() { PropertyManager::set_instance(&manager); }
    // The destructor body runs before the members are destroyed, so the global pointer is cleared
    // before the manager's own destructor runs.
    ~PropertyManagerTest() override { PropertyManager::set_instance(nullptr); }

    // Declared before the manager, so the scratch directory outlives it.
    TempDir dir;
    TinboxPropertyManager manager;
};

// A repeated element whose name ends in a dot gets a 1-based number in document order: the two
// "cell." elements under board become cell.1 and cell.2. An inner dot, as in a.b, is kept as it
// is. "board" has no attributes and gets no group of its own, and loading does not count as a
// change.
TEST_F(PropertyManagerTest, NumbersRepeatedElementsEndingInADot)
{
    EXPECT_TRUE(manager.set_file(fixture("properties.xml").c_str()));
    std::vector<std::string> names;
    // The expected list is in sorted path order, which is the order groups() iterates in.
    for (const auto& [path, group] : manager.groups())
        names.push_back(path);
    EXPECT_EQ(names, (std::vector<std::string>{"root", "root/a.b", "root/board/cell.1", "root/board/cell.2"}));
    EXPECT_EQ(value_of(manager, "root/board/cell.1", "position"), "1,1");
    EXPECT_EQ(value_of(manager, "root/board/cell.2", "position"), "2,1");
    EXPECT_EQ(value_of(manager, "root", "version"), "2");
    EXPECT_FALSE(manager.changed());
}

// Shows the writer's layout: a declaration, then a blank line, then each element with its
// attributes one per line two spaces deeper. A childless element is closed with "/>" at its own
// indent. An element without properties, such as board, opens on one line. The number suffix is
// dropped, so cell.1 and cell.2 are both written as "cell.".
TEST_F(PropertyManagerTest, WritesTheTreeAsIndentedXml)
{
    ASSERT_TRUE(manager.set_file(fixture("properties.xml").c_str()));
    EXPECT_EQ(manager.to_xml(), "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
                                "\r\n"
                                "<root\r\n"
                                "  version=\"2\"\r\n"
                                ">\r\n"
                                "  <a.b\r\n"
                                "    x=\"1\"\r\n"
                                "  />\r\n"
                                "  <board>\r\n"
                                "    <cell.\r\n"
                                "      position=\"1,1\"\r\n"
                                "    />\r\n"
                                "    <cell.\r\n"
                                "      position=\"2,1\"\r\n"
                                "    />\r\n"
                                "  </board>\r\n"
                                "</root>\r\n"
                                "\r\n");
}

// On the round trip the written "cell." elements are numbered again when read. The a.b element is
// not taken for a numbered name, so there is no "root/a.1".
TEST_F(PropertyManagerTest, SavedTreeReadsBackWithInnerDotsKept)
{
    ASSERT_TRUE(manager.set_file(fixture("properties.xml").c_str()));
    const std::string path = dir.file("xml/properties.xml");
    manager.save(path.c_str());
    TinboxPropertyManager other;
    ASSERT_TRUE(other.set_file(path.c_str()));
    EXPECT_EQ(value_of(other, "root/board/cell.2", "position"), "2,1");
    EXPECT_EQ(value_of(other, "root/a.b", "x"), "1");
    EXPECT_EQ(other.find_group("root/a.1"), nullptr);
}

// Quotes, an ampersand and angle brackets must come back unchanged after a write and read, and so
// must a value ending in a slash.
TEST_F(PropertyManagerTest, ValuesNeedingEscapesReadBack)
{
    add_group(manager, "root/item", {{"text", "say \"hi\" & <go>"}, {"path", "data/"}});
    const std::string path = dir.file("p.xml");
    manager.save(path.c_str());
    TinboxPropertyManager other;
    ASSERT_TRUE(other.set_file(path.c_str()));
    EXPECT_EQ(value_of(other, "root/item", "text"), "say \"hi\" & <go>");
    EXPECT_EQ(value_of(other, "root/item", "path"), "data/");
}

// Ten elements cross into two digits, where string order would put cell.10 before cell.2; the
// read-back numbers elements by their position in the file.
TEST_F(PropertyManagerTest, TenRepeatedElementsComeBackInTheirOrder)
{
    for (int i = 1; i <= 10; ++i)
        add_group(manager, "root/cell." + std::to_string(i), {{"n", std::to_string(i).c_str()}});
    const std::string path = dir.file("p.xml");
    manager.save(path.c_str());
    TinboxPropertyManager other;
    ASSERT_TRUE(other.set_file(path.c_str()));
    // Written in number order, so every repeated element keeps its number.
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(value_of(other, "root/cell." + std::to_string(i), "n"), std::to_string(i));
}

// A path with an empty segment ("top//lost") is not written, and neither is the empty path. A
// group with no properties is still written as a self-closing element. Top-level elements come out
// in name order, "bare" before "top", and "top" is written only as the container of "kept".
TEST_F(PropertyManagerTest, ElementsWithoutGroupsOrNamesAreLeftOut)
{
    add_group(manager, "top//lost", {{"a", "1"}});
    add_group(manager, "top/kept", {{"b", "2"}});
    add_group(manager, "", {{"c", "3"}});
    add_group(manager, "bare", {});
    EXPECT_EQ(manager.to_xml(), "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
                                "\r\n"
                                "<bare\r\n"
                                "/>\r\n"
                                "\r\n"
                                "<top>\r\n"
                                "  <kept\r\n"
                                "    b=\"2\"\r\n"
                                "  />\r\n"
                                "</top>\r\n"
                                "\r\n");
}

// The first save, with no file present, makes no backup. Each later save moves the previous
// contents to ".bak", so the backup always holds the file as it was before the latest save.
TEST_F(PropertyManagerTest, SaveKeepsOnePreviousCopy)
{
    const std::string path = dir.file("p.xml");
    add_group(manager, "r", {{"v", "1"}});
    manager.save(path.c_str());
    EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
    const std::string first = read_file(path);
    add_group(manager, "r", {{"v", "2"}});
    manager.save(path.c_str());
    EXPECT_EQ(read_file(path + ".bak"), first);
    const std::string second = read_file(path);
    EXPECT_NE(second.find("v=\"2\""), std::string::npos);
    add_group(manager, "r", {{"v", "3"}});
    manager.save(path.c_str());
    EXPECT_EQ(read_file(path + ".bak"), second);
}

// A read-only target does not stop the save: the new contents are written and the old ones end up
// in the backup.
TEST_F(PropertyManagerTest, AReadOnlyFileIsReplaced)
{
    const std::string path = dir.file("p.xml");
    write_file(path, "old");
    // Asserted so the test cannot pass without the file actually being read-only.
    ASSERT_TRUE(platform::set_read_only(path, true));
    add_group(manager, "r", {{"v", "1"}});
    manager.save(path.c_str());
    EXPECT_NE(read_file(path).find("v=\"1\""), std::string::npos);
    EXPECT_EQ(read_file(path + ".bak"), "old");
}

TEST_F(PropertyManagerTest, FailedWriteLeavesTheFileAndDoesNotThrow)
{
    // Its temporary file cannot be made: the name, longer than the file's, is too long.
    const std::string path = dir.file(std::string(250, 'p'));
    write_file(path, "old");
    add_group(manager, "r", {{"v", "1"}});
    // No exception leaves save, and the next line shows the existing file kept its old contents.
    EXPECT_NO_THROW(manager.save(path.c_str()));
    EXPECT_EQ(read_file(path), "old");
}

// set_file and load both return false for a missing file, and nothing is added to the tree.
TEST_F(PropertyManagerTest, UnreadableFileLeavesTheTreeEmpty)
{
    EXPECT_FALSE(manager.set_file(dir.file("absent.xml").c_str()));
    EXPECT_TRUE(manager.groups().empty());
    EXPECT_FALSE(manager.load(dir.file("absent.xml").c_str()));
}

// Sibling elements with the same name and no trailing dot share one path. The second replaces the
// first group wholly rather than merging with it, so b from the first element is gone.
TEST_F(PropertyManagerTest, SecondSameNamedElementReplacesTheFirstGroup)
{
    write_file(dir.file("p.xml"), "<root><x a=\"1\" b=\"2\"/><x a=\"3\"/></root>");
    ASSERT_TRUE(manager.set_file(dir.file("p.xml").c_str()));
    EXPECT_EQ(value_of(manager, "root/x", "a"), "3");
    EXPECT_EQ(value_of(manager, "root/x", "b"), "<no property>");
}

// Builds a path of max_node_depth segments, the deepest the reader accepts, and checks that the
// writer handles that depth too.
TEST_F(PropertyManagerTest, ATreeAsDeepAsTheReaderTakesIsWritten)
{
    std::string path = "e";
    for (int i = 1; i < quarn::tinbox::xml::max_node_depth; ++i)
        path += "/e";
    add_group(manager, path, {{"v", "1"}});
    const std::string text = manager.to_xml();
    // The property line is indented one level below the deepest element.
    const std::size_t property = text.find("v=\"1\"\r\n");
    ASSERT_NE(property, std::string::npos);
    // The distance from the start of its line to the property text is its indent: two spaces per
    // level, 2 * max_node_depth in all.
    EXPECT_EQ(property - (text.rfind('\n', property) + 1), 2u * quarn::tinbox::xml::max_node_depth);
    // The last eight characters are the outermost closing tag, unindented, followed by CRLF and
    // the blank CRLF line that ends every top-level element.
    EXPECT_EQ(text.substr(text.size() - 8), "</e>\r\n\r\n");
}

// A changed tree is written back to the file it was loaded from when the manager goes out of
// scope.
TEST(PropertyManagerLifetimeTest, DestructionSavesChangesAsXml)
{
    TempDir dir;
    const std::string path = dir.file("p.xml");
    write_file(path, "<root v=\"1\"/>");
    {
        TinboxPropertyManager manager;
        // Registered as the instance, as the fixture does, before the value is edited and
        // changed() is checked.
        PropertyManager::set_instance(&manager);
        ASSERT_TRUE(manager.set_file(path.c_str()));
        manager.find_group("root")->find_property("v")->set_value("5");
        EXPECT_TRUE(manager.changed());
        // Cleared before the scope ends, so the destructor that saves runs with no registered
        // instance.
        PropertyManager::set_instance(nullptr);
    }
    // The whole file is rewritten in the writer's layout; the compact original form is not kept.
    EXPECT_EQ(read_file(path), "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n\r\n<root\r\n  v=\"5\"\r\n/>\r\n\r\n");
}

// The manager is neither changed nor registered, and its destruction leaves the compact original
// byte for byte.
TEST(PropertyManagerLifetimeTest, UnchangedTreeIsNotWritten)
{
    TempDir dir;
    const std::string path = dir.file("p.xml");
    write_file(path, "<root v=\"1\"/>");
    {
        TinboxPropertyManager manager;
        ASSERT_TRUE(manager.set_file(path.c_str()));
    }
    EXPECT_EQ(read_file(path), "<root v=\"1\"/>");
}

} // namespace
