// The global map's pictures, paths and texts in the build's packed game folder, through
// the program's own start-up.
#include "support/PackedGameTest.h"
#include "tinbox/PositionsPath.h"
#include "tinbox/gui/Skin.h"

#include "engine/graphics/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using quarn::tinbox::PositionsPath;
using quarn::tinbox::Skin;

const std::string map_root = "root/global_map";

double distance(const Zesty::Point& a, const Zesty::Point& b)
{
    return std::hypot(a.mX - b.mX, a.mY - b.mY);
}

class GlobalMapData : public gametest::PackedGameTest {
protected:
    Skin& skin() { return *Skin::instance(); }
};

TEST_F(GlobalMapData, PicturesAndLabelsAreThere)
{
    Zesty::Image* map = skin().image(map_root + "/background");
    EXPECT_EQ(map->GetWidth(), 800);
    EXPECT_EQ(map->GetHeight(), 600);
    Zesty::Image* gold = skin().image(map_root + "/mask");
    Zesty::Image* silver = skin().image(map_root + "/mask_silver");
    EXPECT_EQ(gold->GetWidth(), silver->GetWidth());
    EXPECT_EQ(gold->GetHeight(), silver->GetHeight());
    for (const char* label : {"/play/@label", "/menu/@label"})
        EXPECT_TRUE(skin().has_text(map_root + label)) << label;
}

TEST_F(GlobalMapData, RoadLegsJoinNeighbouringPlacesInPairs)
{
    const PositionsPath places(skin().image(map_root + "/levels_pos"));
    const PositionsPath masks(skin().image(map_root + "/masks_pos"));
    ASSERT_GE(places.size(), 8);
    ASSERT_LE(places.size(), 12);
    // An odd path could not build the map; one leg per pair of neighbouring places.
    ASSERT_EQ(masks.size() % 2, 0);
    ASSERT_EQ(masks.size(), 2 * places.size());
    for (int e = 0; e < places.size(); ++e) {
        SCOPED_TRACE("leg " + std::to_string(e));
        const Zesty::Point& start = masks.position(2 * e);
        const Zesty::Point& end = masks.position(2 * e + 1);
        EXPECT_GE(distance(start, end), 80.0);
        EXPECT_LE(distance(start, places.position(e)), 30.0);
        EXPECT_LE(distance(end, places.position((e + 1) % places.size())), 30.0);
    }
    // Every place inside the map sheet, clear of the plates below it.
    for (int i = 0; i < places.size(); ++i) {
        const Zesty::Point& p = places.position(i);
        EXPECT_GT(p.mX, 40) << "place " << i;
        EXPECT_LT(p.mX, 760) << "place " << i;
        EXPECT_GT(p.mY, 40) << "place " << i;
        EXPECT_LT(p.mY, 500) << "place " << i;
    }
}

} // namespace
