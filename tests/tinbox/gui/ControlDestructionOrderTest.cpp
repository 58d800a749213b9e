/*
 * Checks the debug-only report raised when a parent control is destroyed while children still
 * point at it. The class-wide wrong_destruction_order_count rises once per parent, not once per
 * child, a log line is written and each child is left with no parent. The second test shows that
 * destroying the children first, by scope order or by reset, leaves the count unchanged.
 */
#include "tinbox/gui/Control.h"

#include "../TinboxLogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using quarn::tinbox::Control;

#ifndef NDEBUG
TEST(ControlDestructionOrderTest, AParentDestroyedBeforeItsChildrenIsReportedAndTheChildrenAreDetached)
{
    // The counter belongs to the class and is never reset here, so both tests compare against the
    // value read at their start.
    const int before = Control::wrong_destruction_order_count();
    auto child = std::make_unique<Control>();
    auto other = std::make_unique<Control>();
    {
        Control parent;
        parent.add_child(child.get());
        parent.add_child(other.get());
        ASSERT_EQ(child->parent(), &parent);
    }
    EXPECT_EQ(Control::wrong_destruction_order_count(), before + 1) << "one report per parent";
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_EQ(child->widget()->mParent, nullptr);
    EXPECT_EQ(other->parent(), nullptr);
    EXPECT_NE(tinboxlog::logged().find("A control was destroyed before its child controls"), std::string::npos)
        << tinboxlog::logged();
    // The orphans can still be used and destroyed.
    child->set_size({3, 4});
    child.reset();
    other.reset();
}

TEST(ControlDestructionOrderTest, ChildrenDestroyedFirstAreNotReported)
{
    const int before = Control::wrong_destruction_order_count();
    {
        // Locals die in reverse order, so grandchild and child go before parent.
        Control parent;
        Control child(&parent, "");
        Control grandchild(&child, "");
        ASSERT_EQ(grandchild.parent(), &child);
    }
    {
        Control parent;
        auto child = std::make_unique<Control>(&parent, "");
        child.reset();
        EXPECT_TRUE(parent.widget()->mChildren.empty());
    }
    EXPECT_EQ(Control::wrong_destruction_order_count(), before);
}
#endif

} // namespace
