/*
 * Tests for file-backed streams. OFStream writes object graphs, strings and raw integers to a
 * path, and IFStream reads them back. The tests pin the rules for saving. Output goes to a
 * temporary file, and that file replaces the target only when close or the destructor finishes
 * normally. A throw, a stream destroyed during unwinding, or a failed rename keeps the old file
 * and leaves no temporary behind. Raw mode set before open writes no header. A failed open throws
 * Failure when exceptions are requested, and with a mask of 0 it only sets failed(). Each test
 * works in its own TempDir and checks the folder's contents with folder_names.
 */
#include "core/FileStream.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "StreamTestTypes.h"
#include "core/Factory.h"
#include "core/File.h"
#include "platform/system/files.h"
#include "support/TestSupport.h"

using namespace streamtest;
using quarn::io::Failure;
using quarn::io::IFStream;
using quarn::io::OFStream;
using quarn::io::Stream;
namespace io = quarn::io;
namespace fs = std::filesystem;

namespace {

// read_mode opens for input only. write_mode opens for output and truncates, which is the mode
// every save test uses.
constexpr int read_mode = quarn::open_in;
constexpr int write_mode = quarn::open_out | quarn::open_truncate;

// Plain names of everything in a folder, sorted so the comparison with an expected vector doesn't
// depend on directory iteration order; the tests use it to prove no temporary was left beside the
// target.
std::vector<std::string> folder_names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(FileStream, MissingFileThrowsWithTheSystemMessageAndThePath)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("missing.dat");
    IFStream in;
    try {
        in.open(path.c_str(), read_mode, Stream::default_exceptions);
        FAIL() << "no exception";
    } catch (const Failure& e) {
        const std::string text = e.what();
        // The message must end in the quoted path in parentheses, e.g. " ('<dir>/missing.dat')";
        // the system text before it varies and isn't compared.
        const std::string tail = " ('" + path + "')";
        ASSERT_GT(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
    }
    // The stream stays failed after throwing, so code that catches Failure can still query it.
    EXPECT_TRUE(in.failed());

    IFStream quiet;
    // With an exception mask of 0 the same missing file is reported only through failed(), with no
    // throw.
    quiet.open(path.c_str(), read_mode, 0);
    EXPECT_TRUE(quiet.failed());
}

TEST(FileStream, GraphRoundTripsThroughAFile)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("graph.dat");
    const std::string big(5000, 'q');
    {
        OFStream out(path.c_str(), write_mode);
        auto a = std::make_shared<Node>(1);
        a->next = std::make_shared<Node>(2);
        // back links the second node to the first, making a cycle; the stream must store a only
        // once and restore the link instead of looping.
        a->next->back = a;
        io::write_shared(out, a);
        out.write_string(big);
        // The same shared pointer written a second time must read back as the identical pointer,
        // which is checked as again == a.
        io::write_shared(out, a);
        out.close();
        // close() runs the final step of the save; rdstate 0 means that step set no error bits.
        EXPECT_EQ(out.rdstate(), 0);
    }
    const std::string bytes = testsupport::read_file(path);
    // A stream that isn't raw starts with a 21-byte header, compared with header() from the shared
    // test types.
    EXPECT_EQ(bytes.substr(0, 21), header());
    EXPECT_GT(bytes.size(), 5000u);

    IFStream in(path.c_str(), read_mode);
    std::shared_ptr<Node> a, again;
    std::string text;
    io::read_shared(in, a);
    in.read_string(text);
    io::read_shared(in, again);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(again, a);
    EXPECT_EQ(text, big);
    ASSERT_NE(a->next, nullptr);
    EXPECT_EQ(a->next->back.lock(), a);
    // tellg equals the file size, so the second graph reference was the last thing in the file.
    EXPECT_EQ(in.tellg(), static_cast<std::int64_t>(bytes.size()));
    in.close();
    EXPECT_EQ(a.use_count(), 2); // here and in the cycle-free copy `again`
    a->next->back.reset();
}

TEST(FileStream, LargeWriteLeavesExactlyTheBytesWritten)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("large.dat");
    {
        OFStream out(path.c_str(), write_mode);
        out.set_mode(Stream::mode_raw | Stream::mode_lengths);
        // 3000 values of 4 bytes each give the 12000 bytes counted below.
        for (std::uint32_t i = 0; i < 3000; ++i)
            out.write_u32(i);
    }
    // mode_raw was set after the header went out, so the file has the header and 12000.
    EXPECT_EQ(testsupport::read_file(path).size(), 21u + 12000u);
}

TEST(FileStream, RawModeHasNoHeader)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("raw.dat");
    {
        OFStream out;
        // Raw mode is set before open here, so open writes no header and the file holds only the
        // four bytes of u32(5).
        out.set_mode(Stream::mode_raw | Stream::mode_lengths);
        out.open(path.c_str(), write_mode);
        out.write_u32(5);
    }
    EXPECT_EQ(testsupport::read_file(path), u32(5));
    IFStream in;
    // The reader uses the writer's raw mode, because the file has no header to read.
    in.set_mode(Stream::mode_raw | Stream::mode_lengths);
    in.open(path.c_str(), read_mode);
    std::uint32_t v = 0;
    in.read_u32(v);
    EXPECT_EQ(v, 5u);
}

TEST(FileStream, ReopeningStartsHandlesAndNamesAnew)
{
    testsupport::TempDir dir;
    const std::string first = dir.file("a.dat"), second = dir.file("b.dat");
    // Two files that hold the same type with different values. Their sizes match, so the second
    // file must read back on its own terms after the reopen.
    for (const auto& [path, value] : {std::pair{first, 1}, std::pair{second, 2}}) {
        OFStream out(path.c_str(), write_mode);
        Leaf leaf(value);
        out.write_object(&leaf);
    }
    EXPECT_EQ(testsupport::read_file(first).size(), testsupport::read_file(second).size());

    IFStream in(first.c_str(), read_mode);
    std::unique_ptr<quarn::io::Object> a(in.read_object());
    // Reopening the same IFStream on another file must start its object and name records afresh,
    // so the second read gives a new Leaf holding 2.
    in.open(second.c_str(), read_mode);
    std::unique_ptr<quarn::io::Object> b(in.read_object());
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(dynamic_cast<Leaf&>(*b).value, 2);
}

TEST(FileStream, PositionAfterPartialReadIsTheNextUnreadByte)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("seek.dat");
    std::string content;
    for (int i = 0; i < 10000; ++i)
        content += static_cast<char>('a' + i % 26);
    testsupport::write_file(path, content);

    IFStream in;
    // Raw mode, because write_file produced bare bytes with no header.
    in.set_mode(Stream::mode_raw);
    in.open(path.c_str(), read_mode);
    char buf[3];
    in.read_bytes(buf, 3);
    // After 3 bytes, tellg is 3 and bytes_left is 9997, whatever the stream has read ahead.
    EXPECT_EQ(in.tellg(), 3);
    EXPECT_EQ(in.bytes_left(), 10000 - 3);
    // A seek inside the data read ahead, then one beyond it.
    EXPECT_EQ(in.seekg(1), 1);
    in.read_bytes(buf, 1);
    // Byte i holds 'a' + i % 26, so offset 1 is 'b'.
    EXPECT_EQ(buf[0], 'b');
    EXPECT_EQ(in.seekg(9000), 9000);
    in.read_bytes(buf, 1);
    // 9000 % 26 = 4 (26 * 346 = 8996), so the byte at 9000 is 'e'.
    EXPECT_EQ(buf[0], static_cast<char>('a' + 9000 % 26));
    EXPECT_EQ(in.tellg(), 9001);
}

TEST(FileStream, SavingReplacesTheOldFileOnlyWhenItSucceeds)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("profile.dat");
    testsupport::write_file(path, "old profile");

    // While the stream is open the old file is untouched.
    {
        OFStream out(path.c_str(), write_mode);
        out.write_u32(1);
        // The target keeps its old content while the stream is open, because output goes elsewhere
        // until the save finishes.
        EXPECT_EQ(testsupport::read_file(path), "old profile");
    }
    // After the destructor, the target holds exactly the header followed by the one u32.
    EXPECT_EQ(testsupport::read_file(path), header() + u32(1));

    // A save that fails half-way keeps the previous file and leaves no temporary behind.
    struct Throwing : quarn::io::Object {
        // Writes part of its body and then throws out of write_object.
        void save(io::OStream& out) const override
        {
            out.write_u32(9);
            throw std::runtime_error("interrupted");
        }
        void load(io::IStream&) override {}
    };
    testsupport::write_file(path, "old profile");
    {
        OFStream out(path.c_str(), write_mode);
        Throwing t;
        // The exception is caught here, and the block then ends normally. The failed write_object
        // must still stop the destructor from replacing the target, even though no exception is in
        // flight by then.
        EXPECT_THROW(out.write_object(&t, "class x::Throwing"), std::runtime_error);
    }
    EXPECT_EQ(testsupport::read_file(path), "old profile");
    // Only the target remains, so the temporary was removed rather than left beside it.
    EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"profile.dat"});

    // So does a save whose caller throws between its own writes.
    try {
        // The stream itself never fails here. It is destroyed during unwinding, and that must also
        // count as an abandoned save.
        OFStream out(path.c_str(), write_mode);
        out.write_u32(1);
        throw std::runtime_error("interrupted");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(testsupport::read_file(path), "old profile");
    EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"profile.dat"});
}

TEST(FileStream, FailedFinalStepIsReportedAsAFailure)
{
    testsupport::TempDir dir;
    // The target is a folder, so the finished file cannot be renamed over it.
    const std::string target = dir.file("taken");
    fs::create_directory(target);
    {
        OFStream out(target.c_str(), write_mode);
        out.write_u32(1);
        try {
            // close() performs the rename that fails, and it reports this as a Failure whose text
            // contains "Failed to save the file.".
            out.close();
            FAIL() << "no exception";
        } catch (const Failure& e) {
            EXPECT_NE(std::string(e.what()).find("Failed to save the file."), std::string::npos) << e.what();
        }
        EXPECT_TRUE(out.failed());
    }
    EXPECT_TRUE(fs::is_directory(target));
    // The folder is untouched, and the temporary made for the save is gone.
    EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"taken"});

    // The destructor reports nothing but keeps the same rule.
    {
        OFStream out(target.c_str(), write_mode);
        out.write_u32(1);
    }
    // The destructor's failed rename throws nothing, yet it still deletes the temporary.
    EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"taken"});
}

TEST(FileStream, OpeningForWritingInAMissingFolderFails)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("no/such/folder/file.dat");
    // The constructor opens with default exceptions and throws, because the file's folder doesn't
    // exist.
    EXPECT_THROW(OFStream(path.c_str(), write_mode), Failure);
    OFStream quiet;
    quiet.open(path.c_str(), write_mode, 0);
    EXPECT_TRUE(quiet.failed());
    // With a mask of 0, the failed open leaves the stream both failed and not open.
    EXPECT_FALSE(quiet.is_open());
}

TEST(FileStream, AppendingWritesInPlace)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("log.dat");
    testsupport::write_file(path, "ab");
    {
        OFStream out;
        out.set_mode(Stream::mode_raw);
        // Appending adds to the existing bytes instead of replacing the file, so "ab" becomes
        // "abcd".
        out.open(path.c_str(), quarn::open_out | quarn::open_append);
        out.write_bytes("cd", 2);
    }
    EXPECT_EQ(testsupport::read_file(path), "abcd");
}

namespace {
// An object whose whole body is one string. It is read back through read_object using the name
// given on the next line.
struct BigBody : quarn::io::Object {
    std::string text;
    void save(io::OStream& out) const override { out.write_string(text); }
    void load(io::IStream& in) override { in.read_string(text); }
};
QUARN_STREAM_FACTORY(BigBody, "class filestreamtest::BigBody");
} // namespace

TEST(FileStream, BodyLengthsArePatchedInsideAndAcrossTheBuffer)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("bodies.dat");
    // The sizes run from empty, to a few thousand bytes, to several hundred thousand. This way
    // each length recorded before its body is patched both while it is still in the write buffer
    // and after the buffer has been written out.
    std::vector<std::size_t> sizes{0, 10, 4000, 4100, 9000, 20000, 262000, 600000};
    {
        // Distinct objects alive together: a stream tells objects apart by identity.
        std::vector<BigBody> bodies(sizes.size());
        OFStream out(path.c_str(), write_mode);
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            // Each body repeats one letter chosen by its size. For example, 4000 % 26 = 22 gives
            // 'w', and reading checks the same letter.
            bodies[i].text.assign(sizes[i], static_cast<char>('a' + sizes[i] % 26));
            out.write_object(&bodies[i]);
        }
        // A trailing u32 after the last object shows that each recorded length led the reader
        // exactly to the next item.
        out.write_u32(0xC0FFEE);
    }
    IFStream in(path.c_str(), read_mode);
    for (std::size_t size : sizes) {
        std::unique_ptr<quarn::io::Object> object(in.read_object());
        auto* body = dynamic_cast<BigBody*>(object.get());
        ASSERT_NE(body, nullptr) << size;
        EXPECT_EQ(body->text, std::string(size, static_cast<char>('a' + size % 26)));
    }
    std::uint32_t tail = 0;
    in.read_u32(tail);
    EXPECT_EQ(tail, 0xC0FFEEu);
    // Nothing follows the trailing value, so no byte was written beyond the data.
    EXPECT_EQ(in.bytes_left(), 0);
}

TEST(FileStream, ReadOnlyFileIsNotReplaced)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("locked.dat");
    testsupport::write_file(path, "keep");
    ASSERT_TRUE(platform::set_read_only(path, true));
    // The constructor must refuse to replace a read-only target. It throws, the content stays and
    // no temporary is left.
    EXPECT_THROW(OFStream(path.c_str(), write_mode), Failure);
    EXPECT_EQ(testsupport::read_file(path), "keep");
    EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"locked.dat"});
    platform::set_read_only(path, false);
}

// A save's temporary file is made new under a name nothing holds: a link left at one of
// this process's temporary names (to a file elsewhere) is neither followed nor removed,
// and a temporary that cannot be made at all fails the save and keeps the old file.
TEST(FileStream, ASaveNeverWritesThroughALinkAtATemporaryName)
{
    testsupport::TempDir dir;
    testsupport::TempDir elsewhere;
    const std::string path = dir.file("users.id");
    testsupport::write_file(path, "old list");
    const std::string outside = elsewhere.file("outside.txt");
    testsupport::write_file(outside, "not the game's");
    // Links at the temporary names that save_temporary_name gives for numbers 0 to 59, all
    // pointing to a file in another folder.
    for (unsigned number = 0; number < 60; ++number)
        fs::create_symlink(outside, platform::save_temporary_name(path, number));
    const std::vector<std::string> before = folder_names(dir.path());
    {
        OFStream out(path.c_str(), write_mode);
        out.write_u32(5);
    }
    EXPECT_EQ(testsupport::read_file(path), header() + u32(5));
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(testsupport::read_file(outside), "not the game's");
    // Every link remains and nothing was added, so the save made its temporary under another name
    // and removed it.
    EXPECT_EQ(folder_names(dir.path()), before) << "a link was taken away or a temporary file stayed";

    // Its name longer than the file's, the temporary is too long a name to be made.
    const std::string longest = dir.file(std::string(250, 'x'));
    testsupport::write_file(longest, "keep");
    try {
        OFStream out(longest.c_str(), write_mode);
        ADD_FAILURE() << "the save went on";
    } catch (const Failure& failure) {
        // The failure reports the name as too long, and the existing file stays as it was.
        EXPECT_NE(std::string(failure.what()).find("too long"), std::string::npos) << failure.what();
    }
    EXPECT_EQ(testsupport::read_file(longest), "keep");
}

TEST(FileStream, BackslashPathsReachTheSameFile)
{
    testsupport::TempDir dir;
    const std::string slashed = dir.file("sub/x.dat");
    std::filesystem::create_directory(dir.file("sub"));
    std::string backslashed = slashed;
    // Every slash becomes a backslash, and both writing and reading through that path must reach
    // the same file.
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    {
        OFStream out(backslashed.c_str(), write_mode);
        out.write_u32(3);
    }
    EXPECT_EQ(testsupport::read_file(slashed), header() + u32(3));
    IFStream in(backslashed.c_str(), read_mode);
    std::uint32_t v = 0;
    in.read_u32(v);
    EXPECT_EQ(v, 3u);
}
