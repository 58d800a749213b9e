/*
 * Exercises the name-keyed factory registry. Each Factory registers under its stream name when
 * constructed, and a newer one with the same name shadows the older until it is destroyed. Lookups
 * rewrite long namespace words in the requested name to their short forms. The tests also check a
 * factory's create, copy and destroy operations and how a type's stream name is found.
 */
#include "core/Factory.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "core/Exception.h"
#include "StreamTestTypes.h"

using quarn::AbstractFactory;
using quarn::Factory;

namespace {

struct Counted : quarn::io::Object {
    int tag = 0;
    Counted() = default;
    // The copy adds 100 to tag, so a test can tell a copy made through uninitialized_copy from the
    // original.
    Counted(const Counted& o) : quarn::io::Object(), tag(o.tag + 100) {}
    void save(quarn::io::OStream&) const override {}
    void load(quarn::io::IStream&) override {}
};

} // namespace

TEST(FactoryRegistry, LaterRegistrationShadowsEarlierUntilDestroyed)
{
    std::optional<Factory<Counted>> first(std::in_place, "class factorytest::Counted");
    EXPECT_EQ(AbstractFactory::find("class factorytest::Counted"), &*first);
    {
        Factory<Counted> second("class factorytest::Counted");
        EXPECT_EQ(AbstractFactory::find("class factorytest::Counted"), &second);
        // shadowed() links the newer registration to the older one, which find returns again once
        // second is destroyed.
        EXPECT_EQ(second.shadowed(), &*first);
    }
    EXPECT_EQ(AbstractFactory::find("class factorytest::Counted"), &*first);
    first.reset();
    EXPECT_EQ(AbstractFactory::find("class factorytest::Counted"), nullptr);
}

TEST(FactoryRegistry, NamesAreExactAndCaseSensitive)
{
    Factory<Counted> f("class factorytest::Exact");
    EXPECT_EQ(AbstractFactory::find(std::string("class factorytest::Exact")), &f);
    EXPECT_EQ(AbstractFactory::find("class factorytest::exact"), nullptr);
    EXPECT_EQ(AbstractFactory::find("class factorytest::Exact "), nullptr);
    // A null name finds nothing rather than failing.
    EXPECT_EQ(AbstractFactory::find(static_cast<const char*>(nullptr)), nullptr);
}

TEST(FactoryRegistry, StoredLongNamespacesFindShortRegistrations)
{
    Factory<Counted> g("class quarn::g::Thing");
    Factory<Counted> both("class quarn::d3d::win::Thing");
    Factory<Counted> long_form("class quarn::windows::Other");

    // The requested "graphics" is shortened to "g" before matching. "direct3d" and "windows"
    // likewise become "d3d" and "win".
    EXPECT_EQ(AbstractFactory::find("class quarn::graphics::Thing"), &g);
    EXPECT_EQ(AbstractFactory::find("class quarn::direct3d::windows::Thing"), &both);
    // Only the looked-up name is rewritten, never the registered one.
    EXPECT_EQ(AbstractFactory::find("class quarn::win::Other"), nullptr);
    EXPECT_EQ(AbstractFactory::find("class quarn::windows::Other"), &long_form);
    EXPECT_EQ(AbstractFactory::find("class quarn::nowhere::Thing"), nullptr);
}

TEST(FactoryRegistry, NormalizeNamespacesReplacesEveryLongForm)
{
    // Each case gives the input, the expected rewrite and whether anything changed. The doubled
    // windows shows that every occurrence is replaced.
    struct Case {
        const char* in;
        const char* out;
        bool changed;
    } cases[] = {
        {"class a::windows::b::windows::C", "class a::win::b::win::C", true},
        {"graphics::mathematics::scene_graph::direct3d::X", "g::math::sg::d3d::X", true},
        {"class quarn::lexorb::SimpleGame", "class quarn::lexorb::SimpleGame", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        std::string name = c.in;
        EXPECT_EQ(quarn::normalize_namespaces(name), c.changed) << c.in;
        EXPECT_EQ(name, c.out);
    }
}

TEST(FactoryRegistry, ReplaceAllGoesLeftToRightOverReplacements)
{
    std::string text = "aaa";
    // Matching resumes after each inserted "aa", so inserted text is never matched again: three a
    // become six.
    EXPECT_TRUE(quarn::replace_all(text, "a", "aa"));
    EXPECT_EQ(text, "aaaaaa");
    text = "abc";
    EXPECT_FALSE(quarn::replace_all(text, "x", "y"));
    // An empty pattern replaces nothing and returns false.
    EXPECT_FALSE(quarn::replace_all(text, "", "y"));
    EXPECT_EQ(text, "abc");
}

TEST(FactoryRegistry, FactoryMakesCopiesAndDestroysObjects)
{
    Factory<Counted> f("class factorytest::Maker");
    auto* made = static_cast<Counted*>(f.create_obj());
    made->tag = 5;
    void* storage = f.allocate();
    // allocate gives raw storage, and uninitialized_copy copy-constructs into it, so tag becomes 5
    // + 100 = 105.
    f.uninitialized_copy(storage, made);
    auto* copy = static_cast<Counted*>(storage);
    EXPECT_EQ(copy->tag, 105);
    f.destroy(made);
    f.destroy(copy);
    f.destroy(nullptr);

    quarn::io::Object* object = f.create_object();
    ASSERT_NE(object, nullptr);
    EXPECT_NE(dynamic_cast<Counted*>(object), nullptr);
    delete object;
}

TEST(FactoryRegistry, DefaultUninitializedCopyThrowsFactoryException)
{
    // This factory keeps the default uninitialized_copy, which throws FactoryExc with its sentence
    // where the class name would go.
    quarn::io::RefsIoFactory<streamtest::Leaf> refs(nullptr);
    char storage[64];
    try {
        refs.uninitialized_copy(storage, storage);
        FAIL() << "no exception";
    } catch (const quarn::FactoryExc& e) {
        EXPECT_STREQ(e.what(),
                     "Factory<q::Factory::uninitialized_copy(): The factory does not support this method.> not found");
    }
}

TEST(FactoryRegistry, StreamNameComesFromTheDeclaredFactory)
{
    // Leaf's stream name is found with no Factory in this scope. Stranger's name is found only
    // while a Factory for it exists.
    const std::string* name = AbstractFactory::stream_name_of(typeid(streamtest::Leaf));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(*name, "class streamtest::Leaf");
    EXPECT_EQ(AbstractFactory::stream_name_of(typeid(streamtest::Stranger)), nullptr);
    {
        Factory<streamtest::Stranger> f("class streamtest::Stranger");
        ASSERT_NE(AbstractFactory::stream_name_of(typeid(streamtest::Stranger)), nullptr);
    }
    EXPECT_EQ(AbstractFactory::stream_name_of(typeid(streamtest::Stranger)), nullptr);
}
