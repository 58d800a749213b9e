/*
 * Tests property holders and the overlay that shows and drags them. A holder reads "position" and
 * "dimensions" from its property group as two integers, and it writes a moved position back as "x;
 * y" text. The overlay is a widget added over the whole app while shown. It hit-tests its holder
 * list, tracks a hovered holder and a dragged holder from mouse events, and paints a highlight for
 * one of them. A process-wide pointer names the current overlay, which counts as active only while
 * shown; destroying that overlay clears the pointer.
 */
#include "tinbox/TinboxVisualHoldersManager.h"

#include "core/Properties.h"
#include "engine/ZestyAppBase.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "engine/widget/WidgetManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using quarn::properties::Properties;
using quarn::properties::Property;
using quarn::properties::PropertyManager;
using quarn::tinbox::PropertyHolder;
using quarn::tinbox::TinboxVisualHoldersManager;
using Zesty::Point;
using Zesty::Rect;

// The group is always named "root/holder"; both texts are stored unparsed, so holders see exactly
// the strings the tests give.
std::shared_ptr<Properties> make_group(const std::string& position, const std::string& dimensions)
{
    auto properties = std::make_shared<Properties>("root/holder");
    properties->add_property(std::make_shared<Property>("position", position));
    properties->add_property(std::make_shared<Property>("dimensions", dimensions));
    return properties;
}

// A holder drawn where its position property says.
class TestHolder : public PropertyHolder {
public:
    // Holders are pickable unless a test passes false.
    TestHolder(const std::string& position, const std::string& dimensions, bool pickable = true)
        : PropertyHolder(make_group(position, dimensions)), pickable(pickable)
    {
    }
    // Uses the parsed position as the screen origin, so hit-testing and the property agree.
    Point screen_origin() override { return position(); }
    bool is_pickable() override { return pickable; }
    bool pickable;
};

std::string position_text(const PropertyHolder& holder)
{
    const Property* property = holder.group()->find_property("position");
    return property ? property->value : "<none>";
}

// Only two integers separated by "; " or "," are accepted. Three numbers, one number, empty text
// and non-numbers all read as (0, 0).
TEST(PropertyHolderTest, ReadsExactlyTwoIntegers)
{
    struct Case {
        const char* text;
        Point expected;
    };
    for (const Case& c : {Case{"3; 4", Point(3, 4)}, Case{"-5,6", Point(-5, 6)}, Case{"1;2;3", Point(0, 0)},
                          Case{"7", Point(0, 0)}, Case{"", Point(0, 0)}, Case{"x; y", Point(0, 0)}}) {
        // The same text goes to both properties, so both readers see every case.
        TestHolder holder(c.text, c.text);
        EXPECT_EQ(holder.position(), c.expected) << c.text;
        EXPECT_EQ(holder.dimensions(), c.expected) << c.text;
    }

    // A group without the properties reads (0, 0).
    class Bare : public PropertyHolder {
    public:
        Bare() : PropertyHolder(std::make_shared<Properties>("root/bare")) {}
        Point screen_origin() override { return Point(); }
        bool is_pickable() override { return true; }
    };
    Bare bare;
    EXPECT_EQ(bare.position(), Point(0, 0));
    EXPECT_EQ(bare.dimensions(), Point(0, 0));
    // Setting a position works on a group that had no position property yet: the value reads back.
    bare.set_position(Point(2, 3));
    EXPECT_EQ(bare.position(), Point(2, 3));
}

// The position is written as "x; y" with a semicolon and a space, with the sign kept, and the
// registered manager is marked changed.
TEST(PropertyHolderTest, SettingThePositionWritesTextAndMarksTheManagerChanged)
{
    PropertyManager manager;
    PropertyManager::set_instance(&manager);
    TestHolder holder("1; 2", "10; 10");
    holder.set_position(Point(-3, 40));
    EXPECT_EQ(position_text(holder), "-3; 40");
    EXPECT_EQ(holder.position(), Point(-3, 40));
    EXPECT_TRUE(manager.changed());
    // Cleared before the local manager goes out of scope.
    PropertyManager::set_instance(nullptr);
}

class HoldersOverlayTest : public ::testing::Test {
protected:
    // Hides the overlay and clears the global pointer, so no test leaves a widget on the app or a
    // pointer to a destroyed overlay.
    void TearDown() override
    {
        overlay.hide();
        quarn::tinbox::set_holders_overlay(nullptr);
    }

    // Declared before the overlay, so the app outlives it.
    Zesty::ZestyAppBase app;
    TinboxVisualHoldersManager overlay;
};

TEST_F(HoldersOverlayTest, ShowCoversTheAppOnceAndHideTakesItAway)
{
    app.mWidth = 800;
    app.mHeight = 600;
    EXPECT_FALSE(overlay.is_shown());
    EXPECT_EQ(quarn::tinbox::holders_overlay(), nullptr);
    EXPECT_FALSE(quarn::tinbox::holders_overlay_active());
    // Registering the overlay alone does not make it active; only showing it does.
    quarn::tinbox::set_holders_overlay(&overlay);
    EXPECT_EQ(quarn::tinbox::holders_overlay(), &overlay);
    EXPECT_FALSE(quarn::tinbox::holders_overlay_active());

    overlay.show();
    // Showing twice still adds a single widget, sized from the app's width and height at the time
    // of showing.
    overlay.show();
    EXPECT_TRUE(overlay.is_shown());
    EXPECT_TRUE(app.mWidgetManager->HasWidget(&overlay.impl()));
    EXPECT_EQ(overlay.impl().mWidth, 800);
    EXPECT_EQ(overlay.impl().mHeight, 600);
    EXPECT_TRUE(quarn::tinbox::holders_overlay_active());

    // Shown with no holders it draws nothing.
    Zesty::Image screen;
    Zesty::Graphics graphics(&screen);
    EXPECT_NO_THROW(overlay.impl().Paint(&graphics));

    overlay.hide();
    EXPECT_FALSE(overlay.is_shown());
    EXPECT_FALSE(app.mWidgetManager->HasWidget(&overlay.impl()));
    EXPECT_FALSE(quarn::tinbox::holders_overlay_active());
    // Hiding an overlay that is already hidden changes nothing.
    overlay.hide();
    EXPECT_FALSE(overlay.is_shown());
}

// Destroying the registered overlay sets holders_overlay() back to null.
TEST(HoldersOverlayLifetimeTest, DestroyingTheActiveOverlayClearsIt)
{
    {
        TinboxVisualHoldersManager overlay;
        quarn::tinbox::set_holders_overlay(&overlay);
    }
    EXPECT_EQ(quarn::tinbox::holders_overlay(), nullptr);
    EXPECT_FALSE(quarn::tinbox::holders_overlay_active());
}

// Later holders in the list lie on top. At (15, 15) both below and above cover the point, and
// above wins. The unpickable holder covers every point tested but is never returned. A holder
// covers x from its position up to, but not including, position plus width: 10 + 20 = 30 is
// outside, 29 is inside.
TEST_F(HoldersOverlayTest, PicksTheLastPickableHolderUnderThePoint)
{
    auto& impl = overlay.impl();
    auto below = std::make_shared<TestHolder>("0; 0", "20; 20");
    auto above = std::make_shared<TestHolder>("10; 10", "20; 20");
    auto hidden = std::make_shared<TestHolder>("0; 0", "50; 50", false);
    // The holder list is filled directly through impl, bypassing however the overlay normally
    // gathers holders.
    impl.holders = {below, above, hidden};
    EXPECT_EQ(impl.holder_at(5, 5), below.get());
    EXPECT_EQ(impl.holder_at(15, 15), above.get());
    EXPECT_EQ(impl.holder_at(29, 29), above.get());
    EXPECT_EQ(impl.holder_at(30, 15), nullptr); // right edge is outside
    EXPECT_EQ(impl.holder_at(40, 40), nullptr);
    EXPECT_EQ(impl.holder_at(-1, 5), nullptr);
}

TEST_F(HoldersOverlayTest, DraggingWithTheLeftButtonMovesTheHolder)
{
    auto& impl = overlay.impl();
    auto holder = std::make_shared<TestHolder>("10; 10", "20; 20");
    impl.holders = {holder};

    // Hover follows plain mouse moves and becomes null off every holder.
    impl.MouseMoved(15, 15);
    EXPECT_EQ(impl.hovered, holder.get());
    impl.MouseMoved(50, 50);
    EXPECT_EQ(impl.hovered, nullptr);

    // The right button picks nothing.
    impl.MouseDownButton(15, 15, 1, 1);
    EXPECT_EQ(impl.dragged, nullptr);
    impl.MouseDragged(20, 20);
    EXPECT_EQ(position_text(*holder), "10; 10");

    // Button 0 is the left button; pressing it over the holder starts the drag.
    impl.MouseDownButton(15, 15, 0, 1);
    EXPECT_EQ(impl.dragged, holder.get());
    // The new position is the position at the press plus the mouse travel since the press: (10,
    // 10) + (18 - 15, 11 - 15) = (13, 6).
    impl.MouseDragged(18, 11);
    EXPECT_EQ(position_text(*holder), "13; 6");
    impl.MouseDragged(20, 20);
    EXPECT_EQ(position_text(*holder), "15; 15");
    // Releasing another button does not end the drag; only releasing button 0 does.
    impl.MouseUpButton(20, 20, 1, 1);
    EXPECT_EQ(impl.dragged, holder.get());
    impl.MouseUpButton(20, 20, 0, 1);
    EXPECT_EQ(impl.dragged, nullptr);
    // With no drag in progress, a later drag event leaves the holder where it is.
    impl.MouseDragged(40, 40);
    EXPECT_EQ(position_text(*holder), "15; 15");
}

TEST_F(HoldersOverlayTest, AnUnreadablePositionDragsFromZero)
{
    auto& impl = overlay.impl();
    // Three numbers read as (0, 0); the holder is placed by its own origin.
    class Fixed : public TestHolder {
    public:
        Fixed() : TestHolder("1; 2; 3", "10; 10") {}
        Point screen_origin() override { return Point(100, 100); }
    };
    auto holder = std::make_shared<Fixed>();
    impl.holders = {holder};
    // The press hits because screen_origin (100, 100) with dimensions (10, 10) covers (105, 105).
    // The drag then adds the mouse travel (5, 5) to the position read as (0, 0), so the origin is
    // used only for hitting.
    impl.MouseDownButton(105, 105, 0, 1);
    ASSERT_EQ(impl.dragged, holder.get());
    impl.MouseDragged(110, 110);
    EXPECT_EQ(position_text(*holder), "5; 5");
}

// Records the rectangles filled, with their colours.
class FillRecorder : public Zesty::Image {
public:
    FillRecorder()
    {
        mWidth = 800;
        mHeight = 600;
    }
    // Records every rectangle fill instead of drawing it; the mode argument is ignored.
    void FillRect(const Rect& rect, const Zesty::Color& color, Zesty::DrawMode) override
    {
        fills.emplace_back(rect, color);
    }
    std::vector<std::pair<Rect, Zesty::Color>> fills;
};

// With nothing hovered or dragged nothing is filled. The highlight fills a rectangle one pixel
// smaller than the dimensions, (30, 40) giving width 29 and height 39, in translucent white, then
// draws the outline as red fills. Afterwards the graphics colour is back to what was set before.
TEST_F(HoldersOverlayTest, HighlightsTheDraggedOrHoveredHolder)
{
    auto& impl = overlay.impl();
    auto first = std::make_shared<TestHolder>("10; 20", "30; 40");
    auto second = std::make_shared<TestHolder>("200; 200", "5; 5");
    impl.holders = {first, second};

    FillRecorder screen;
    Zesty::Graphics graphics(&screen);
    graphics.SetColor(Zesty::Color(1, 2, 3, 4));
    impl.Paint(&graphics);
    EXPECT_TRUE(screen.fills.empty());

    impl.MouseMoved(15, 25);
    impl.Paint(&graphics);
    ASSERT_FALSE(screen.fills.empty());
    EXPECT_EQ(screen.fills[0].first, Rect(10, 20, 29, 39));
    EXPECT_EQ(screen.fills[0].second, Zesty::Color(255, 255, 255, 75));
    for (std::size_t i = 1; i < screen.fills.size(); ++i)
        EXPECT_EQ(screen.fills[i].second, Zesty::Color(255, 0, 0, 255));
    EXPECT_GT(screen.fills.size(), 1u); // the outline
    EXPECT_EQ(graphics.GetColor(), Zesty::Color(1, 2, 3, 4));

    // The dragged holder wins over the hovered one and is fainter.
    screen.fills.clear();
    // A left press on second starts dragging it; moving over first afterwards does not move the
    // highlight away from second.
    impl.MouseDownButton(201, 201, 0, 1);
    impl.MouseMoved(15, 25);
    impl.Paint(&graphics);
    ASSERT_FALSE(screen.fills.empty());
    // Dimensions (5, 5) give a 4 x 4 fill, in white with alpha 25 where the hovered fill uses 75.
    EXPECT_EQ(screen.fills[0].first, Rect(200, 200, 4, 4));
    EXPECT_EQ(screen.fills[0].second, Zesty::Color(255, 255, 255, 25));
}

} // namespace
