/*
 * Tests of the bonus descriptions a chameleon speaks as bonuses appear. The fixture wires one
 * ChameleonBonusDesc to one Chameleon and feeds it bonuses through on_bonus_appeared. The tests
 * check that each kind name is spoken once, and only when a chameleon is set and not busy. They
 * also check that the set of described kinds survives a save and load through object streams. A
 * last test checks BonusIcon alone: centring its inner icon and sharing it with a clone.
 */
#include "game/mascot/ChameleonBonusDesc.h"

#include "core/ObjectStream.h"
#include "engine/graphics/Graphics.h"
#include "game/mascot/BonusIcon.h"
#include "game/mascot/Chameleon.h"
#include "MascotDoubles.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

namespace {

using namespace mascottest;
using controls_test::pixel_at;
using Zesty::Point;

class BonusDescTest : public ::testing::Test {
protected:
    BonusDescTest() { descriptions.set_chameleon(&mascot); }

    // Empty when nothing is queued, otherwise the text of the newest phrase.
    std::string spoken() { return mascot.queue().empty() ? "" : mascot.queue().back()->text->text(); }
    // The bonuses live on: their icon pictures are drawn from the phrases.
    void appear(const std::string& kind, bool with_icon = true)
    {
        bonuses.push_back(std::make_unique<KindBonus>(kind, with_icon));
        descriptions.on_bonus_appeared(bonuses.back().get());
    }

    // Members are destroyed in reverse order, so the bonuses outlive the chameleon whose queued
    // phrases hold their icons.
    MascotSkin fixture;
    std::vector<std::unique_ptr<KindBonus>> bonuses;
    lx::Chameleon mascot;
    lx::ChameleonBonusDesc descriptions;
};

TEST_F(BonusDescTest, EachKindNameIsDescribedOnceForSevenSeconds)
{
    appear("jewel");
    EXPECT_EQ(spoken(), "Jewel text");
    EXPECT_FLOAT_EQ(mascot.queue().back()->seconds_left, 7.0f);
    mascot.clear_phrases();
    // The three jewels share their kind name.
    appear("jewel");
    appear("jewel");
    EXPECT_FALSE(mascot.is_busy());
    appear("bomb");
    EXPECT_EQ(spoken(), "Bomb text");
    EXPECT_EQ(descriptions.described(), (std::set<std::string>{"bomb", "jewel"}));
}

TEST_F(BonusDescTest, ABusyChameleonLeavesTheKindForLater)
{
    // The queued phrase makes the chameleon busy, so the bomb is neither spoken nor marked and can
    // be described at its next appearance.
    mascot.say("busy", 0.0f);
    appear("bomb");
    EXPECT_EQ(mascot.queue().size(), 1u);
    EXPECT_TRUE(descriptions.described().empty());
    mascot.clear_phrases();
    appear("bomb");
    EXPECT_EQ(spoken(), "Bomb text");
}

TEST_F(BonusDescTest, WithoutAChameleonNothingIsDescribedOrMarked)
{
    // With no chameleon the kind stays unmarked, so it is still described once a chameleon is set
    // again.
    descriptions.clear_chameleon();
    EXPECT_EQ(descriptions.chameleon(), nullptr);
    appear("bomb");
    EXPECT_FALSE(mascot.is_busy());
    EXPECT_TRUE(descriptions.described().empty());
    descriptions.set_chameleon(&mascot);
    appear("bomb");
    EXPECT_EQ(spoken(), "Bomb text");
}

TEST_F(BonusDescTest, AKindWithoutTextShowsItsKey)
{
    // With no text for the kind, the phrase shows the lookup key itself.
    appear("freeze", false);
    EXPECT_EQ(spoken(), "root/bonus_description/@freeze");
    EXPECT_EQ(mascot.queue().back()->icon, nullptr);
}

TEST_F(BonusDescTest, TheIconStandsCentredOnACellBackground)
{
    appear("x2");
    const auto& phrase = *mascot.queue().back();
    ASSERT_NE(phrase.icon, nullptr);
    const auto* icon = dynamic_cast<const lx::BonusIcon*>(phrase.icon.get());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->size(), Point(30, 30));
    // The small layout's icon place: 600;340 and 8;32.
    const Point at(608, 372);
    EXPECT_EQ(icon->position(), at);
    EXPECT_EQ(icon->inner().position(), Point(at.mX + 12, at.mY + 12));
    EXPECT_TRUE(icon->inner().is_playing());

    Zesty::MemoryImage target;
    target.Create(800, 600);
    target.Clear();
    Zesty::Graphics graphics(&target);
    phrase.icon->draw(&graphics);
    EXPECT_EQ(pixel_at(&target, at.mX + 1, at.mY + 1), cell_colour);
    EXPECT_EQ(pixel_at(&target, at.mX + 29, at.mY + 29), cell_colour);
    EXPECT_EQ(pixel_at(&target, at.mX + 14, at.mY + 14), icon_colour);
    // Just past the 30 by 30 icon the cleared target stays zero.
    EXPECT_EQ(pixel_at(&target, at.mX + 30, at.mY + 30), 0u);
}

TEST_F(BonusDescTest, TheDescribedKindsAreSavedAndReadBack)
{
    appear("jewel");
    mascot.clear_phrases();
    appear("bomb");
    std::stringstream buffer;
    {
        quarn::io::OStream out(buffer.rdbuf());
        descriptions.save(out);
    }
    lx::ChameleonBonusDesc read;
    quarn::io::IStream in(buffer.rdbuf());
    read.load(in);
    EXPECT_EQ(read.described(), descriptions.described());
    // A player who has seen a kind never hears of it again, even in a new game.
    mascot.clear_phrases();
    read.set_chameleon(&mascot);
    KindBonus bonus("jewel");
    read.on_bonus_appeared(&bonus);
    EXPECT_FALSE(mascot.is_busy());
}

TEST(BonusIconAlone, AMovedIconKeepsItsInnerIconCentredAndACloneSharesIt)
{
    MascotSkin fixture;
    KindBonus bonus("bomb");
    lx::BonusIcon icon(*bonus.icon());
    icon.set_size({40, 20});
    icon.set_position({100, 50});
    EXPECT_EQ(icon.inner().position(), Point(117, 57));
    // A clone keeps the size and points at the same inner icon, so updating either one advances
    // both.
    std::unique_ptr<quarn::tinbox::AnimationSpot> copy(icon.clone());
    auto* twin = dynamic_cast<lx::BonusIcon*>(copy.get());
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->size(), Point(40, 20));
    EXPECT_EQ(&twin->inner(), &icon.inner());
    // Advancing either advances the shared inner icon.
    const int before = icon.inner().elapsed_ms();
    twin->update(0.1f);
    EXPECT_GT(icon.inner().elapsed_ms(), before);
}

} // namespace
