// Saved games name these classes; a reader finds them only under exactly these names.
#include "core/Factory.h"
#include "game/bonuses/BonusGenerator.h"
#include "game/bonuses/BonusKinds.h"
#include "game/bonuses/CellBonusApplier.h"
#include "game/bonuses/PointsCalculator.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

using namespace quarn;
using namespace quarn::lexorb;

// A saved object is read back only if its name resolves both ways, so each class is checked in
// both directions.
TEST(BonusStreamNames, EverySavedClassIsRegisteredUnderItsName)
{
    // The names keep the full "class quarn::lexorb::" form, because a reader looks them up
    // character for character.
    const std::pair<const std::type_info*, const char*> classes[] = {
        {&typeid(SimplePointsCalculator), "class quarn::lexorb::SimplePointsCalculator"},
        {&typeid(SimpleBonusGenerator), "class quarn::lexorb::SimpleBonusGenerator"},
        {&typeid(LevelDataBonusGeneratorIniter), "class quarn::lexorb::LevelDataBonusGeneratorIniter"},
        {&typeid(CellBonusApplier), "class quarn::lexorb::CellBonusApplier"},
        {&typeid(BombBonus), "class quarn::lexorb::BombBonus"},
        {&typeid(FreezeTimeBonus), "class quarn::lexorb::FreezeTimeBonus"},
        {&typeid(JewelBonus), "class quarn::lexorb::JewelBonus"},
        {&typeid(LightningBallBonus), "class quarn::lexorb::LightningBallBonus"},
        {&typeid(NewRowArriveBonus), "class quarn::lexorb::NewRowArriveBonus"},
        {&typeid(SotaBonus), "class quarn::lexorb::SotaBonus"},
        {&typeid(X2Bonus), "class quarn::lexorb::X2Bonus"},
    };
    for (const auto& [type, name] : classes) {
        // The name must lead to a factory that can build the class when a saved game is loaded.
        EXPECT_NE(AbstractFactory::find(name), nullptr) << name;
        // This is the reverse lookup used when writing, from the runtime type to the stored name.
        const std::string* stored = AbstractFactory::stream_name_of(*type);
        // Stops this class before the null pointer is dereferenced on the next line.
        ASSERT_NE(stored, nullptr) << name;
        // Writer and reader agree only if the stored name equals the registered one exactly.
        EXPECT_EQ(*stored, name);
    }
}

} // namespace
