#include "core/Factory.h"
#include "tinbox/ConfigFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

// The objects below register themselves from files of a module that nothing references;
// the suite links that module the way the program links its modules.
namespace {

TEST(LinkedRegistrationTest, FindsAFactoryDefinedAloneInItsFile)
{
    quarn::AbstractFactory* factory = quarn::AbstractFactory::find("class quarn::lexorb::LoneRecord");
    ASSERT_NE(factory, nullptr) << "the factory's file was dropped when the program was linked";
    std::unique_ptr<quarn::io::Object> object(factory->create_object());
    EXPECT_NE(object, nullptr);
}

TEST(LinkedRegistrationTest, KeepsAConfigurationValueDefinedAloneInItsFile)
{
    const auto& values = quarn::tinbox::user_config().registered_values();
    const bool registered = std::any_of(values.begin(), values.end(), [](const auto* value) {
        return value->key() == "lone_options/@lone_value";
    });
    ASSERT_TRUE(registered) << "the value's file was dropped when the program was linked";
    quarn::tinbox::user_config().reload_all();
    EXPECT_EQ(quarn::tinbox::user_config().get<int>("lone_options/@lone_value", 0), 7);
}

} // namespace
