/*
 * Checks RefsHandle, a counted handle whose control block, a PtrRefsImpl, holds the object
 * pointer, a use count and a weak count. Each handle that holds a block adds one to both counts
 * and takes one from both on release. When use drops to zero, dispose deletes the object; when
 * weak drops to zero, destroy deletes the block, in that order. Tracked and TrackedBlock record
 * these deletions in events, which the fixture clears before each test.
 */
#include "core/PtrRefs.h"

#include <gtest/gtest.h>

#include <vector>

using quarn::PtrRefs;
using quarn::PtrRefsImpl;
using quarn::RefsHandle;

namespace {

// Records the order in which objects and blocks go.
std::vector<std::string> events;

struct Tracked {
    explicit Tracked(int id) : id(id) {}
    virtual ~Tracked() { events.push_back("object " + std::to_string(id)); }
    int id;
};

struct Derived : Tracked {
    explicit Derived(int id, bool& gone) : Tracked(id), gone(gone) {}
    ~Derived() override { gone = true; }
    bool& gone;
};

// A block that reports its own deletion.
struct TrackedBlock : PtrRefsImpl<Tracked*, quarn::CheckedDeleter<Tracked>> {
    using PtrRefsImpl::PtrRefsImpl;
    // Logs "block" so tests can see when the block, and not just the object, is deleted.
    ~TrackedBlock() override { events.push_back("block"); }
};

class PtrRefsTest : public ::testing::Test {
protected:
    void SetUp() override { events.clear(); }
};

TEST_F(PtrRefsTest, EmptyHandleCopiesAndReleasesWithoutCounts)
{
    // A default handle has no block, so copying and releasing it touch no counts and delete
    // nothing.
    RefsHandle<Tracked> empty;
    RefsHandle<Tracked> copy(empty);
    EXPECT_EQ(copy.object(), nullptr);
    EXPECT_EQ(copy.block(), nullptr);
    copy.release();
    EXPECT_FALSE(copy);
    EXPECT_TRUE(events.empty());
}

TEST_F(PtrRefsTest, NewObjectGetsBlockWithOneOfEach)
{
    // Constructing from a raw object makes a fresh block that this handle holds once, giving use 1
    // and weak 1.
    RefsHandle<Tracked> h(new Tracked(1));
    ASSERT_NE(h.block(), nullptr);
    EXPECT_EQ(h.block()->use, 1);
    EXPECT_EQ(h.block()->weak, 1);
    EXPECT_EQ(h->id, 1);
}

TEST_F(PtrRefsTest, TwoHandlesShareOneBlockAndLastReleaseDeletesObjectThenBlock)
{
    // The block starts at 0/0, so the first handle that adopts it brings both counts to 1 and each
    // copy adds one more.
    auto* block = new TrackedBlock(new Tracked(7), 0);
    RefsHandle<Tracked> first(static_cast<Tracked*>(block->object), block);
    EXPECT_EQ(block->use, 1);
    EXPECT_EQ(block->weak, 1);
    RefsHandle<Tracked> second(first);
    EXPECT_EQ(block->use, 2);
    EXPECT_EQ(block->weak, 2);

    first.release();
    EXPECT_EQ(block->use, 1);
    EXPECT_EQ(block->weak, 1);
    EXPECT_TRUE(events.empty());

    // This last release takes use to 0, so the object goes, and weak to 0, so the block follows.
    second.release();
    EXPECT_EQ(events, (std::vector<std::string>{"object 7", "block"}));
    EXPECT_EQ(second.object(), nullptr);
    EXPECT_EQ(second.block(), nullptr);
}

TEST_F(PtrRefsTest, ResetWithCurrentObjectChangesNothingEvenWithAnotherBlock)
{
    auto* block = new TrackedBlock(new Tracked(1), 0);
    RefsHandle<Tracked> h(block->object, block);
    auto* other = new TrackedBlock(nullptr, 3);
    // Resetting to the object already held keeps the current block and ignores the one passed in.
    // That block's 3/3 counts stay untouched, so the test destroys it by hand.
    h.reset(block->object, other);
    EXPECT_EQ(h.block(), block);
    EXPECT_EQ(block->use, 1);
    EXPECT_EQ(other->use, 3);
    EXPECT_EQ(other->weak, 3);
    other->destroy();
}

TEST_F(PtrRefsTest, ResetToNullOnLastReferenceDeletesObjectThenBlock)
{
    auto* block = new TrackedBlock(new Tracked(2), 0);
    RefsHandle<Tracked> h(block->object, block);
    auto* spare = new TrackedBlock(nullptr, 5);
    // Resetting to null drops this handle's only reference, deleting object 2 and then its block.
    h.reset(nullptr, spare);
    EXPECT_EQ(events, (std::vector<std::string>{"object 2", "block"}));
    EXPECT_FALSE(h);
    EXPECT_EQ(h.block(), nullptr);
    EXPECT_EQ(spare->use, 5); // the block given with a null pointer is not touched
    spare->destroy();
}

TEST_F(PtrRefsTest, AssignmentMovesToOtherObject)
{
    RefsHandle<Tracked> a(new Tracked(1));
    RefsHandle<Tracked> b(new Tracked(2));
    // a gives up its only reference to object 1, which is deleted, and then shares b's block,
    // bringing use to 2.
    a = b;
    EXPECT_EQ(events, (std::vector<std::string>{"object 1"}));
    EXPECT_EQ(a.block(), b.block());
    EXPECT_EQ(a.block()->use, 2);
    a = a; // self-assignment is a no-op
    EXPECT_EQ(a.block()->use, 2);
}

TEST_F(PtrRefsTest, WeakOnlyReleaseLeavesObjectUntilHandleGoes)
{
    // A stream-made block starts at 0/0; a handle adopts it, and the registry holds one
    // extra full reference that it gives back by decrementing weak alone.
    auto* object = new Tracked(3);
    auto* block = new TrackedBlock(object, 0);
    RefsHandle<Tracked> h(object, block);
    // Traced: adoption gives 1/1, the extra reference makes 2/2, and giving back weak alone leaves
    // 2/1.
    ++block->use;
    ++block->weak;
    if (--block->weak <= 0)
        PtrRefs::destroy(block);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(block->use, 2);
    EXPECT_EQ(block->weak, 1);

    // use stays above 0 through that block, so the object survives the handle...
    h.release();
    EXPECT_EQ(events, (std::vector<std::string>{"block"}));
    // ...and only the game's own owner deletes it.
    delete object;
    EXPECT_EQ(events, (std::vector<std::string>{"block", "object 3"}));
}

TEST_F(PtrRefsTest, WeakDecrementWithoutUseLetsHandleDeleteBoth)
{
    auto* block = new TrackedBlock(new Tracked(4), 0);
    RefsHandle<Tracked> h(block->object, block);
    // Release then takes use from 1 to 0, deleting the object, and weak from 0 to -1. That is
    // still at or below zero, so the block goes as well.
    --block->weak; // weak now 0 while the handle still holds use 1
    EXPECT_TRUE(events.empty());
    h.release();
    EXPECT_EQ(events, (std::vector<std::string>{"object 4", "block"}));
}

TEST_F(PtrRefsTest, SecondDisposeDoesNothing)
{
    auto* block = new TrackedBlock(new Tracked(5), 0);
    // The first dispose deletes the object; the second finds nothing left to delete.
    block->dispose();
    block->dispose();
    EXPECT_EQ(events, (std::vector<std::string>{"object 5"}));
    // Destroying the block adds only "block", for two events in all, and destroying null adds
    // none.
    PtrRefs::destroy(block);
    PtrRefs::destroy(nullptr);
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(PtrRefsTest, DeleterRunsMostDerivedDestructor)
{
    bool gone = false;
    {
        // Tracked's destructor is virtual, so the deleter's delete through a Tracked* also runs
        // ~Derived, which sets gone.
        RefsHandle<Tracked> h(new Derived(9, gone));
    }
    EXPECT_TRUE(gone);
}

TEST_F(PtrRefsTest, UntypedHandleSharesExistingBlock)
{
    auto* obj = new Tracked(6);
    RefsHandle<Tracked> typed(obj);
    // The void handle joins the typed handle's block, so use is 2 and the object lives until both
    // handles release. That block is an ordinary one, not a TrackedBlock, so no "block" event is
    // logged.
    RefsHandle<void> untyped(static_cast<void*>(obj), typed.block());
    EXPECT_EQ(typed.block()->use, 2);
    typed.release();
    EXPECT_TRUE(events.empty());
    untyped.release();
    EXPECT_EQ(events, (std::vector<std::string>{"object 6"}));
}

} // namespace
