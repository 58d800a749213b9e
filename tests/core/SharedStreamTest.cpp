/*
 * Checks how shared_ptr, weak_ptr and RefsHandle values pass through the object stream. The first
 * write of an object gives an object record followed by a block record; later writes of the same
 * object give only the two handles. A reader builds one object per record and keeps it in the
 * stream's table until reset, which is why tests compare use counts after r.in.reset(). The
 * AliveCheck fixture compares the live Node and Leaf counts before and after each test, so a leak
 * or double free fails it.
 */
#include "core/SharedStream.h"

#include <gtest/gtest.h>

#include <sstream>

#include "StreamTestTypes.h"
#include "core/Allocator.h"
#include "support/TestSupport.h"

using namespace streamtest;
using quarn::io::Failure;
using quarn::io::Stream;
namespace io = quarn::io;

namespace {

struct AliveCheck : ::testing::Test {
    // Snapshots the counts instead of expecting zero, so objects still alive from elsewhere do not
    // count against the test.
    void SetUp() override
    {
        nodes = Node::alive;
        leaves = Leaf::alive;
    }
    void TearDown() override
    {
        EXPECT_EQ(Node::alive, nodes) << "nodes leaked or freed twice";
        EXPECT_EQ(Leaf::alive, leaves) << "leaves leaked or freed twice";
    }
    int nodes = 0;
    int leaves = 0;
};

using SharedStreams = AliveCheck;

const std::string block_record_first = u32(0) + u32(4) + "long" + u32(4) + u32(0);

} // namespace

TEST_F(SharedStreams, NullPointersAreTwoNullHandles)
{
    MemoryStreams s;
    std::shared_ptr<Leaf> none;
    std::weak_ptr<Leaf> expired;
    {
        auto gone = std::make_shared<Leaf>(1);
        expired = gone;
    }
    // A null shared pointer and an expired weak pointer are each written as two zero words, four
    // zero words for the pair.
    io::write_shared(s.out, none);
    io::write_weak(s.out, expired);
    EXPECT_EQ(s.bytes(), u32(0) + u32(0) + u32(0) + u32(0));

    Reader r(s.bytes(), false);
    auto held = std::make_shared<Leaf>(5);
    std::weak_ptr<Leaf> w = held;
    io::read_shared(r.in, held); // reading a null releases what the pointer held
    // Reading the null weak record likewise leaves w expired, and neither read fails the stream.
    io::read_weak(r.in, w);
    EXPECT_EQ(held, nullptr);
    EXPECT_TRUE(w.expired());
    EXPECT_EQ(r.in.rdstate(), 0);
}

TEST_F(SharedStreams, TwoPointersToOneObjectShareOneRecordAndOneBlock)
{
    MemoryStreams s;
    auto leaf = std::make_shared<Leaf>(7);
    auto copy = leaf;
    io::write_shared(s.out, leaf);
    io::write_shared(s.out, copy);
    const std::string object_first = u32(2) + u32(0) + u32(22) + "class streamtest::Leaf" + u32(4) + u32(7);
    const std::string block_first = u32(3) + u32(0) + u32(4) + "long" + u32(4) + u32(0);
    // The second write repeats only the handles from the first.
    EXPECT_EQ(s.bytes(), object_first + block_first + u32(2) + u32(3));
    EXPECT_EQ(leaf.use_count(), 3); // two here, one in the stream's table

    Reader r(s.bytes(), false);
    r.in.set_mode(Stream::mode_lengths);
    std::shared_ptr<Leaf> a, b;
    io::read_shared(r.in, a);
    io::read_shared(r.in, b);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->value, 7);
    r.in.reset();
    // After reset the table's copy is released, leaving a and b as the only owners.
    EXPECT_EQ(a.use_count(), 2);
}

TEST_F(SharedStreams, BlockBodyIsAlwaysZeroAndTheUseCountIsKept)
{
    auto leaf = std::make_shared<Leaf>(1);
    quarn::RefsHandle<Leaf> handle(new Leaf(2));
    quarn::RefsHandle<Leaf> second = handle;
    MemoryStreams s;
    // Writing must not change the counts, and the block body written is zero even though use is 2.
    io::write_refs(s.out, handle);
    EXPECT_EQ(handle.block()->use, 2);
    const std::string bytes = s.bytes();
    EXPECT_EQ(bytes.substr(bytes.size() - 4), u32(0));
}

TEST_F(SharedStreams, SelfReferenceThroughAWeakPointerIsOneObject)
{
    MemoryStreams s;
    {
        auto node = std::make_shared<Node>(3);
        // back is a weak_ptr, so the node refers to itself without keeping itself alive.
        node->back = node;
        io::write_shared(s.out, node);
    }
    // Outer object record, inner object handle with the block in full, outer block handle.
    const std::string bytes = s.bytes();
    EXPECT_EQ(bytes.substr(bytes.size() - 4), u32(3));

    Reader r(bytes, false);
    r.in.set_mode(Stream::mode_lengths);
    std::shared_ptr<Node> node;
    io::read_shared(r.in, node);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->back.lock(), node);
    r.in.reset();
    // Once the table lets go, only node owns the object, and the weak self link still resolves to
    // it.
    EXPECT_EQ(node.use_count(), 1);
    EXPECT_EQ(node->back.lock(), node);
    node->back.reset();
}

TEST_F(SharedStreams, CycleThroughSharedAndWeakPointersRoundTrips)
{
    MemoryStreams s;
    {
        auto a = std::make_shared<Node>(1);
        auto b = std::make_shared<Node>(2);
        // a owns b and b owns the third node, while the back links are weak, so nothing forms a
        // strong cycle.
        a->next = b;
        b->back = a;
        b->next = std::make_shared<Node>(3);
        b->next->back = b;
        io::write_shared(s.out, a);
        // b was already written inside a, so this write adds only handles and reads back as the
        // same object as a->next.
        io::write_shared(s.out, b);
    }
    Reader r(s.bytes(), false);
    r.in.set_mode(Stream::mode_lengths);
    std::shared_ptr<Node> a, b;
    io::read_shared(r.in, a);
    io::read_shared(r.in, b);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->back.lock(), a);
    ASSERT_NE(b->next, nullptr);
    EXPECT_EQ(b->next->value, 3);
    EXPECT_EQ(b->next->back.lock(), b);
}

TEST_F(SharedStreams, ObjectReachedFirstByWeakThenSharedStaysOne)
{
    MemoryStreams s;
    auto target = std::make_shared<Node>(9);
    std::weak_ptr<Node> weak = target;
    io::write_weak(s.out, weak);
    // The object was written in full at the weak write, so this shared write only refers back to
    // it.
    io::write_shared(s.out, target);
    target.reset();

    Reader r(s.bytes(), false);
    r.in.set_mode(Stream::mode_lengths);
    std::weak_ptr<Node> w;
    std::shared_ptr<Node> p;
    io::read_weak(r.in, w);
    io::read_shared(r.in, p);
    EXPECT_EQ(w.lock(), p);
    r.in.reset();
    // After reset p still owns the object, so w stays valid.
    EXPECT_FALSE(w.expired());
}

TEST_F(SharedStreams, ObjectReachedOnlyByWeakLivesUntilTheStreamLetsGo)
{
    MemoryStreams s;
    {
        auto target = std::make_shared<Node>(4);
        io::write_weak(s.out, std::weak_ptr<Node>(target));
        s.out.reset();
    }
    std::weak_ptr<Node> w;
    {
        Reader r(s.bytes(), false);
        r.in.set_mode(Stream::mode_lengths);
        // After reading, only the stream holds the object, which is why w has not expired yet.
        io::read_weak(r.in, w);
        ASSERT_FALSE(w.expired());
        EXPECT_EQ(w.lock()->value, 4);
        // Inserting the object the stream already keeps leaves the set at one entry.
        r.in.keep_alive_set().insert(std::static_pointer_cast<void>(w.lock()));
        EXPECT_EQ(r.in.keep_alive_set().size(), 1u); // one copy per object
    }
    // Destroying the reader dropped its hold, and nothing else owned the object.
    EXPECT_TRUE(w.expired());
}

TEST_F(SharedStreams, SkippedObjectGivesAnEmptyPointer)
{
    std::string bytes;
    {
        // The factory exists only while writing, so the reader cannot build a Stranger and must
        // skip its record.
        quarn::Factory<Stranger> temporary("class streamtest::Stranger");
        MemoryStreams s;
        auto stranger = std::make_shared<Stranger>();
        io::write_shared(s.out, stranger);
        io::write_shared(s.out, stranger);
        s.out.write_u32(55);
        bytes = s.bytes();
    }
    Reader r(bytes, false);
    r.in.set_mode(Stream::mode_lengths);
    // Even with exceptions on, skipping fails softly: both pointers come back empty and the 55
    // written after them is still read.
    r.in.exceptions(Stream::badbit | Stream::failbit);
    std::shared_ptr<Stranger> a, b;
    io::read_shared(r.in, a);
    io::read_shared(r.in, b);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    std::uint32_t v = 0;
    r.in.read_u32(v);
    EXPECT_EQ(v, 55u);
}

TEST_F(SharedStreams, ObjectOfAnotherClassIsRefused)
{
    MemoryStreams s;
    io::write_shared(s.out, std::make_shared<Leaf>(1));
    s.out.reset();
    // Run twice, without and with exceptions. Without them, the held Node is released and the
    // pointer left null; with them, Failure is thrown. Either way the stream is marked failed.
    for (int mask : {0, Stream::default_exceptions}) {
        Reader r(s.bytes(), false);
        r.in.set_mode(Stream::mode_lengths);
        r.in.exceptions(mask);
        std::shared_ptr<Node> node = std::make_shared<Node>(0);
        if (mask) {
            EXPECT_THROW(io::read_shared(r.in, node), Failure);
        } else {
            io::read_shared(r.in, node);
            EXPECT_EQ(node, nullptr);
        }
        EXPECT_TRUE(r.in.failed());
    }
}

TEST_F(SharedStreams, StoredBlockSizeOtherThanFourIsRefused)
{
    // Only a four-byte block body is accepted. Every other size, even with its bytes present, must
    // throw and leave the pointer empty.
    for (std::uint32_t size : {0u, 3u, 8u, 5000u}) {
        const std::string bytes = u32(2) + u32(0) + u32(22) + "class streamtest::Leaf" + u32(4) + u32(1) +
                                  u32(3) + u32(0) + u32(4) + "long" + u32(size) + std::string(size, '\0');
        Reader r(bytes, false);
        r.in.set_mode(Stream::mode_lengths);
        std::shared_ptr<Leaf> leaf;
        EXPECT_THROW(io::read_shared(r.in, leaf), Failure) << size;
        EXPECT_EQ(leaf, nullptr);
    }
}

TEST_F(SharedStreams, DamagedUseCountNeverDeletesAnOwnedObject)
{
    // The block body claims a use count of -1; the reader ignores it.
    const std::string bytes = u32(2) + u32(0) + u32(22) + "class streamtest::Leaf" + u32(4) + u32(1) +
                              u32(3) + u32(0) + u32(4) + "long" + u32(4) + u32(0xFFFFFFFF) + u32(2) + u32(3);
    Reader r(bytes, false);
    r.in.set_mode(Stream::mode_lengths);
    std::shared_ptr<Leaf> a, b;
    io::read_shared(r.in, a);
    // The trailing handles name the same object, so a and b must be equal and the Leaf must keep
    // its value.
    io::read_shared(r.in, b);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->value, 1);
}

TEST_F(SharedStreams, BlockHandleNamingAnObjectIsRefused)
{
    // The block record points at the object's own handle.
    const std::string bytes = u32(2) + u32(0) + u32(22) + "class streamtest::Leaf" + u32(4) + u32(1) + u32(2);
    Reader r(bytes, false);
    r.in.set_mode(Stream::mode_lengths);
    std::shared_ptr<Leaf> leaf;
    EXPECT_THROW(io::read_shared(r.in, leaf), Failure);
    EXPECT_EQ(leaf, nullptr);
}

TEST_F(SharedStreams, BlockHandleNamingPlainDataIsRefused)
{
    // A plain block of four bytes, then a reference whose block handle names it.
    const std::string bytes = u32(2) + u32(0) + u32(4) + "long" + u32(4) + u32(0) + u32(3) + u32(0) + u32(22) +
                              "class streamtest::Leaf" + u32(4) + u32(1) + u32(2);
    for (int mask : {0, Stream::default_exceptions}) {
        Reader r(bytes, false);
        r.in.set_mode(Stream::mode_lengths);
        r.in.exceptions(mask);
        // The plain block comes back as raw memory, which the test frees with
        // Allocator::deallocate on each pass.
        void* plain = r.in.read_blob();
        ASSERT_NE(plain, nullptr);
        std::shared_ptr<Leaf> leaf;
        if (mask)
            EXPECT_THROW(io::read_shared(r.in, leaf), Failure);
        else
            io::read_shared(r.in, leaf);
        EXPECT_EQ(leaf, nullptr);
        EXPECT_TRUE(r.in.failed());
        quarn::Allocator::deallocate(plain);
    }
}

TEST_F(SharedStreams, TruncatedBlockDeletesTheNewObjectOnly)
{
    MemoryStreams s;
    auto shared = std::make_shared<Leaf>(1);
    io::write_shared(s.out, shared);
    const std::string whole = s.bytes();
    // A second reference to the same object, with a new block whose body is cut off.
    const std::string bytes = whole + u32(2) + u32(9) + u32(0) + u32(4) + "long" + u32(4) + "\0\0";
    for (int mask : {0, Stream::default_exceptions}) {
        Reader r(bytes, false);
        r.in.set_mode(Stream::mode_lengths);
        r.in.exceptions(mask);
        std::shared_ptr<Leaf> first, second;
        io::read_shared(r.in, first);
        ASSERT_NE(first, nullptr);
        if (mask)
            EXPECT_THROW(io::read_shared(r.in, second), Failure);
        else
            io::read_shared(r.in, second);
        EXPECT_EQ(second, nullptr);
        EXPECT_EQ(first->value, 1); // still alive and owned once
    }
    // A truncated block after a new object: the object goes too.
    const std::string cut = whole.substr(0, whole.size() - 2);
    Reader r(cut, false);
    r.in.set_mode(Stream::mode_lengths);
    std::shared_ptr<Leaf> lost;
    // AliveCheck then confirms that the Leaf built from the cut record was freed.
    EXPECT_THROW(io::read_shared(r.in, lost), Failure);
}

TEST_F(SharedStreams, LookupsInAFreshTableAnswerEmpty)
{
    MemoryStreams s;
    auto leaf = std::make_shared<Leaf>(1);
    // A table that has recorded nothing answers each lookup with an empty result or false.
    auto& table = s.out.boost_registry();
    EXPECT_FALSE(table.find_refs(leaf).object());
    quarn::RefsHandle<Leaf> none;
    EXPECT_EQ(table.find_shared(none), nullptr);
    EXPECT_FALSE(table.owns(leaf.get()));
}

TEST_F(SharedStreams, SharedGraphMatchesHandDerivedBytes)
{
    MemoryStreams s;
    s.out.write_header();
    {
        auto a = std::make_shared<Node>(1);
        a->next = std::make_shared<Node>(2);
        a->next->back = a;
        io::write_shared(s.out, a);
    }
    s.out.reset();
    // The fixture holds the expected bytes. Writing must match them exactly, and reading them must
    // rebuild the same graph.
    const std::string expected = hex_fixture("shared_graph.hex");
    EXPECT_EQ(s.bytes(), expected);

    Reader r(expected);
    std::shared_ptr<Node> a;
    io::read_shared(r.in, a);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->next, nullptr);
    EXPECT_EQ(a->value, 1);
    EXPECT_EQ(a->next->value, 2);
    EXPECT_EQ(a->next->back.lock(), a);
    // A bytes_left of 0 shows the reader consumed every byte, with none left over.
    EXPECT_EQ(r.in.bytes_left(), 0);
}
