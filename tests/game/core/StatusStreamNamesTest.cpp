// A saved game names the clock, the lives and the bottle; a reader finds them only under
// exactly these names.
#include "core/Factory.h"
#include "core/ObjectStream.h"
#include "core/SharedStream.h"
#include "game/core/Bottle.h"
#include "game/core/LevelTime.h"
#include "game/core/Lives.h"

#include "StatusFixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <typeinfo>

using namespace quarn;
using namespace quarn::lexorb;

namespace {

// Each of the three saved classes must be found by its stream name, and the name the factory
// stores for the type must equal that same string; if either side differs, a reader cannot rebuild
// the object.
TEST(StatusStreamNames, EverySavedClassIsRegisteredUnderItsName)
{
    // The expected names are written out in full, so renaming a class or its namespace makes this
    // test fail.
    const std::pair<const std::type_info*, const char*> classes[] = {
        {&typeid(SimpleLevelTime), "class quarn::lexorb::SimpleLevelTime"},
        {&typeid(SimpleLives), "class quarn::lexorb::SimpleLives"},
        {&typeid(Bottle), "class quarn::lexorb::Bottle"},
    };
    for (const auto& [type, name] : classes) {
        EXPECT_NE(AbstractFactory::find(name), nullptr) << name;
        // A null result means the type was never registered, so it is checked before the
        // dereference below.
        const std::string* stored = AbstractFactory::stream_name_of(*type);
        ASSERT_NE(stored, nullptr) << name;
        EXPECT_EQ(*stored, name);
    }
}

TEST(StatusStreamNames, TheClockTheLivesAndTheBottleComeBackThroughTheirFactories)
{
    statustest::StatusSkin skin;
    // Parts built by the object stream's factories take their pictures from the process-wide skin,
    // so the fixture's skin is installed before anything is read back.
    statustest::ProcessSkin installed(skin);
    statustest::LogSink log; // the game's levels file is not in the test's folder
    auto clock = std::make_shared<SimpleLevelTime>(nullptr);
    clock->set(42.0f);
    auto lives = std::make_shared<SimpleLives>();
    lives->add_life();
    auto bottle = std::make_shared<Bottle>();
    bottle->set_drain_k(0.25f);

    // The buffer is opened for both input and output because the same bytes are written first and
    // then read back from the start.
    std::stringbuf buffer(std::ios_base::in | std::ios_base::out | std::ios_base::binary);
    {
        io::OStream out(&buffer);
        out.write_header();
        // The clock and the lives are written through their base-class pointers, so the reader has
        // to pick the concrete class by its stored stream name; the bottle is written as itself.
        io::write_shared(out, std::shared_ptr<LevelTime>(clock));
        io::write_shared(out, std::shared_ptr<Lives>(lives));
        io::write_shared(out, bottle);
        ASSERT_FALSE(out.failed());
    }
    io::IStream in(&buffer);
    in.read_header();
    std::shared_ptr<LevelTime> clock_read;
    std::shared_ptr<Lives> lives_read;
    io::read_shared(in, clock_read);
    io::read_shared(in, lives_read);
    std::shared_ptr<Bottle> bottle_read;
    io::read_shared(in, bottle_read);
    ASSERT_FALSE(in.failed());
    // The cast checks that the factory built a SimpleLevelTime and not just some other LevelTime.
    ASSERT_NE(dynamic_cast<SimpleLevelTime*>(clock_read.get()), nullptr);
    EXPECT_FLOAT_EQ(clock_read->limit(), 42.0f);
    ASSERT_NE(lives_read, nullptr);
    // The count is compared with the original's count after add_life, so the test does not depend
    // on how many lives a new SimpleLives starts with.
    EXPECT_EQ(lives_read->count(), lives->count());
    ASSERT_NE(bottle_read, nullptr);
    EXPECT_EQ(bottle_read->drain_k(), 0.25f);
}

} // namespace
