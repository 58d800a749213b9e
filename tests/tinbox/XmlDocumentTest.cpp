/*
 * Tests the generic XML tree reader. Document loads a file into top-level nodes, each with a name,
 * a set of attributes, a text and ordered children. find_node resolves a slash path through that
 * tree, read_node reads one element from an open parser, and parse_int_list reads separated
 * integers. The file also covers malformed input, the depth limit and what the reader logs.
 */
#include "tinbox/XmlDocument.h"

#include "TinboxLogCapture.h"
#include "engine/resources/XMLParser.h"
#include "TinboxFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace quarn::tinbox;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

using tinboxtest::fixture;

TEST(XmlDocumentTest, ReadsTheTreeWithAttributesTextsAndChildrenInOrder)
{
    xml::Document document(fixture("tree.xml"));
    ASSERT_EQ(document.nodes().size(), 1u);
    const xml::Node& root = *document.nodes()[0];
    EXPECT_EQ(root.name, "root");
    ASSERT_NE(root.attribute("version"), nullptr);
    EXPECT_EQ(*root.attribute("version"), "1");
    ASSERT_EQ(root.children.size(), 2u);

    const xml::NodePtr title = xml::find_node(document.nodes(), "root/menu/title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text, "Play");
    ASSERT_EQ(title->attributes.size(), 2u);
    // Attributes form a set searched with an Attribute built from the name alone; iteration begins
    // with "color".
    EXPECT_EQ(title->attributes.begin()->name, "color");
    EXPECT_EQ(title->attributes.find(xml::Attribute("size"))->value, "12");
    EXPECT_EQ(title->attribute("missing"), nullptr);

    // The first of two same-named children.
    const xml::NodePtr item = xml::find_node(document.nodes(), "root/menu/item");
    ASSERT_TRUE(item);
    EXPECT_EQ(*item->attribute("id"), "a");
    // The three children of menu are title and the two items, so find_node returns the first match
    // without dropping the other.
    EXPECT_EQ(xml::find_node(document.nodes(), "root/menu")->children.size(), 3u);
}

// Only the last run of text in an element is kept; the child between the runs is still recorded.
TEST(XmlDocumentTest, TextAfterAChildReplacesTheEarlierText)
{
    xml::Document document(fixture("tree.xml"));
    const xml::NodePtr mixed = xml::find_node(document.nodes(), "root/mixed");
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->text, "two");
    EXPECT_EQ(mixed->children.size(), 1u);
}

TEST(XmlDocumentTest, FindNodeTakesEitherSlashAndRejectsEmptySegments)
{
    xml::Document document(fixture("tree.xml"));
    const xml::NodePtr title = xml::find_node(document.nodes(), "root/menu/title");
    // A backslash works as a separator like a slash.
    EXPECT_EQ(xml::find_node(document.nodes(), "root\\menu\\title"), title);
    EXPECT_EQ(xml::find_node(document.nodes(), "root"), document.nodes()[0]);
    // The paths rejected are: empty, a leading slash, an empty middle segment, a trailing slash,
    // an unknown child, a path that does not start at a top-level name, and one going below a
    // leaf.
    for (const char* path : {"", "/root", "root//menu", "root/menu/", "root/none", "menu", "root/menu/title/x"})
        EXPECT_FALSE(xml::find_node(document.nodes(), path)) << path;
}

TEST(XmlDocumentTest, EmptyOrMissingNamesReadNothing)
{
    xml::Document document(fixture("tree.xml"));
    ASSERT_FALSE(document.nodes().empty());
    // A failed load also clears the nodes read earlier.
    EXPECT_FALSE(document.load(""));
    EXPECT_TRUE(document.nodes().empty());
    EXPECT_FALSE(document.load(fixture("absent.xml")));
    xml::Document empty("");
    EXPECT_TRUE(empty.nodes().empty());
}

TEST(XmlDocumentTest, MalformedFileKeepsTheElementsBeforeTheFault)
{
    TempDir dir;
    write_file(dir.file("bad.xml"), "<first a=\"1\"><kid/></first>\n<second>\n<x></y>\n</second>\n<third/>\n");
    xml::Document document;
    // load still returns true, and the fault is logged with the file name and line.
    EXPECT_TRUE(document.load(dir.file("bad.xml")));
    ASSERT_EQ(document.nodes().size(), 2u);
    EXPECT_EQ(document.nodes()[0]->children.size(), 1u);
    EXPECT_EQ(document.nodes()[1]->name, "second");
    ASSERT_EQ(document.nodes()[1]->children.size(), 1u);
    EXPECT_NE(tinboxlog::logged().find("bad.xml at line 3"), std::string::npos);
}

TEST(XmlDocumentTest, DeepNestingStopsTheReadingWithoutExhaustingTheStack)
{
    TempDir dir;
    const int depth = xml::max_node_depth + 10;
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    text += "<after/>";
    write_file(dir.file("deep.xml"), text);
    xml::Document document;
    // Reading stops at max_node_depth levels and still returns true; the deeper levels and "after"
    // are dropped, and the limit is logged.
    EXPECT_TRUE(document.load(dir.file("deep.xml")));
    ASSERT_EQ(document.nodes().size(), 1u);
    int levels = 0;
    // Follows the first child at each level to count the depth of the chain that was kept.
    for (const xml::Node* node = document.nodes()[0].get(); node;
         node = node->children.empty() ? nullptr : node->children[0].get())
        ++levels;
    EXPECT_EQ(levels, xml::max_node_depth);
    EXPECT_NE(tinboxlog::logged().find("nested too deeply"), std::string::npos);
}

TEST(XmlDocumentTest, ReadNodeGivesTopLevelTextToTheParentAndStopsAtEndTags)
{
    TempDir dir;
    write_file(dir.file("n.xml"), "<p>hello<c x=\"1\"/></p>");
    Zesty::XMLParser reader;
    ASSERT_TRUE(reader.OpenFile(dir.file("n.xml")));
    // With a null parent, the element is returned whole with its own text and child. A second call
    // finds no further element and returns null.
    xml::NodePtr p = xml::read_node(reader, nullptr);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->text, "hello");
    EXPECT_FALSE(xml::read_node(reader, nullptr));
}

// parse_int_list returns the count read and reads at most max numbers. Bad text at the start
// yields nothing, bad text later stops after the numbers already read, and a first number too
// large for an int yields nothing.
TEST(XmlDocumentTest, ParseIntListReadsNumbersWithOneSeparatorEach)
{
    const struct {
        const char* text;
        int max;
        std::vector<int> expected;
    } cases[] = {
        {"120,45", 3, {120, 45}},
        {"120, 45", 3, {120, 45}},
        {"255,255,255,128", 5, {255, 255, 255, 128}},
        {"10 20", 3, {10, 0}},
        {"1,2,3,4", 2, {1, 2}},
        {"-5;+6", 3, {-5, 6}},
        {"", 3, {}},
        {"x,1", 3, {}},
        {"7,x", 3, {7}},
        {"99999999999,1", 3, {}},
    };
    for (const auto& c : cases) {
        // The vector starts non-empty to show that the result replaces its contents rather than
        // adding to them.
        std::vector<int> out{42};
        EXPECT_EQ(xml::parse_int_list(c.text, out, c.max), static_cast<int>(c.expected.size())) << c.text;
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

} // namespace
