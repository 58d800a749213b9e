/*
 * Checks that FlatXmlDocument reads an XML file into a flat map whose keys are slash-joined
 * element paths ending in "/@attribute", and that its getters, number conversions and per-element
 * attribute queries read that map. The fixture loads flat.xml before every fixture test. The
 * standalone tests load their own files to cover a missing file, a null path and a malformed file.
 * The expected keys show that child elements drop the root's name, while the root's own attributes
 * keep it.
 */
#include "tinbox/FlatXmlDocument.h"

#include "TinboxLogCapture.h"
#include "TinboxFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using quarn::tinbox::FlatXmlDocument;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

using tinboxtest::fixture;

class FlatXmlDocumentTest : public ::testing::Test {
protected:
    // ASSERT_TRUE stops the test body when the load fails, so every fixture test can rely on the
    // map built from flat.xml.
    void SetUp() override { ASSERT_TRUE(document.load(fixture("flat.xml").c_str())); }
    FlatXmlDocument document;
};

TEST_F(FlatXmlDocumentTest, KeysStartBelowTheRootExceptTheRootsOwn)
{
    // Only the root's attributes carry "root/"; a child of the root is keyed as "bottle/@name",
    // not "root/bottle/@name".
    const FlatXmlDocument::Map expected = {
        {"root/@version", "3"},
        {"bottle/@groups", "5"},  // the later sibling wins
        {"bottle/@name", "green"},
        {"points_calculator/@base", "10"},
        {"points_calculator/group_points/@low", "2"},
        {"points_calculator/group_points/@high", "12abc"},
        {"speed/@value", "1.5"},
    };
    EXPECT_EQ(document.values(), expected);
    EXPECT_TRUE(document.has("bottle/@name"));
    EXPECT_TRUE(document.has_key(std::string("root/@version")));
    EXPECT_FALSE(document.has_key("note"));
}

TEST_F(FlatXmlDocumentTest, GettersFallBackToTheirDefaultsOnlyWhenTheKeyIsAbsent)
{
    EXPECT_EQ(document.get("bottle/@name"), "green");
    // With no default given, an absent key yields the empty string.
    EXPECT_EQ(document.get("bottle/@colour"), "");
    EXPECT_EQ(document.get("bottle/@colour", "red"), "red");
    EXPECT_EQ(document.get_string("speed/@value"), "1.5");
    // The fallback is used only when the key is absent, so the stored "5" wins over 0.
    EXPECT_EQ(document.get_int("bottle/@groups", 0), 5);
    EXPECT_EQ(document.get_int("bottle/@missing", -4), -4);
    EXPECT_FLOAT_EQ(document.get_float("speed/@value", 0.0f), 1.5f);
    EXPECT_FLOAT_EQ(document.get_float("speed/@missing", 2.5f), 2.5f);
}

TEST_F(FlatXmlDocumentTest, OutTextLookupsReplaceTheTextEvenWhenTheKeyIsAbsent)
{
    std::string out = "stale";
    // The out-parameter form assigns out in every case, so "stale" never survives, even for an
    // absent key.
    document.get(out, std::string("bottle/@name"));
    EXPECT_EQ(out, "green");
    document.get(out, std::string("bottle/@colour"));
    EXPECT_EQ(out, "");
    document.get(out, std::string("bottle/@colour"), "red");
    EXPECT_EQ(out, "red");
    // A present key ignores the default "red".
    document.get(out, std::string("bottle/@name"), "red");
    EXPECT_EQ(out, "green");
}

TEST_F(FlatXmlDocumentTest, TextsThatAreNotNumbersThrowTheConversionErrors)
{
    // "12abc" is rejected as a whole rather than read as 12, so trailing characters make the int
    // conversion fail.
    try {
        document.get_int("points_calculator/group_points/@high", 0);
        FAIL() << "no error";
    } catch (const std::domain_error& e) {
        // EXPECT_STREQ compares the messages exactly, including "Int" with a capital and "float"
        // without.
        EXPECT_STREQ(e.what(), "Cannot convert value to Int");
    }
    try {
        document.get_float("bottle/@name", 0.0f);
        FAIL() << "no error";
    } catch (const std::domain_error& e) {
        EXPECT_STREQ(e.what(), "Cannot convert value to float");
    }
}

TEST_F(FlatXmlDocumentTest, ElementAttributesTakeOnlyThatElement)
{
    // out starts with a stale entry to show that element_attributes clears it before filling.
    FlatXmlDocument::Map out{{"stale", "x"}};
    document.element_attributes("points_calculator", out);
    EXPECT_EQ(out, (FlatXmlDocument::Map{{"base", "10"}}));
    // Only the nested element's own attributes are returned, named without the path or the "@";
    // the parent's "base" is left out.
    document.element_attributes("points_calculator/group_points", out);
    EXPECT_EQ(out, (FlatXmlDocument::Map{{"high", "12abc"}, {"low", "2"}}));
    // An unknown element leaves out empty rather than keeping the previous result.
    document.element_attributes("nothing", out);
    EXPECT_TRUE(out.empty());
}

TEST(FlatXmlDocumentLoadTest, MissingFileGivesFalseAndAnEmptyMap)
{
    FlatXmlDocument document;
    // Loading flat.xml first shows that a failed load clears the map instead of keeping the old
    // values.
    ASSERT_TRUE(document.load(fixture("flat.xml").c_str()));
    EXPECT_FALSE(document.load(fixture("absent.xml").c_str()));
    EXPECT_TRUE(document.values().empty());
    EXPECT_FALSE(document.load(nullptr));
}

TEST(FlatXmlDocumentLoadTest, MalformedFileKeepsWhatWasReadAndLogsIt)
{
    TempDir dir;
    write_file(dir.file("level.xml"), "<root>\n<a x=\"1\"/>\n<b y=\"2\">\n</root>\n<c z=\"3\"/>\n");
    FlatXmlDocument document;
    // A malformed file still returns true, unlike a missing file or a null path.
    EXPECT_TRUE(document.load(dir.file("level.xml").c_str()));
    EXPECT_EQ(document.get("a/@x"), "1");
    EXPECT_EQ(document.get("b/@y"), "2");
    EXPECT_FALSE(document.has("c/@z"));
    // The captured log is printed as the failure message if it lacks the file name and line.
    EXPECT_NE(tinboxlog::logged().find("level.xml at line 4"), std::string::npos) << tinboxlog::logged();
}

} // namespace
