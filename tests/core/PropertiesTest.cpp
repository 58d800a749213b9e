/*
 * Exercises property groups held by a PropertyManager: how set_value on a property reaches value
 * listeners and manager listeners, how reference properties link one group to another so lookups
 * and change notices cross groups, and how the manager writes its tree to a file and reads it
 * back. Each test builds its tree through the CurrentManager fixture, which installs its manager
 * as the current instance for the test's lifetime. The fixture's group and add helpers create
 * groups on demand.
 */
#include "core/Properties.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "CoreTestSupport.h"
#include "StreamTestTypes.h"
#include "core/File.h"
#include "support/TestSupport.h"

using namespace quarn::properties;
using streamtest::u32;

namespace {

// A manager set as the current instance for the test's lifetime.
struct CurrentManager {
    PropertyManager manager;
    CurrentManager() { PropertyManager::set_instance(&manager); }
    // Runs before the manager member is destroyed, so the current instance does not outlive the
    // manager it points at.
    ~CurrentManager() { PropertyManager::set_instance(nullptr); }

    // Returns the named group, creating it on first use: operator[] inserts an empty slot for an
    // unknown name, and that slot is then filled with a new group. Calling group("ui") twice
    // therefore yields the same object.
    Properties& group(const std::string& name)
    {
        auto& slot = manager.groups()[name];
        if (!slot)
            slot = std::make_shared<Properties>(name);
        return *slot;
    }
    // Creates the group if needed. A reference property is a link whose value names another group.
    // The returned reference stays valid while the group holds the property's shared pointer.
    Property& add(const std::string& group_name, const std::string& name, const std::string& value,
                  bool reference = false)
    {
        auto p = std::make_shared<Property>(name, value);
        p->is_reference = reference;
        group(group_name).add_property(p);
        return *p;
    }
};

struct RecordingListener : ManagerListener {
    std::vector<std::string> seen;
    // Records each notice as "name=value", e.g. "position=3 4", so tests can compare whole
    // sequences.
    void on_property_changed(Property& p) override { seen.push_back(p.name + "=" + p.value); }
};

} // namespace

TEST(Properties, SetValueNotifiesOnlyOnChange)
{
    CurrentManager m;
    RecordingListener listener;
    m.manager.add_listener(&listener);
    Property& p = m.add("ui", "position", "1 2");
    std::vector<std::string> values;
    m.group("ui").add_value_listener("position", [&](const std::string& v) { values.push_back(v); });

    // Setting the value the property already has must notify no one and leave the manager
    // unchanged.
    p.set_value("1 2");
    EXPECT_TRUE(values.empty());
    EXPECT_TRUE(listener.seen.empty());
    EXPECT_FALSE(m.manager.changed());

    p.set_value("3 4");
    EXPECT_EQ(values, std::vector<std::string>{"3 4"});
    EXPECT_EQ(listener.seen, std::vector<std::string>{"position=3 4"});
    EXPECT_TRUE(m.manager.changed());
    // Removed here because listener, declared after m, is destroyed before the manager.
    m.manager.remove_listener(&listener);
}

TEST(Properties, LookupFallsThroughReferredGroupsAndOwnNamesWin)
{
    CurrentManager m;
    m.add("base", "size", "10");
    m.add("base", "color", "red");
    m.add("button", "color", "blue");
    Property& link = m.add("button", "style", "", true);
    // The link is made by setting the reference property's value to the referred group's name.
    link.set_value("base");
    Properties& button = m.group("button");
    // "size" exists only in base, so it is found through the link. "color" exists in both groups,
    // and button's own "blue" wins.
    ASSERT_NE(button.find_property("size"), nullptr);
    EXPECT_EQ(button.find_property("size")->value, "10");
    EXPECT_EQ(button.find_property("color")->value, "blue");
    EXPECT_EQ(button.find_property("missing"), nullptr);
}

TEST(Properties, ReferenceToAMissingGroupUnlinksTheOldOne)
{
    CurrentManager m;
    m.add("base", "size", "10");
    Property& link = m.add("button", "style", "", true);
    link.set_value("base");
    EXPECT_EQ(m.group("button").referred().size(), 1u);
    // Pointing the link at a name with no group drops the old link in both directions, so base's
    // size is no longer visible from button.
    link.set_value("nowhere");
    EXPECT_TRUE(m.group("button").referred().empty());
    EXPECT_TRUE(m.group("base").referrers().empty());
    EXPECT_EQ(m.group("button").find_property("size"), nullptr);
}

TEST(Properties, ChangesInAReferredGroupReachReferrers)
{
    CurrentManager m;
    Property& size = m.add("base", "size", "10");
    std::vector<std::string> heard;
    // Button itself never defines "size", so this listener can hear base's values only through the
    // link.
    m.group("button").add_value_listener("size", [&](const std::string& v) { heard.push_back(v); });
    Property& link = m.add("button", "style", "", true);
    link.set_value("base"); // the new link announces the referred group's values
    EXPECT_EQ(heard, std::vector<std::string>{"10"});
    size.set_value("12");
    EXPECT_EQ(heard, (std::vector<std::string>{"10", "12"}));
}

TEST(Properties, GroupsReferringToEachOtherDoNotRecurseForever)
{
    CurrentManager m;
    m.add("a", "x", "1");
    m.add("b", "y", "2");
    Property& ab = m.add("a", "to_b", "", true);
    Property& ba = m.add("b", "to_a", "", true);
    // After both links the groups refer to each other. The failed lookup of "none" and the single
    // notice below show that both search and change propagation stop instead of going round the
    // cycle.
    ab.set_value("b");
    ba.set_value("a");
    EXPECT_EQ(m.group("a").find_property("y")->value, "2");
    EXPECT_EQ(m.group("b").find_property("x")->value, "1");
    EXPECT_EQ(m.group("a").find_property("none"), nullptr);
    int heard = 0;
    m.group("a").add_value_listener("y", [&](const std::string&) { ++heard; });
    m.group("b").find_property("y")->set_value("3");
    EXPECT_EQ(heard, 1);
}

TEST(Properties, ReplacingAPropertyKeepsTheOrderListSound)
{
    CurrentManager m;
    m.add("g", "a", "1");
    m.add("g", "b", "2");
    // Adding a second "a" replaces the first. The list must hold the new property once, after "b",
    // with no entry for the replaced one.
    m.add("g", "a", "3");
    std::vector<std::string> order;
    for (Property* p : m.group("g").property_list())
        order.push_back(p->name + "=" + p->value);
    EXPECT_EQ(order, (std::vector<std::string>{"b=2", "a=3"}));
}

TEST(Properties, DestroyedGroupLeavesNoDanglingLinks)
{
    CurrentManager m;
    m.add("base", "size", "10");
    m.add("button", "style", "", true).set_value("base");
    // Erasing the map entry drops the group. Button's link to it must go too, leaving no referred
    // group and no "size" through lookup.
    m.manager.groups().erase("base");
    EXPECT_TRUE(m.group("button").referred().empty());
    EXPECT_EQ(m.group("button").find_property("size"), nullptr);
}

TEST(PropertyManager, SaveWritesTheTreeAndLoadReadsItBack)
{
    coretest::QuietLog quiet;
    testsupport::TempDir dir;
    const std::string path = dir.file("sub/props.dat");
    {
        CurrentManager m;
        m.manager.set_file(path.c_str());
        m.add("b", "k", "v");
        m.add("a", "x", "1");
        m.add("a", "w", "2");
        m.manager.save(path.c_str());
    }
    // Each string is a u32 length followed by its characters. Groups appear in name order: "a"
    // comes before "b" although "b" was added first. Properties inside a group keep insertion
    // order, "x" then "w". Each group name is followed by its property count: 2 for "a" and 1 for
    // "b".
    const std::string expected = streamtest::header() + u32(0) + u32(2) +            //
                                 u32(1) + "a" + u32(2) + u32(1) + "x" + u32(1) + "1" + //
                                 u32(1) + "w" + u32(1) + "2" +                          //
                                 u32(1) + "b" + u32(1) + u32(1) + "k" + u32(1) + "v";
    EXPECT_EQ(testsupport::read_file(path), expected);

    CurrentManager m;
    // set_file returns true when the file exists and loads, replacing the tree with the file's
    // contents.
    EXPECT_TRUE(m.manager.set_file(path.c_str()));
    ASSERT_NE(m.manager.find_group("a"), nullptr);
    std::vector<std::string> order;
    for (Property* p : m.manager.find_group("a")->property_list())
        order.push_back(p->name);
    EXPECT_EQ(order, (std::vector<std::string>{"x", "w"}));
    EXPECT_EQ(m.manager.find_group("b")->find_property("k")->value, "v");
}

TEST(PropertyManager, SaveIfChangedAndDestruction)
{
    coretest::QuietLog quiet;
    testsupport::TempDir dir;
    const std::string path = dir.file("props.dat");
    {
        CurrentManager m;
        // The file does not exist yet, so set_file reports false. save_if_changed then writes
        // nothing because nothing has changed.
        EXPECT_FALSE(m.manager.set_file(path.c_str()));
        m.manager.save_if_changed();
        EXPECT_FALSE(quarn::file_exists(path.c_str()));
        // Changing k marks the manager changed, so the next save_if_changed writes the file and
        // clears the flag.
        m.add("g", "k", "v").set_value("w");
        m.manager.save_if_changed();
        EXPECT_TRUE(quarn::file_exists(path.c_str()));
        EXPECT_FALSE(m.manager.changed());
        // This change is never saved explicitly. The read below still finds "z", so destroying the
        // manager writes the pending change.
        m.manager.find_group("g")->find_property("k")->set_value("z");
    }
    CurrentManager m;
    m.manager.set_file(path.c_str());
    EXPECT_EQ(m.manager.find_group("g")->find_property("k")->value, "z");
}

TEST(PropertyManager, DamagedFileLeavesAnEmptyTreeAndTheFileInPlace)
{
    coretest::QuietLog quiet;
    testsupport::TempDir dir;
    const std::string path = dir.file("props.dat");
    // Declares five groups, but the first claims 1000 properties with no data after it, so loading
    // runs out of bytes.
    const std::string damaged = streamtest::header() + u32(0) + u32(5) + u32(1) + "a" + u32(1000);
    testsupport::write_file(path, damaged);
    CurrentManager m;
    // The failed load leaves no groups, and the file on disk still holds the damaged bytes instead
    // of being rewritten.
    EXPECT_FALSE(m.manager.set_file(path.c_str()));
    EXPECT_TRUE(m.manager.groups().empty());
    EXPECT_EQ(testsupport::read_file(path), damaged);
}

TEST(PropertyManager, SetFileOfAMissingPathClearsTheTree)
{
    CurrentManager m;
    m.add("g", "k", "v");
    testsupport::TempDir dir;
    // A missing file also clears the groups that were already there.
    EXPECT_FALSE(m.manager.set_file(dir.file("none.dat").c_str()));
    EXPECT_TRUE(m.manager.groups().empty());
}

TEST(PropertyManager, FailedSaveKeepsThePreviousFile)
{
    coretest::QuietLog quiet;
    testsupport::TempDir dir;
    const std::string path = dir.file("taken");
    // A directory occupies the path, so no file can be written there. save must not throw and must
    // leave the directory in place.
    std::filesystem::create_directory(path);
    CurrentManager m;
    m.add("g", "k", "v");
    EXPECT_NO_THROW(m.manager.save(path.c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(path));
}
