/*
 * Tests the binary object stream against exact byte sequences. OStream writes an optional header
 * with a mode word, then each object as a handle. For a first use it adds a factory reference,
 * either an id or a new name, and then the body, with a 32-bit body length in front when
 * mode_lengths is set. IStream reads records back through a registry (Registry2, or the
 * header-less legacy Registry1) and returns the same pointer for a repeated handle. Custom stream
 * buffers push the writer down paths without a position, without seek-back and with short writes.
 * LogCapture collects the messages from the io and exception logs.
 */
#include "core/ObjectStream.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "CoreTestSupport.h"
#include "StreamTestTypes.h"
#include "core/Factory.h"
#include "core/Allocator.h"
#include "core/SharedStream.h"
#include "core/StreamRegistry.h"

using namespace streamtest;
using quarn::io::Failure;
using quarn::io::IStream;
using quarn::io::OStream;
using quarn::io::Stream;

namespace {

// Returns the expected bytes of the graph written in WrittenGraphMatchesHandDerivedBytes, loaded
// from a hex fixture file.
std::string small_graph_fixture()
{
    return hex_fixture("small_graph.hex");
}

// A buffer that takes bytes but cannot tell its position.
class NoSeekBuf : public std::streambuf {
public:
    std::string data;

protected:
    // Appends each character and never reports failure. There is no seek override, so position
    // queries fail and the writer cannot learn where it is.
    int_type overflow(int_type ch) override
    {
        if (!traits_type::eq_int_type(ch, traits_type::eof()))
            data += traits_type::to_char_type(ch);
        return traits_type::not_eof(ch);
    }
};

// A memory buffer that tells its position but cannot seek back.
class NoSeekBackBuf : public std::stringbuf {
protected:
    // Refuses every absolute seek, while relative position queries still work through
    // std::stringbuf.
    pos_type seekpos(pos_type, std::ios_base::openmode) override { return pos_type(off_type(-1)); }
};

// A buffer that takes at most `room` bytes.
class FullBuf : public std::stringbuf {
public:
    explicit FullBuf(std::size_t room) : room_(room) {}

protected:
    // Accepts up to the remaining room and returns fewer bytes than asked once it runs out. With
    // room 6, a first 4-byte write fits and a second one stores only 2 bytes.
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        std::streamsize take = std::min<std::streamsize>(n, static_cast<std::streamsize>(room_));
        room_ -= static_cast<std::size_t>(take);
        return std::stringbuf::xsputn(s, take);
    }

private:
    std::size_t room_;
};

// Routes the io error and warning logs, the default error log and the exception log into one
// captured stream while the object lives, so a test can search the messages.
struct LogCapture {
    coretest::CapturedLog log;
    coretest::Redirect redirect{{&quarn::io_error_log, &quarn::io_warning_log, &quarn::default_error_log,
                                 &quarn::exception_log},
                                log.stream()};
    std::string text() { return log.text(); }
};

} // namespace

// ---------------------------------------------------------------- byte layout

TEST(ObjectStreamFormat, WrittenGraphMatchesHandDerivedBytes)
{
    MemoryStreams s;
    s.out.write_header();
    Leaf leaf(42), other(-1);
    Empty empty;
    s.out.write_object(&leaf);
    // The second write of the same object emits only its handle. The null pointer, the string and
    // the double follow the objects in the same byte run.
    s.out.write_object(&leaf);
    s.out.write_object(&empty);
    s.out.write_object(&other);
    s.out.write_object(nullptr);
    s.out.write_string("hi");
    s.out.write(3.5);
    EXPECT_EQ(s.out.rdstate(), 0);
    EXPECT_EQ(s.bytes(), small_graph_fixture());
}

TEST(ObjectStreamFormat, HandDerivedBytesReadBack)
{
    Reader r(small_graph_fixture());
    IStream& in = r.in;
    EXPECT_EQ(in.mode(), Stream::mode_lengths);
    auto* leaf = dynamic_cast<Leaf*>(in.read_object());
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->value, 42);
    // A repeated handle returns the pointer made at its first read, so each object is deleted only
    // once below. The caller owns what read_object returns.
    EXPECT_EQ(in.read_object(), leaf);
    auto* empty = dynamic_cast<Empty*>(in.read_object());
    EXPECT_NE(empty, nullptr);
    auto* other = dynamic_cast<Leaf*>(in.read_object());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->value, -1);
    EXPECT_EQ(in.read_object(), nullptr);
    std::string text;
    double d = 0;
    in.read_string(text).read(d);
    EXPECT_EQ(text, "hi");
    EXPECT_EQ(d, 3.5);
    EXPECT_EQ(in.rdstate(), 0);
    delete leaf;
    delete empty;
    delete other;
}

TEST(ObjectStreamFormat, PlainValuesAreTheirBytesInMemory)
{
    MemoryStreams s;
    // Each value is stored as its in-memory bytes. bool and char take 1 byte; the 32-bit integers
    // and the float take 4; the int64 -3 takes 8, shown as two all-ones-style words.
    s.out.write(true).write('x').write(std::int32_t(-2)).write(std::uint32_t(7)).write(1.0f).write(std::int64_t(-3));
    const std::string expected = std::string("\x01x", 2) + u32(0xFFFFFFFE) + u32(7) + u32(0x3F800000) +
                                 u32(0xFFFFFFFD) + u32(0xFFFFFFFF);
    EXPECT_EQ(s.bytes(), expected);

    // The false argument appears wherever the bytes carry no header, as here.
    Reader r(s.bytes(), false);
    bool b = false;
    char c = 0;
    std::int32_t i = 0;
    std::uint32_t u = 0;
    float f = 0;
    std::int64_t l = 0;
    r.in.read(b).read(c).read(i).read(u).read(f).read(l);
    EXPECT_TRUE(b);
    EXPECT_EQ(c, 'x');
    EXPECT_EQ(i, -2);
    EXPECT_EQ(u, 7u);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(l, -3);
}

// ---------------------------------------------------------------- writing

TEST(ObjectStreamWriter, BufferWithoutPositionGetsModeZeroAndNoLengths)
{
    NoSeekBuf buf;
    OStream out(&buf);
    out.write_header();
    Leaf leaf(5);
    out.write_object(&leaf);
    EXPECT_EQ(out.mode() & Stream::mode_lengths, 0);
    // With no position available the writer stores mode word 0 and writes no body length, so the
    // record is handle 2, 0 for a new name, the name length 22, the name, and the value 5
    // directly.
    EXPECT_EQ(buf.data, header(0) + u32(2) + u32(0) + u32(22) + "class streamtest::Leaf" + u32(5));
}

TEST(ObjectStreamWriter, UntrackedObjectsAreWrittenInFullEachTime)
{
    MemoryStreams s;
    Leaf leaf(9);
    // The true flag writes the object untracked, always with handle 1. The first record names the
    // class; the second reuses factory id 1 but still carries the full body.
    s.out.write_object(&leaf, true);
    s.out.write_object(&leaf, true);
    const std::string first = u32(1) + u32(0) + u32(22) + "class streamtest::Leaf" + u32(4) + u32(9);
    const std::string second = u32(1) + u32(1) + u32(4) + u32(9);
    EXPECT_EQ(s.bytes(), first + second);

    Reader r(s.bytes(), false);
    // Lengths must be switched on by hand, because no header is read here.
    r.in.set_mode(Stream::mode_lengths);
    Leaf* a = dynamic_cast<Leaf*>(r.in.read_object());
    Leaf* b = dynamic_cast<Leaf*>(r.in.read_object());
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b); // handle 1 is never registered
    delete a;
    delete b;
}

TEST(ObjectStreamWriter, HandlesComeFromACounterPerStream)
{
    Leaf a(1), b(2);
    for (int round = 0; round < 2; ++round) {
        MemoryStreams s;
        s.out.write_object(&b);
        s.out.write_object(&a);
        const std::string bytes = s.bytes();
        EXPECT_EQ(bytes.substr(0, 4), u32(2));
        // The first object takes handle 2 and the next takes 3. The second record starts 42 bytes
        // in: handle 4, new-name marker 4, name length 4, name 22, body length 4 and value 4. A
        // fresh stream restarts at 2 in each round.
        EXPECT_EQ(bytes.substr(4 + 4 + 4 + 22 + 8, 4), u32(3));
    }
}

TEST(ObjectStreamWriter, LengthsArePatchedInMemoryEvenWhereTheBufferCannotSeekBack)
{
    // Nested objects: a node whose shared child is written inside its body.
    auto tail = std::make_shared<Node>(2);
    auto head = std::make_shared<Node>(1);
    head->next = tail;
    NoSeekBackBuf buf;
    OStream out(&buf);
    // The child's record is nested inside the head's body, so the head's length is only known
    // afterwards. The output must still match what a seekable buffer gets, and must read back.
    quarn::io::write_shared(out, head);
    EXPECT_EQ(out.rdstate(), Stream::goodbit);
    out.write_u32(77);

    MemoryStreams seekable;
    quarn::io::write_shared(seekable.out, head);
    seekable.out.write_u32(77);
    EXPECT_EQ(buf.str(), seekable.bytes());

    Reader r(buf.str(), false);
    std::shared_ptr<Node> back;
    quarn::io::read_shared(r.in, back);
    std::uint32_t after = 0;
    r.in.read_u32(after);
    ASSERT_TRUE(back && back->next);
    EXPECT_EQ(back->next->value, 2);
    EXPECT_EQ(after, 77u);
}

TEST(ObjectStreamWriter, ShortWriteFailsAndLaterWritesDoNothing)
{
    FullBuf buf(6);
    OStream out(&buf);
    out.exceptions(0);
    // The first word fills 4 of the 6 bytes and the second stores only 2, which sets eofbit and
    // failbit.
    out.write_u32(1).write_u32(2);
    EXPECT_EQ(out.rdstate(), Stream::eofbit | Stream::failbit);
    const std::string after_failure = buf.str();
    // Once failed, writes do nothing and throw nothing, even under the default mask; the buffer
    // keeps the bytes it had at the failure.
    out.exceptions(Stream::default_exceptions);
    EXPECT_NO_THROW(out.write_u32(3));
    Leaf leaf;
    EXPECT_NO_THROW(out.write_object(&leaf));
    EXPECT_EQ(buf.str(), after_failure);
    EXPECT_EQ(out.rdstate(), Stream::eofbit | Stream::failbit);
}

TEST(ObjectStreamWriter, ClassWithoutStreamNameIsAProgrammingError)
{
    LogCapture log;
    MemoryStreams s;
    Stranger stranger;
    try {
        s.out.write_object(&stranger);
        FAIL() << "no exception";
    } catch (const quarn::Exception& e) {
        // A class with no stream name reaches the writer with an empty factory name, and the
        // writer throws quarn::Exception rather than the stream's Failure.
        EXPECT_STREQ(e.what(), "Invalid attempt to store empty factory name.");
    }
}

TEST(ObjectStreamWriter, ExceptionFromSaveLeavesBadAndFail)
{
    struct Throwing : quarn::io::Object {
        void save(OStream&) const override { throw std::runtime_error("boom"); }
        void load(IStream&) override {}
    };
    MemoryStreams s;
    Throwing t;
    // The exception from save() propagates to the caller and leaves the stream bad and failed.
    EXPECT_THROW(s.out.write_object(&t, "class x::Throwing"), std::runtime_error);
    EXPECT_EQ(s.out.rdstate(), Stream::badbit | Stream::failbit);
}

TEST(ObjectStreamWriter, NoBufferIsBad)
{
    OStream out(nullptr);
    EXPECT_EQ(out.rdstate(), Stream::badbit);
    IStream in(nullptr);
    in.exceptions(0);
    std::uint32_t v = 5;
    // A read with no buffer leaves the target at 5 and adds failbit to the badbit that
    // construction already set.
    in.read_u32(v);
    EXPECT_EQ(v, 5u);
    EXPECT_EQ(in.rdstate(), Stream::badbit | Stream::failbit);
}

// ---------------------------------------------------------------- header

TEST(ObjectStreamHeader, StoredModeWordDecidesLengths)
{
    struct Case {
        std::uint32_t stored;
        int mode;
    } cases[] = {{2, 2}, {3, 2}, {0, 0}, {1, 0}, {6, 6}};
    for (const auto& c : cases) {
        Reader r(header(c.stored) + u32(0));
        EXPECT_EQ(r.in.mode(), c.mode) << c.stored;
        EXPECT_EQ(r.in.rdstate(), 0);
    }
}

TEST(ObjectStreamHeader, EmptyStreamFallsBackToLegacyWithoutThrowing)
{
    std::stringbuf buf(std::string(), std::ios_base::in);
    IStream in(&buf);
    // An empty stream gives legacy mode and a Registry1 without throwing. Only the first real read
    // fails, and it throws under the default mask.
    EXPECT_NO_THROW(in.read_header());
    EXPECT_EQ(in.rdstate(), 0);
    EXPECT_EQ(in.mode() & Stream::mode_lengths, 0);
    EXPECT_NE(dynamic_cast<quarn::io::Registry1*>(&in.registry()), nullptr);
    std::uint32_t v = 0;
    EXPECT_THROW(in.read_u32(v), Failure);
}

TEST(ObjectStreamHeader, PartialSignature)
{
    // The first four signature bytes and one more: legacy, read again from the start.
    {
        // A record stream may begin with bytes that only resemble the signature. After a mismatch
        // the reader rewinds to position 0 and reads legacy data.
        Reader r(std::string("quarX"));
        EXPECT_EQ(r.in.rdstate(), 0);
        EXPECT_EQ(r.in.tellg(), 0);
    }
    // The first four bytes and nothing more: the stream fails.
    {
        std::stringbuf buf(std::string("quar"), std::ios_base::in);
        IStream in(&buf);
        EXPECT_THROW(in.read_header(), Failure);
        EXPECT_TRUE(in.failed());
    }
}

TEST(ObjectStreamHeader, LegacyFormReadsOldFactoryReferences)
{
    // Two objects of one class and one of another, header-less and without lengths.
    const std::string bytes = u32(2) + u32(22) + "class streamtest::Leaf" + u32(11) +  //
                              u32(3) + u32(0) + u32(1) + u32(12) +                      //
                              u32(4) + u32(24) + "struct streamtest::Empty" +            //
                              u32(2);
    Reader r(bytes);
    EXPECT_EQ(r.in.mode() & Stream::mode_lengths, 0);
    auto* a = dynamic_cast<Leaf*>(r.in.read_object());
    auto* b = dynamic_cast<Leaf*>(r.in.read_object());
    auto* e = dynamic_cast<Empty*>(r.in.read_object());
    ASSERT_TRUE(a && b && e);
    EXPECT_EQ(a->value, 11);
    EXPECT_EQ(b->value, 12);
    EXPECT_EQ(r.in.read_object(), a);
    EXPECT_EQ(r.in.rdstate(), 0);
    delete a;
    delete b;
    delete e;
}

TEST(ObjectStreamHeader, LegacyRegistryWritesItsOwnForm)
{
    MemoryStreams s;
    quarn::io::Registry1 legacy;
    s.out.set_registry(&legacy);
    // Mode 0 is needed so that the legacy records carry no body lengths and match the bytes below.
    s.out.set_mode(0);
    Leaf a(1), b(2);
    Empty e;
    s.out.write_object(&a).write_object(&b).write_object(&e);
    const std::string expected = u32(2) + u32(22) + "class streamtest::Leaf" + u32(1) +  //
                                 u32(3) + u32(0) + u32(1) + u32(2) +                      //
                                 u32(4) + u32(24) + "struct streamtest::Empty";
    EXPECT_EQ(s.bytes(), expected);
}

// ---------------------------------------------------------------- reading objects

TEST(ObjectStreamReader, UnregisteredClassIsSkippedByItsLength)
{
    std::string bytes;
    {
        // The factory exists only while writing, so the reader below meets an unknown class name.
        quarn::Factory<Stranger> temporary("class streamtest::Stranger");
        MemoryStreams s;
        s.out.write_header();
        Stranger x;
        s.out.write_object(&x).write_u32(1234).write_object(&x).write_object(&x);
        bytes = s.bytes();
    }
    LogCapture log;
    Reader r(bytes);
    // Without softbit in the mask, a skip only sets softbit. The length lets the reader jump over
    // the body, so the next word, 1234, is read correctly.
    r.in.exceptions(Stream::badbit | Stream::failbit);
    EXPECT_EQ(r.in.read_object(), nullptr);
    EXPECT_EQ(r.in.rdstate(), Stream::softbit);
    std::uint32_t next = 0;
    r.in.read_u32(next);
    EXPECT_EQ(next, 1234u);
    EXPECT_EQ(r.in.read_object(), nullptr); // a later reference reads as null
    EXPECT_EQ(r.in.rdstate(), Stream::softbit);
    const std::string text = log.text();
    EXPECT_NE(text.find("`class streamtest::Stranger' factory not found."), std::string::npos);
    // The missing factory is reported once, even though later records refer to the same class.
    EXPECT_EQ(text.find("factory not found."), text.rfind("factory not found."));
    EXPECT_NE(text.find("Object skipped."), std::string::npos);

    // Under the default mask the skip throws.
    Reader strict(bytes);
    EXPECT_THROW(strict.in.read_object(), Failure);
}

TEST(ObjectStreamReader, UnregisteredClassWithoutLengthsFailsTheStream)
{
    // Without lengths, no body length follows the name, so the reader cannot know where the
    // unknown body ends and fails the stream.
    const std::string bytes = u32(2) + u32(26) + "class streamtest::Stranger" + u32(1) + u32(2);
    LogCapture log;
    Reader r(bytes);
    r.in.exceptions(0);
    EXPECT_EQ(r.in.read_object(), nullptr);
    EXPECT_TRUE(r.in.failed());
    EXPECT_NE(log.text().find("Failed to skip object."), std::string::npos);
}

TEST(ObjectStreamReader, BodyLengthMismatchFailsTheStream)
{
    struct Case {
        int delta;
        const char* text;
    } cases[] = {{-1, "loaded less than must"}, {+1, "loaded more than must"}};
    for (const auto& c : cases) {
        MemoryStreams s;
        s.out.write_header();
        Misreader m;
        s.out.write_object(&m).write_u32(0xABCD);
        // The Misreader reads one byte fewer or more than it wrote. Comparing against the stored
        // length makes the stream bad and failed, and the message names the class.
        Misreader::read_delta = c.delta;
        LogCapture log;
        Reader r(s.bytes());
        EXPECT_THROW(r.in.read_object(), Failure);
        EXPECT_EQ(r.in.rdstate() & (Stream::badbit | Stream::failbit), Stream::badbit | Stream::failbit);
        EXPECT_NE(log.text().find(std::string("Object: class streamtest::Misreader - ") + c.text), std::string::npos);
    }
}

TEST(ObjectStreamReader, FactoryNameLengthLimits)
{
    LogCapture log;
    {
        // A name length of 4097 is refused and logged. 4096 is accepted as a name, and an unknown
        // name of that length is skipped with softbit, as in the earlier skip test.
        Reader r(header() + u32(2) + u32(0) + u32(4097) + std::string(4097, 'x'));
        try {
            r.in.read_object();
            FAIL() << "no exception";
        } catch (const Failure& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Invalid factory name length (4097).", 0), 0u) << e.what();
        }
    }
    EXPECT_NE(log.text().find("Invalid factory name length (4097)."), std::string::npos);
    {
        // 4096 is a name: not registered, so the object is skipped.
        Reader r(header() + u32(2) + u32(0) + u32(4096) + std::string(4096, 'x') + u32(0));
        r.in.exceptions(Stream::badbit | Stream::failbit);
        EXPECT_EQ(r.in.read_object(), nullptr);
        EXPECT_EQ(r.in.rdstate(), Stream::softbit);
    }
}

TEST(ObjectStreamReader, InvalidFactoryIdFailsTheStream)
{
    // Registry2 gives ids from 1 in order of first use, so Leaf is 1 and Empty is 2. The third
    // record asks for id 3 and fails the stream.
    const std::string bytes = header() + u32(2) + u32(0) + u32(22) + "class streamtest::Leaf" + u32(4) + u32(1) +
                              u32(3) + u32(0) + u32(24) + "struct streamtest::Empty" + u32(0) +  //
                              u32(4) + u32(3);
    LogCapture log;
    Reader r(bytes);
    delete r.in.read_object();
    delete r.in.read_object();
    try {
        r.in.read_object();
        FAIL() << "no exception";
    } catch (const Failure& e) {
        EXPECT_NE(std::string(e.what()).find("Invalid factory id (3) while loading object. There are 2 "
                                             "factories loaded at this time."),
                  std::string::npos);
    }
    EXPECT_TRUE(r.in.failed());
    EXPECT_NE(log.text().find("There are 2 factories loaded at the time."), std::string::npos);
}

TEST(ObjectStreamReader, StringLengths)
{
    {
        // Length 0xFFFFFFFF reads as an empty string and consumes only the length word, so the
        // next word, 9, follows directly.
        Reader r(u32(0xFFFFFFFF) + u32(9), false);
        std::string s = "old";
        r.in.read_string(s);
        EXPECT_EQ(s, "");
        std::uint32_t v = 0;
        r.in.read_u32(v);
        EXPECT_EQ(v, 9u);
    }
    {
        // A length beyond the data is refused before anything is allocated.
        Reader r(u32(0x7FFFFFFF) + "abc", false);
        std::string s;
        EXPECT_THROW(r.in.read_string(s), Failure);
        EXPECT_EQ(r.in.rdstate() & Stream::failbit, Stream::failbit);
        EXPECT_TRUE(s.empty());
    }
}

TEST(ObjectStreamReader, FailedReadKeepsTheTarget)
{
    Reader r(std::string("\x01\x02", 2), false);
    r.in.exceptions(0);
    std::uint32_t v = 99;
    // Only 2 of 4 bytes exist. The target keeps 99 and the stream gets eofbit and failbit, after
    // which read_u8 reads nothing.
    r.in.read_u32(v);
    EXPECT_EQ(v, 99u);
    EXPECT_EQ(r.in.rdstate(), Stream::eofbit | Stream::failbit);
    std::uint8_t b = 5;
    r.in.read_u8(b); // nothing is read once failed
    EXPECT_EQ(b, 5);
}

TEST(ObjectStreamReader, ReadSomeReportsShortReads)
{
    Reader r(std::string("abc"), false);
    r.in.exceptions(0);
    char buf[8] = {};
    // read_some returns the 3 bytes it got and sets only eofbit, so a short read is not a failure.
    EXPECT_EQ(r.in.read_some(buf, 8), 3u);
    EXPECT_EQ(r.in.rdstate(), Stream::eofbit);
    EXPECT_EQ(std::string(buf, 3), "abc");
}

TEST(ObjectStreamReader, BlobsAndObjectsDoNotStandForEachOther)
{
    // A blob record, then an object record that refers to the blob's handle.
    const std::string bytes = header() + u32(2) + u32(0) + u32(4) + "long" + u32(4) + u32(0) + u32(2);
    Reader r(bytes);
    void* blob = r.in.read_blob();
    ASSERT_NE(blob, nullptr);
    EXPECT_THROW(r.in.read_object(), Failure);
    // Blob memory comes from quarn::Allocator and must be returned there.
    quarn::Allocator::deallocate(blob);
}

TEST(ObjectStreamReader, BlobLargerThanItsStorageIsRefused)
{
    quarn::io::RefsIoFactory<Leaf> factory(nullptr);
    const std::string bytes = header() + u32(2) + u32(0) + u32(4) + "long" + u32(16) + std::string(16, 'z');
    Reader r(bytes);
    r.in.exceptions(0);
    // The 16-byte blob body does not fit the factory's storage, so nothing is made and the stream
    // fails.
    EXPECT_EQ(r.in.read_blob(&factory), nullptr);
    EXPECT_TRUE(r.in.failed());
    EXPECT_EQ(factory.made(), nullptr);
}

TEST(ObjectStreamReader, FailureTextNamesTheStream)
{
    Reader r(std::string(), false);
    std::uint32_t v = 0;
    try {
        r.in.read_u32(v);
        FAIL() << "no exception";
    } catch (const Failure& e) {
        const std::string text = e.what();
        // A Failure message starts with "i/o error ('" followed by a description of the buffer,
        // which here contains "stringbuf".
        EXPECT_EQ(text.rfind("i/o error ('", 0), 0u) << text;
        EXPECT_NE(text.find("stringbuf"), std::string::npos) << text;
    }
}

namespace {
// Writes a reference to itself inside its own body.
struct SelfRef : quarn::io::Object {
    const quarn::io::Object* inner = nullptr;
    // When save() runs, the object already holds a handle, so its own reference is written as that
    // handle alone.
    void save(OStream& out) const override { out.write_object(this); }
    void load(IStream& in) override { inner = in.read_object(); }
};
QUARN_STREAM_FACTORY(SelfRef, "class objectstreamtest::SelfRef");
} // namespace

TEST(ObjectStreamReader, HandleInsideItsOwnBodyIsTheObjectBeingLoaded)
{
    MemoryStreams s;
    SelfRef self;
    s.out.write_object(&self);
    // Handle, new name, body length 4, body: the handle again.
    const std::string name = "class objectstreamtest::SelfRef";
    EXPECT_EQ(s.bytes(), u32(2) + u32(0) + u32(static_cast<std::uint32_t>(name.size())) + name + u32(4) + u32(2));
    Reader r(s.bytes(), false);
    std::unique_ptr<quarn::io::Object> object(r.in.read_object());
    auto* back = dynamic_cast<SelfRef*>(object.get());
    ASSERT_NE(back, nullptr);
    // While the body loads, the handle resolves to the object under construction, so inner points
    // to the object itself.
    EXPECT_EQ(back->inner, back);
}

TEST(ObjectStreamRegistry, EmptyNameInTheLegacyFormThrowsAStreamFailure)
{
    LogCapture log;
    MemoryStreams s;
    quarn::io::Registry1 legacy;
    s.out.set_registry(&legacy);
    Leaf leaf;
    // With the legacy registry an empty name throws the stream's Failure, unlike the
    // quarn::Exception from the Registry2 path above.
    EXPECT_THROW(s.out.write_object(&leaf, ""), Failure);
}

TEST(ObjectStreamRegistry, SkipHeaderReadsHandleAndFactoryReference)
{
    const std::string bytes = u32(2) + u32(0) + u32(4) + "name" + u32(0) + u32(5) + u32(1);
    Reader r(bytes, false);
    quarn::io::Registry2 registry;
    // skip_header reads only a handle and a factory reference, never a body length. A new name
    // registers a factory, and handle 0 returns false.
    EXPECT_TRUE(registry.skip_header(r.in));
    EXPECT_EQ(registry.factory_count(), 1u);
    EXPECT_FALSE(registry.skip_header(r.in)); // handle 0
    EXPECT_TRUE(registry.skip_header(r.in));  // new handle 5 with id 1
    EXPECT_EQ(r.in.rdstate(), 0);
    EXPECT_EQ(r.in.bytes_left(), 0);
}

TEST(ObjectStreamRegistry, IdsCountPerStreamInOrderOfFirstUse)
{
    for (int round = 0; round < 2; ++round) {
        MemoryStreams s;
        Empty e1, e2;
        Leaf l;
        s.out.write_object(&e1).write_object(&l).write_object(&e2);
        const std::string bytes = s.bytes();
        const std::string empty_name = "struct streamtest::Empty";
        const std::string leaf_name = "class streamtest::Leaf";
        // Empty comes first and takes id 1, so the second Empty is written as handle 4, id 1 and
        // body length 0. Leaf takes the next id, and handles run 2, 3, 4 again in each round.
        const std::string expected = u32(2) + u32(0) + u32(24) + empty_name + u32(0) +  //
                                     u32(3) + u32(0) + u32(22) + leaf_name + u32(4) + u32(0) +
                                     u32(4) + u32(1) + u32(0);
        EXPECT_EQ(bytes, expected);
    }
}
