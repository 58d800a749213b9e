/*
 * Pins the byte layout the container writers produce, and checks that the readers rebuild equal
 * containers from those bytes. MemoryStreams collects the written bytes, and Reader replays a
 * string as input. Expected bytes are spelled out as u32 words and raw characters. Several tests
 * turn exceptions off with exceptions(0), so they can inspect a container that a failed read left
 * half filled. Shared pointers must come back as single shared objects.
 */
#include "core/ContainerStream.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <set>
#include <vector>

#include "StreamTestTypes.h"

using namespace streamtest;
using quarn::io::Failure;
using quarn::io::Stream;
namespace io = quarn::io;

TEST(ContainerStream, ElementLayouts)
{
    // Each case names itself, writes through a lambda and gives the exact bytes expected, so a new
    // layout is one more entry.
    struct Case {
        const char* what;
        std::function<void(io::OStream&)> write;
        std::string bytes;
    };
    // Every container starts with a u32 count, and a string is its u32 length followed by its
    // characters. Char-to-float maps and char-float pair vectors put a zero word before each key.
    // A uint64 becomes two words, low first: 5 gives u32(5) + u32(0).
    const std::vector<Case> cases = {
        {"empty vector", [](io::OStream& o) { io::write_vector(o, std::vector<int>{}); }, u32(0)},
        {"set of strings", [](io::OStream& o) { io::write_set(o, std::set<std::string>{"b", "a"}); },
         u32(2) + u32(1) + "a" + u32(1) + "b"},
        {"map int to int", [](io::OStream& o) { io::write_map(o, std::map<int, int>{{1, 2}}); },
         u32(1) + u32(1) + u32(2)},
        {"map char to int", [](io::OStream& o) { io::write_map(o, std::map<char, int>{{'a', 3}}); },
         u32(1) + "a" + u32(3)},
        {"map char to float", [](io::OStream& o) { io::write_map(o, std::map<char, float>{{'a', 1.0f}}); },
         u32(1) + u32(0) + "a" + u32(0x3F800000)},
        {"vector of char float pairs",
         [](io::OStream& o) { io::write_vector(o, std::vector<std::pair<char, float>>{{'z', 1.0f}}); },
         u32(1) + u32(0) + "z" + u32(0x3F800000)},
        {"vector of 8-byte values", [](io::OStream& o) { io::write_vector(o, std::vector<std::uint64_t>{5}); },
         u32(1) + u32(5) + u32(0)},
        {"writer takes the caller's count",
         [](io::OStream& o) {
             std::vector<int> v{1, 2};
             // The count 7 is written as given, though only two elements follow, so the writer
             // does not check it against the range.
             io::write_vector(o, v.begin(), v.end(), 7);
         },
         u32(7) + u32(1) + u32(2)},
    };
    for (const auto& c : cases) {
        MemoryStreams s;
        c.write(s.out);
        EXPECT_EQ(s.bytes(), c.bytes) << c.what;
    }
}

TEST(ContainerStream, ValueContainersRoundTrip)
{
    MemoryStreams s;
    const std::vector<std::uint64_t> v8{1, 0xFFFFFFFFFFull};
    const std::list<int> l{3, 4, 5};
    const std::set<std::string> strings{"x", "yy"};
    const std::map<char, int> ci{{'a', 1}, {'b', 2}};
    const std::map<char, float> cf{{'q', 0.5f}};
    const std::vector<std::pair<char, float>> pairs{{'a', 1.5f}, {'a', 2.5f}};
    io::write_vector(s.out, v8);
    io::write_list(s.out, l);
    io::write_set(s.out, strings);
    io::write_map(s.out, ci);
    io::write_map(s.out, cf);
    io::write_vector(s.out, pairs);

    Reader r(s.bytes(), false);
    // v8r starts with one element, so the read must replace it rather than append. 0xFFFFFFFFFF
    // needs more than 32 bits, so its high word must survive the round trip.
    std::vector<std::uint64_t> v8r{9};
    std::list<int> lr;
    std::set<std::string> sr;
    std::map<char, int> cir;
    std::map<char, float> cfr;
    std::vector<std::pair<char, float>> pr;
    io::read_vector(r.in, v8r);
    io::read_list(r.in, lr);
    io::read_set(r.in, sr);
    io::read_map(r.in, cir);
    io::read_map(r.in, cfr);
    io::read_vector(r.in, pr);
    EXPECT_EQ(v8r, v8);
    EXPECT_EQ(lr, l);
    EXPECT_EQ(sr, strings);
    EXPECT_EQ(cir, ci);
    EXPECT_EQ(cfr, cf);
    EXPECT_EQ(pr, pairs);
    // A zero state means no failure bit was set after all six containers were read back to back.
    EXPECT_EQ(r.in.rdstate(), 0);
}

TEST(ContainerStream, RepeatedMapKeys)
{
    // char to int: the last value wins; char to float: the first value stays.
    Reader a(u32(2) + "k" + u32(1) + "k" + u32(2), false);
    std::map<char, int> ci;
    io::read_map(a.in, ci);
    EXPECT_EQ(ci.at('k'), 2);

    Reader b(u32(2) + u32(0) + "k" + u32(0x3F800000) + u32(0) + "k" + u32(0x40000000), false);
    std::map<char, float> cf;
    io::read_map(b.in, cf);
    EXPECT_EQ(cf.at('k'), 1.0f);
}

TEST(ContainerStream, LetterMapsAreOrderedAsSignedBytes)
{
    // Saved letter maps list Cyrillic letters (bytes 0xC0 to 0xFF) before the Latin ones.
    MemoryStreams s;
    // std::map orders the keys by char. Where char is signed, as this expectation requires, '\xE0'
    // is negative and sorts before 'a', and the writer emits the keys in that order.
    io::write_map(s.out, std::map<char, float>{{'a', 1.0f}, {'\xE0', 2.0f}});
    EXPECT_EQ(s.bytes(), u32(2) + u32(0) + "\xE0" + u32(0x40000000) + u32(0) + "a" + u32(0x3F800000));

    Reader r(s.bytes(), false);
    std::map<char, float> read;
    io::read_map(r.in, read);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read.begin()->first, '\xE0');
}

TEST(ContainerStream, CountMarker)
{
    // Vectors and lists take the marker and read the real count after it.
    Reader v(u32(0xFFFFFFFE) + u32(2) + u32(10) + u32(11), false);
    std::vector<int> vr;
    io::read_vector(v.in, vr);
    EXPECT_EQ(vr, (std::vector<int>{10, 11}));

    Reader l(u32(0xFFFFFFFE) + u32(1) + u32(10), false);
    std::list<int> lr;
    io::read_list(l.in, lr);
    EXPECT_EQ(lr, (std::list<int>{10}));

    // A set takes it as a count and stops at the first element that fails, keeping the
    // ones before.
    Reader s(u32(0xFFFFFFFE) + u32(1) + "a" + u32(1) + "b", false);
    // With exceptions off, the failing read sets the fail state instead of throwing, so the partly
    // filled set can be checked.
    s.in.exceptions(0);
    std::set<std::string> sr;
    io::read_set(s.in, sr);
    // Traced: the set takes 0xFFFFFFFE as its count and reads "a" and "b" from their
    // length-prefixed bytes. It then fails on the third element because no bytes remain.
    EXPECT_EQ(sr, (std::set<std::string>{"a", "b"}));
    EXPECT_TRUE(s.in.failed());
}

TEST(ContainerStream, FailureInTheMiddleKeepsEarlierElements)
{
    // Three ints are claimed, but only two whole ints and one stray byte follow.
    Reader r(u32(3) + u32(1) + u32(2) + "\x03", false);
    std::vector<int> v;
    // The count claims more than the data holds: refused before anything is reserved.
    EXPECT_THROW(io::read_vector(r.in, v), Failure);
    EXPECT_TRUE(v.empty());

    Reader l(u32(3) + u32(1) + u32(2) + "\x03", false);
    l.in.exceptions(0);
    std::list<int> lr;
    // No up-front size check refuses the list: 1 and 2 are kept, and the lone byte fails the third
    // read.
    io::read_list(l.in, lr);
    EXPECT_EQ(lr, (std::list<int>{1, 2}));
    EXPECT_TRUE(l.in.failed());
}

TEST(ContainerStream, ReadingEmptiesTheContainerFirst)
{
    Reader r(std::string(), false);
    r.in.exceptions(0);
    std::vector<int> v{1, 2};
    std::set<std::string> s{"a"};
    std::map<char, int> m{{'a', 1}};
    io::read_vector(r.in, v);
    io::read_set(r.in, s);
    io::read_map(r.in, m);
    EXPECT_TRUE(v.empty());
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(m.empty());
}

TEST(ContainerStream, HugeCountsFailWithoutExhaustingMemory)
{
    // Each count asks for far more 8-byte values than the single u32 that follows; 0xFFFFFFFD sits
    // just below the 0xFFFFFFFE marker. No case may reserve any capacity.
    for (std::uint32_t count : {0x7FFFFFFFu, 0xFFFFFFFDu, 100000u}) {
        Reader r(u32(count) + u32(1), false);
        r.in.exceptions(0);
        std::vector<std::uint64_t> v;
        io::read_vector(r.in, v);
        EXPECT_TRUE(r.in.failed()) << count;
        EXPECT_TRUE(v.empty());
        EXPECT_EQ(v.capacity(), 0u);
    }
}

TEST(ContainerStream, SharedPointerElementsShareObjects)
{
    MemoryStreams s;
    {
        auto leaf = std::make_shared<Leaf>(3);
        // leaf appears twice, followed by a null. After reading, v[0] and v[1] must be the same
        // pointer and v[2] must be null.
        std::vector<std::shared_ptr<Leaf>> v{leaf, leaf, nullptr};
        std::list<std::shared_ptr<Leaf>> l{leaf};
        std::map<std::string, std::shared_ptr<Leaf>> named{{"x", leaf}};
        std::map<std::shared_ptr<Leaf>, std::shared_ptr<Leaf>> keyed{{leaf, leaf}};
        std::vector<std::pair<std::shared_ptr<Leaf>, std::int32_t>> pairs{{leaf, 4}};
        io::write_vector(s.out, v);
        io::write_list(s.out, l);
        io::write_map(s.out, named);
        io::write_map(s.out, keyed);
        io::write_vector(s.out, pairs);
    }
    Reader r(s.bytes(), false);
    std::vector<std::shared_ptr<Leaf>> v;
    std::list<std::shared_ptr<Leaf>> l;
    std::map<std::string, std::shared_ptr<Leaf>> named;
    std::map<std::shared_ptr<Leaf>, std::shared_ptr<Leaf>> keyed;
    std::vector<std::pair<std::shared_ptr<Leaf>, std::int32_t>> pairs;
    io::read_vector(r.in, v);
    io::read_list(r.in, l);
    io::read_map(r.in, named);
    io::read_map(r.in, keyed);
    io::read_vector(r.in, pairs);
    ASSERT_EQ(v.size(), 3u);
    ASSERT_NE(v[0], nullptr);
    EXPECT_EQ(v[0], v[1]);
    EXPECT_EQ(v[2], nullptr);
    // The sharing spans containers: the list, both maps and the pairs all hold the object read
    // into v[0].
    EXPECT_EQ(l.front(), v[0]);
    EXPECT_EQ(named.at("x"), v[0]);
    EXPECT_EQ(keyed.at(v[0]), v[0]);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first, v[0]);
    EXPECT_EQ(pairs[0].second, 4);
}

namespace {
// Only cell orders a Hint, so the set sorts by pointer. ignored carries a value that must not
// reach the stream.
struct Hint {
    std::shared_ptr<Leaf> cell;
    int ignored = 0;
    bool operator<(const Hint& o) const { return cell < o.cell; }
};
} // namespace

TEST(ContainerStream, HintCellsWriteOnlyTheirCells)
{
    MemoryStreams s;
    std::set<Hint> hints{{std::make_shared<Leaf>(6), 99}};
    io::write_hint_cells(s.out, hints);
    Reader r(s.bytes(), false);
    std::uint32_t zero = 1, count = 0;
    // zero starts at 1, so a missing leading zero word would show. The zero word and the count
    // come first, then each cell as a shared pointer.
    r.in.read_u32(zero).read_u32(count);
    EXPECT_EQ(zero, 0u);
    ASSERT_EQ(count, 1u);
    std::shared_ptr<Leaf> cell;
    io::read_shared(r.in, cell);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->value, 6);
    // No bytes remain, so nothing of the 99 in ignored was written.
    EXPECT_EQ(r.in.bytes_left(), 0);
}
