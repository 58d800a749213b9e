// Damaged object streams must fail cleanly: no crash, no sanitizer report, nothing
// leaked, and a failed stream where the damage is detectable.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

#include "CoreTestSupport.h"
#include "StreamTestTypes.h"
#include "core/ContainerStream.h"
#include "core/Factory.h"
#include "core/FileStream.h"
#include "core/StreamRegistry.h"

using namespace streamtest;
using quarn::io::Failure;
using quarn::io::Stream;
namespace io = quarn::io;

namespace {

// Declared ahead so RBranch can hold a weak pointer back to its game.
struct RGame;

// Strong pointers only lead from the game to branches to leaves, and the reader checks
// each object's class, so no damage can make a strong cycle.
struct RBranch : io::Object {
    // Live count of branches, which Counts compares before and after each read to catch leaks and
    // double frees.
    static int alive;
    RBranch() { ++alive; }
    ~RBranch() override { --alive; }
    std::int32_t id = 0;
    std::shared_ptr<Leaf> leaf;
    std::list<std::shared_ptr<Leaf>> extra;
    std::weak_ptr<RGame> owner;
    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;
};

struct RGame : io::Object {
    static int alive;
    RGame() { ++alive; }
    ~RGame() override { --alive; }
    std::string name;
    std::vector<std::shared_ptr<RBranch>> branches;
    std::map<char, float> weights;
    std::set<std::string> words;
    std::weak_ptr<RGame> self;
    // load must read the same fields in the same order as save writes them, ending with the weak
    // self link.
    void save(io::OStream& out) const override
    {
        out.write_string(name);
        io::write_vector(out, branches);
        io::write_map(out, weights);
        io::write_set(out, words);
        io::write_weak(out, self);
    }
    void load(io::IStream& in) override
    {
        in.read_string(name);
        io::read_vector(in, branches);
        io::read_map(in, weights);
        io::read_set(in, words);
        io::read_weak(in, self);
    }
};

int RBranch::alive = 0;
int RGame::alive = 0;

void RBranch::save(io::OStream& out) const
{
    out.write(id);
    io::write_shared(out, leaf);
    io::write_list(out, extra);
    io::write_weak(out, owner);
}

void RBranch::load(io::IStream& in)
{
    in.read(id);
    io::read_shared(in, leaf);
    io::read_list(in, extra);
    io::read_weak(in, owner);
}

// Registers each class under the name the stream records, so the reader can create RBranch and
// RGame objects.
QUARN_STREAM_FACTORY(RBranch, "class streamtest::RBranch");
QUARN_STREAM_FACTORY(RGame, "class streamtest::RGame");

// Builds a game whose branches share one leaf. Branches 0 and 2 use it as leaf, and every branch
// lists it in extra, while branch 1 has a leaf of its own. Each branch's owner and the game's self
// are weak links back to the game. The trailing "end" string lets readers check that reading
// stopped exactly after the graph.
void write_graph(io::OStream& out)
{
    auto game = std::make_shared<RGame>();
    game->name = "saved game";
    game->self = game;
    game->weights = {{'a', 0.5f}, {'z', 2.0f}};
    game->words = {"cat", "dog"};
    auto shared_leaf = std::make_shared<Leaf>(100);
    for (int i = 0; i < 3; ++i) {
        auto branch = std::make_shared<RBranch>();
        branch->id = i;
        branch->leaf = i == 1 ? std::make_shared<Leaf>(i) : shared_leaf;
        branch->extra = {shared_leaf, std::make_shared<Leaf>(10 + i)};
        branch->owner = game;
        game->branches.push_back(branch);
    }
    io::write_shared(out, game);
    out.write_string("end");
    game->self.reset();
}

// Reads the graph back; true when everything read and the tail matched.
bool read_graph(io::IStream& in)
{
    std::shared_ptr<RGame> game;
    io::read_shared(in, game);
    std::string tail;
    in.read_string(tail);
    // True only when the game came back, the tail reads "end" and the stream never failed, since a
    // damaged read can still leave game set.
    return game && tail == "end" && !in.failed();
}

std::string valid_stream()
{
    // A memory buffer open for reading and writing, ending up with the header followed by the
    // graph.
    std::stringbuf buf(std::ios_base::in | std::ios_base::out | std::ios_base::binary);
    io::OStream out(&buf);
    out.write_header();
    write_graph(out);
    return buf.str();
}

struct Counts {
    // Captures the live counts when constructed. same() then shows whether anything created while
    // reading outlived it or was freed twice.
    int games = RGame::alive, branches = RBranch::alive, leaves = Leaf::alive;
    bool same() const { return games == RGame::alive && branches == RBranch::alive && leaves == Leaf::alive; }
};

// Outcome of reading damaged bytes from memory.
enum class Outcome { read, failed };

Outcome read_bytes(const std::string& bytes)
{
    std::stringbuf buf(bytes, std::ios_base::in | std::ios_base::binary);
    io::IStream in(&buf);
    try {
        // Kept inside try as well, because damage in the header itself can throw.
        in.read_header();
        return read_graph(in) ? Outcome::read : Outcome::failed;
    } catch (const Failure&) {
        // A thrown Failure must come with the stream's state set, not only the exception.
        EXPECT_TRUE(in.rdstate() != 0);
        return Outcome::failed;
    }
}

} // namespace

TEST(StreamRobustness, ValidStreamReadsBack)
{
    Counts before;
    EXPECT_EQ(read_bytes(valid_stream()), Outcome::read);
    EXPECT_TRUE(before.same());
}

TEST(StreamRobustness, EveryTruncationOfAFileFails)
{
    coretest::QuietLog quiet;
    testsupport::TempDir dir;
    const std::string path = dir.file("game.dat");
    {
        io::OFStream out(path.c_str(), quarn::open_out | quarn::open_truncate);
        write_graph(out);
    }
    const std::string whole = testsupport::read_file(path);
    ASSERT_GT(whole.size(), 100u);
    Counts before;
    // Every prefix, from empty up to one byte short of the file, must throw Failure and leave the
    // stream failed.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        testsupport::write_file(path, whole.substr(0, size));
        bool threw = false;
        {
            io::IFStream in;
            try {
                // open sits inside try, so a failure while opening an empty or short file also
                // counts as thrown.
                in.open(path.c_str(), quarn::open_in);
                read_graph(in);
            } catch (const Failure&) {
                threw = true;
            }
            EXPECT_TRUE(in.failed()) << "truncated to " << size;
        }
        EXPECT_TRUE(threw) << "truncated to " << size;
        ASSERT_TRUE(before.same()) << "objects leaked or freed twice, truncated to " << size;
    }
}

TEST(StreamRobustness, SingleByteCorruptionsNeverCrash)
{
    coretest::QuietLog quiet;
    const std::string whole = valid_stream();
    const std::size_t span = whole.size();
    Counts before;
    int failed = 0, total = 0;
    for (std::size_t at = 0; at < span; ++at) {
        // XOR with 0x01, 0x80 and 0x7F flips bits, while 0x100 and 0x1FF stand for setting the
        // byte to 0x00 or 0xFF. A change that leaves the byte as it was is skipped and not
        // counted.
        for (int damage : {0x01, 0x80, 0x7F, 0x100, 0x1FF}) {
            std::string bytes = whole;
            const auto original = static_cast<unsigned char>(bytes[at]);
            unsigned char value = damage == 0x100 ? 0x00 : damage == 0x1FF ? 0xFF : original ^ damage;
            if (value == original)
                continue;
            bytes[at] = static_cast<char>(value);
            ++total;
            if (read_bytes(bytes) == Outcome::failed)
                ++failed;
            // Whatever the outcome of each read, the live counts must match.
            ASSERT_TRUE(before.same()) << "objects leaked or freed twice, byte " << at << " set to " << int(value);
        }
    }
    // Most damage to the structure is detected; values in bodies may legitimately change.
    EXPECT_GT(failed, total / 2) << failed << " of " << total;
}

TEST(StreamRobustness, CorruptedHandlesAndLengthsAreRefused)
{
    coretest::QuietLog quiet;
    const std::string whole = valid_stream();
    // The first object record: handle, factory marker, name length, name, body length.
    struct Case {
        std::size_t offset;
        std::uint32_t value;
        const char* what;
    } cases[] = {
        {21, 1, "handle made untracked"},
        {25, 7, "factory id never given"},
        {29, 0, "zero name length"},
        {29, 0xFFFFFFF0u, "huge name length"},
        {29 + 4 + 22, 0x7FFFFFF0u, "body length beyond the data"},
        {29 + 4 + 22, 0, "body length too short"},
    };
    for (const auto& c : cases) {
        std::string bytes = whole;
        // Each case overwrites one four-byte field at a fixed offset in the first record with a
        // value the reader must refuse.
        bytes.replace(c.offset, 4, u32(c.value));
        Counts before;
        EXPECT_EQ(read_bytes(bytes), Outcome::failed) << c.what;
        EXPECT_TRUE(before.same()) << c.what;
    }
}

TEST(StreamRobustness, DeepNestingFailsInsteadOfExhaustingTheStack)
{
    coretest::QuietLog quiet;
    // A header-less chain of nodes, each the next of the one before: every body opens the
    // next object record before its own block record.
    const int depth = 100000;
    const std::string name = "class streamtest::Node";
    std::string bytes;
    for (int k = 0; k < depth; ++k) {
        // Object records get handles 2, 4, 6 and so on (2+2k), and their block records further
        // below get 3, 5, 7 and so on. Only the first record carries the class name.
        bytes += u32(2 + 2 * k);
        bytes += k == 0 ? u32(static_cast<std::uint32_t>(name.size())) + name : u32(0) + u32(1);
        bytes += u32(k);
    }
    bytes += u32(0) + u32(0) + u32(0) + u32(0);
    // Block records are appended innermost first, k counting down, because each inner object
    // closes before the object around it.
    for (int k = depth - 1; k > 0; --k) {
        bytes += u32(3 + 2 * k);
        bytes += k == depth - 1 ? u32(4) + "long" : u32(0) + u32(2);
        bytes += u32(4) + u32(0) + u32(0) + u32(0);
    }
    Counts before;
    {
        std::stringbuf buf(bytes, std::ios_base::in | std::ios_base::binary);
        io::IStream in(&buf);
        in.read_header();
        std::shared_ptr<Node> head;
        // The reader must stop with Failure at its depth limit instead of recursing 100000 levels,
        // and must free every node it had built.
        EXPECT_THROW(io::read_shared(in, head), Failure);
        EXPECT_EQ(head, nullptr);
    }
    EXPECT_TRUE(before.same());
    EXPECT_EQ(Node::alive, 0);

    // A chain within the limit reads back whole.
    std::string shallow;
    const int ok_depth = 100;
    for (int k = 0; k < ok_depth; ++k) {
        shallow += u32(2 + 2 * k);
        shallow += k == 0 ? u32(static_cast<std::uint32_t>(name.size())) + name : u32(0) + u32(1);
        shallow += u32(k);
    }
    shallow += u32(0) + u32(0) + u32(0) + u32(0);
    // Unlike the deep chain, this one is complete down to k=0, so all 100 nodes link up.
    for (int k = ok_depth - 1; k >= 0; --k) {
        shallow += u32(3 + 2 * k);
        shallow += k == ok_depth - 1 ? u32(4) + "long" : u32(0) + u32(2);
        shallow += u32(4) + u32(0);
        if (k > 0)
            shallow += u32(0) + u32(0);
    }
    std::stringbuf buf(shallow, std::ios_base::in | std::ios_base::binary);
    io::IStream in(&buf);
    in.read_header();
    std::shared_ptr<Node> head;
    io::read_shared(in, head);
    int length = 0;
    for (auto n = head; n; n = n->next)
        ++length;
    EXPECT_EQ(length, ok_depth);
    // No failure and no bytes left over show the whole chain was consumed.
    EXPECT_EQ(in.rdstate(), 0);
    EXPECT_EQ(in.bytes_left(), 0);
}

TEST(StreamRobustness, DamagedLegacyStreamsFailCleanly)
{
    coretest::QuietLog quiet;
    std::string whole;
    {
        std::stringbuf buf(std::ios_base::in | std::ios_base::out | std::ios_base::binary);
        io::OStream out(&buf);
        // Registry1 with mode 0 produces the legacy form, and out.reset() releases the writer's
        // hold before the bytes are taken.
        io::Registry1 legacy;
        out.set_registry(&legacy);
        out.set_mode(0);
        write_graph(out);
        out.reset();
        whole = buf.str();
    }
    ASSERT_EQ(read_bytes(whole), Outcome::read);
    Counts before;
    // Every prefix must fail. Byte damage below is only required to leave no leak or double free,
    // since some of it may still read.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        EXPECT_EQ(read_bytes(whole.substr(0, size)), Outcome::failed) << "truncated to " << size;
        ASSERT_TRUE(before.same()) << "truncated to " << size;
    }
    for (std::size_t at = 0; at < whole.size(); ++at) {
        for (int damage : {0x01, 0x80, 0xFF}) {
            std::string bytes = whole;
            bytes[at] = static_cast<char>(static_cast<unsigned char>(bytes[at]) ^ damage);
            read_bytes(bytes);
            ASSERT_TRUE(before.same()) << "byte " << at << " damaged with " << damage;
        }
    }
}

TEST(StreamRobustness, RandomMultiByteDamageFailsCleanly)
{
    coretest::QuietLog quiet;
    const std::string whole = valid_stream();
    std::minstd_rand random(20261214); // fixed seed: the same cases every run
    Counts before;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = whole;
        // One to six bytes change per round, and every fourth round also cuts the stream at a
        // random length.
        const int changes = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < changes; ++i) {
            const std::size_t at = random() % bytes.size();
            // Small numbers are the likeliest to pass as handles, ids and counts.
            bytes[at] = static_cast<char>(random() % 3 == 0 ? random() % 8 : random() % 256);
        }
        if (round % 4 == 0)
            bytes.resize(random() % bytes.size());
        read_bytes(bytes);
        ASSERT_TRUE(before.same()) << "round " << round;
    }
}

TEST(StreamRobustness, DamageAroundSkippedObjectsFailsCleanly)
{
    coretest::QuietLog quiet;
    std::string whole;
    {
        // The factory exists only while writing, so the reader skips each Stranger record.
        quarn::Factory<Stranger> temporary("class streamtest::Stranger");
        std::stringbuf buf(std::ios_base::in | std::ios_base::out | std::ios_base::binary);
        io::OStream out(&buf);
        out.write_header();
        auto leaf = std::make_shared<Leaf>(5);
        auto stranger = std::make_shared<Stranger>();
        io::write_shared(out, leaf);
        io::write_shared(out, stranger);
        io::write_shared(out, leaf);
        io::write_shared(out, stranger);
        out.write_string("end");
        out.reset();
        whole = buf.str();
    }
    // Skipped objects only soft-fail, so reading goes on after them.
    auto read_soft = [](const std::string& bytes) {
        std::stringbuf buf(bytes, std::ios_base::in | std::ios_base::binary);
        io::IStream in(&buf);
        in.exceptions(Stream::badbit | Stream::failbit);
        try {
            in.read_header();
            std::shared_ptr<Leaf> a, b;
            std::shared_ptr<Stranger> c, d;
            io::read_shared(in, a);
            io::read_shared(in, c);
            io::read_shared(in, b);
            io::read_shared(in, d);
            std::string tail;
            in.read_string(tail);
            return a && a == b && !c && !d && tail == "end";
        } catch (const Failure&) {
            return false;
        }
    };
    EXPECT_TRUE(read_soft(whole));
    Counts before;
    for (std::size_t at = 0; at < whole.size(); ++at) {
        for (int damage : {0x01, 0x80, 0xFF}) {
            std::string bytes = whole;
            bytes[at] = static_cast<char>(static_cast<unsigned char>(bytes[at]) ^ damage);
            read_soft(bytes);
            ASSERT_TRUE(before.same()) << "byte " << at;
        }
        // Each prefix is read too, so truncation is tried at every position.
        read_soft(whole.substr(0, at));
        ASSERT_TRUE(before.same()) << "truncated to " << at;
    }
}
