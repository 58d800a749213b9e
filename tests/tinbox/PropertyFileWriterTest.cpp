/*
 * Checks that write_property_xml turns a property manager's groups into XML text, and that
 * TinboxPropertyManager::load reads that text back into the same groups. The helpers put groups
 * straight into the manager's group map. They flatten a manager into (path, "name=value") pairs
 * for comparison, and they pass the text through a file in a temporary folder. The tests pin the
 * exact layout of the output, the order in which repeated numbered elements are written, escaping,
 * and which paths are dropped.
 */
#include "tinbox/PropertyFileWriter.h"

#include "support/TestSupport.h"
#include "tinbox/TinboxPropertyManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using quarn::properties::Properties;
using quarn::properties::Property;
using quarn::properties::PropertyManager;
using quarn::tinbox::TinboxPropertyManager;
using quarn::tinbox::write_property_xml;

// Each "/"-separated part of path becomes one nested element in the written XML. A group already
// stored under the same path is replaced, not merged.
void add_group(PropertyManager& manager, const std::string& path, const std::string& name, const std::string& value)
{
    auto group = std::make_shared<Properties>(path);
    group->add_property(std::make_shared<Property>(name, value));
    manager.groups()[path] = group;
}

// Pairs come out in the map's iteration order, so two managers compare equal only when their
// paths, the order of their properties and their values all match.
std::vector<std::pair<std::string, std::string>> contents(const PropertyManager& manager)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [path, group] : manager.groups())
        for (const Property* property : group->property_list())
            out.emplace_back(path, property->name + "=" + property->value);
    return out;
}

// Writes the tree, reads the text back into a fresh manager.
void round_trip(const TinboxPropertyManager& source, TinboxPropertyManager& target)
{
    // The text goes through a real file so that load is exercised as it would be in use. An ASSERT
    // inside a void helper only leaves the helper, so the calling test carries on after a failed
    // load.
    testsupport::TempDir dir;
    testsupport::write_file(dir.file("properties.xml"), write_property_xml(source));
    ASSERT_TRUE(target.load(dir.file("properties.xml").c_str()));
}

TEST(PropertyFileWriterTest, WritesNumberedElementsUnderTheirDottedName)
{
    TinboxPropertyManager manager;
    add_group(manager, "root/board/cell.2", "position", "2,1");
    add_group(manager, "root/board/cell.1", "position", "1,1");
    add_group(manager, "root/a.b", "x", "1");
    // The trailing ".1" and ".2" are cut from the element names, leaving "cell.", and cell.1 comes
    // first although it was added second. "a.b" keeps its dot because "b" is no number. Each
    // attribute sits on its own line two spaces deeper than its element, every line ends in CR LF,
    // and an element with only attributes closes itself.
    EXPECT_EQ(write_property_xml(manager), "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
                                           "\r\n"
                                           "<root>\r\n"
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

// Written elements carry no number, so a reloaded group's path depends on the order the elements
// were written in. A byte order would put cell.10 before cell.2.
TEST(PropertyFileWriterTest, SaveAndLoadKeepEveryPath)
{
    TinboxPropertyManager manager;
    // Twelve repeated elements: written in number order, not byte order.
    for (int i = 1; i <= 12; ++i)
        add_group(manager, "root/board/cell." + std::to_string(i), "n", std::to_string(i));
    // Inner dots stay; numbers with gaps, leading zeros or under other names stay as they are.
    add_group(manager, "root/a.b", "x", "inner");
    add_group(manager, "root/gap.1", "x", "g1");
    add_group(manager, "root/gap.3", "x", "g3");
    add_group(manager, "root/zero.01", "x", "z");
    // A name with several dots, to check that it comes back unchanged.
    add_group(manager, "root/v1.2.1", "x", "nested dots");
    add_group(manager, "top.1", "x", "top level");
    // A numbered element that itself holds numbered children, so the numbering has to be rebuilt
    // at two levels.
    add_group(manager, "top.2/inner.1", "x", "below a numbered element");
    add_group(manager, "top.2/inner.2", "x", "second");
    // Values that need escapes read back as they were.
    add_group(manager, "root/text", "say", "a \"quoted\" <tag> & more");

    TinboxPropertyManager loaded;
    round_trip(manager, loaded);
    // Comparing the flattened pairs checks paths, property names and unescaped values in one go.
    EXPECT_EQ(contents(loaded), contents(manager));

    // A second round gives the same text.
    EXPECT_EQ(write_property_xml(loaded), write_property_xml(manager));
}

TEST(PropertyFileWriterTest, EmptyNamesAndBareElementsAreLeftOut)
{
    TinboxPropertyManager manager;
    // "root//hidden" has an empty part in the middle, and "/lost" starts with one. Neither name
    // may appear anywhere in the text.
    add_group(manager, "root//hidden", "x", "1");
    add_group(manager, "/lost", "x", "2");
    add_group(manager, "root/kept", "x", "3");
    const std::string text = write_property_xml(manager);
    EXPECT_EQ(text.find("hidden"), std::string::npos);
    EXPECT_EQ(text.find("lost"), std::string::npos);
    TinboxPropertyManager loaded;
    round_trip(manager, loaded);
    // After the round trip only the well-formed group is left, so nothing dropped on writing
    // reappears on reading.
    EXPECT_EQ(contents(loaded), (std::vector<std::pair<std::string, std::string>>{{"root/kept", "x=3"}}));
}

} // namespace
