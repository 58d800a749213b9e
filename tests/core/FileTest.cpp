/*
 * Tests for File and its path helpers. They cover opening with mode flags, text-mode line endings
 * and Ctrl-Z, seeking, attaching to an existing handle, and the functions that split paths, create
 * folders, move and delete files, pick unique names and fall back through several folders.
 * FileTest sends the io logs and the default info log to a captured log, so tests can compare the
 * exact text written. It also snapshots the quarn.io levels that read_log_settings changes.
 * FallbackTest additionally points XDG_DATA_HOME and TMPDIR into the temp dir and restores them
 * afterwards. Its record callback collects every folder offered into the global tried vector.
 */
#include "core/File.h"

#include "CoreTestSupport.h"
#include "core/Log.h"
#include "platform/system/error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

using namespace quarn;
namespace fs = std::filesystem;

namespace {

class FileTest : public ::testing::Test {
protected:
    // Snapshots the quarn.io log levels, which tests change through read_log_settings.
    coretest::LevelsSnapshot levels{"quarn.io"};
    coretest::CapturedLog log;
    // Redirects the io info, warning and error logs and the default info log into the captured
    // log, so log.text() holds every line those logs write during the test.
    coretest::Redirect redirect{{&io_info_log, &io_warning_log, &io_error_log, &default_info_log}, log.stream()};
    testsupport::TempDir dir;

    std::string path(const char* name) const { return dir.file(name); }

    // Reads what a text-mode or binary File gives back, in reads of `chunk` bytes.
    std::string read_all(const std::string& file_path, int mode, int chunk)
    {
        File f;
        EXPECT_TRUE(f.open(file_path.c_str(), mode));
        std::string out;
        char buffer[64];
        int n;
        // read returns the number of bytes delivered. The loop ends on 0 or less, which covers
        // both the end of the file and a Ctrl-Z in text mode.
        while ((n = f.read(buffer, chunk)) > 0)
            out.append(buffer, static_cast<std::size_t>(n));
        return out;
    }
};

TEST_F(FileTest, MissingFileForReadingLogsOneWarning)
{
    const std::string p = path("missing.dat");
    File f;
    EXPECT_FALSE(f.open(p.c_str(), open_in));
    EXPECT_FALSE(f.is_open());
    // last_error carries the errno of the failed open, which is ENOENT for a missing file.
    EXPECT_EQ(f.last_error()->code(), static_cast<std::uint32_t>(ENOENT));
    // A failed open for reading is logged as a warning, with the quoted path, the system's error
    // text and a CRLF line end.
    EXPECT_EQ(log.text(), "[quarn.io] warning: '" + p + "' open failed: " + platform::error_text(ENOENT) + "\r\n");
}

TEST_F(FileTest, WarningHasValueOneAndOpenedLineValueFive)
{
    // As the test name says, the warning needs value one and the "file opened" line needs five.
    // These settings let the first through and hold the second back, until the next setting raises
    // info.
    read_log_settings("[quarn.io] =0 w +1 i +4");
    const std::string p = path("new.dat");
    File f;
    EXPECT_FALSE(f.open(path("missing.dat").c_str(), open_in));
    EXPECT_TRUE(f.open(p.c_str(), open_out));
    const std::string quiet = log.text();
    EXPECT_NE(quiet.find("open failed"), std::string::npos);
    EXPECT_EQ(quiet.find("file opened"), std::string::npos);

    read_log_settings("[quarn.io] i +5");
    File g;
    EXPECT_TRUE(g.open(p.c_str(), open_in));
    EXPECT_NE(log.text().find("[quarn.io] '" + p + "' file opened.\r\n"), std::string::npos);
}

TEST_F(FileTest, OutputFailureIsAnError)
{
    const std::string p = path("no/such/folder/x.dat");
    File f;
    EXPECT_FALSE(f.open(p.c_str(), open_out | open_truncate));
    // A failed open for output is logged as an error rather than a warning.
    EXPECT_EQ(log.text(), "[quarn.io] error: '" + p + "' open failed: " + platform::error_text(ENOENT) + "\r\n");
}

TEST_F(FileTest, OpenModes)
{
    struct Case {
        int mode;
        bool existing;        // the file holds "0123456789" before
        bool opens;
        const char* written;  // "abc" is written at once after opening
        const char* after;    // file contents afterwards
    };
    // Without truncation, output writes over the start of the file, so "abc" over "0123456789"
    // gives "abc3456789". Append and at-end write after the old bytes, and in|out creates a
    // missing file. Mode 0, append alone, truncate alone and in|truncate are all refused and leave
    // the file as it was.
    const Case cases[] = {
        {open_in, true, true, nullptr, "0123456789"},
        {open_in, false, false, nullptr, nullptr},
        {open_out, false, true, "abc", "abc"},
        {open_out, true, true, "abc", "abc3456789"},
        {open_out | open_append, true, true, "abc", "0123456789abc"},
        {open_in | open_out, false, true, "abc", "abc"},
        {open_in | open_out, true, true, "abc", "abc3456789"},
        {open_out | open_truncate, true, true, "abc", "abc"},
        {open_in | open_out | open_truncate, true, true, "abc", "abc"},
        {open_out | open_at_end, true, true, "abc", "0123456789abc"},
        {open_out | open_binary, true, true, "abc", "abc3456789"},
        {0, true, false, nullptr, "0123456789"},
        {open_append, true, false, nullptr, "0123456789"},
        {open_truncate, true, false, nullptr, "0123456789"},
        {open_in | open_truncate, true, false, nullptr, "0123456789"},
    };
    int i = 0;
    for (const Case& c : cases) {
        const std::string p = path(("mode" + std::to_string(i++)).c_str());
        if (c.existing)
            testsupport::write_file(p, "0123456789");
        File f;
        EXPECT_EQ(f.open(p.c_str(), c.mode), c.opens) << c.mode;
        // On success, mode() reports the flags exactly as passed; after a failed open it reports
        // 0.
        EXPECT_EQ(f.mode(), c.opens ? c.mode : 0);
        if (c.written) {
            EXPECT_EQ(f.write(c.written, 3), 3);
        }
        f.close();
        if (c.after) {
            EXPECT_EQ(testsupport::read_file(p), c.after) << c.mode;
        }
    }
}

TEST_F(FileTest, UnsupportedModeLogsNothing)
{
    File f;
    EXPECT_FALSE(f.open(path("x").c_str(), open_append));
    // A refused mode produces no log line, unlike a missing file, which logs a warning.
    EXPECT_EQ(log.text(), "");
}

TEST_F(FileTest, OpenFileStaysUntouchedBySecondOpen)
{
    const std::string a = path("a.txt");
    testsupport::write_file(a, "first");
    File f;
    ASSERT_TRUE(f.open(a.c_str(), open_in));
    // A second open on an open File fails and changes nothing. b.txt isn't created, and the mode
    // and position stay those of a.txt.
    EXPECT_FALSE(f.open(path("b.txt").c_str(), open_out));
    EXPECT_FALSE(file_exists(path("b.txt").c_str()));
    EXPECT_EQ(f.mode(), open_in);
    char buffer[8];
    // Only 5 bytes come back, the length of "first", even though 8 were asked for.
    EXPECT_EQ(f.read(buffer, 8), 5);
    EXPECT_TRUE(f.close());
    // The second close returns false, because nothing is open any more.
    EXPECT_FALSE(f.close());
}

TEST_F(FileTest, FolderIsNotAFile)
{
    File f;
    // A folder path fails to open for reading, and the File stays closed.
    EXPECT_FALSE(f.open(dir.path().c_str(), open_in));
    EXPECT_FALSE(f.is_open());
}

TEST_F(FileTest, TextModeReading)
{
    struct Case {
        std::string bytes;
        int chunk;
        std::string text;
    };
    // Text mode turns CR LF into LF even when a read ends between the two bytes; for example,
    // "a\r\nb" read 2 bytes at a time gives "a\nb". A CR without an LF after it stays, and Ctrl-Z
    // ends the text.
    const Case cases[] = {
        {"a\r\nb", 64, "a\nb"},
        {"a\rb", 64, "a\rb"},               // a lone carriage return stays
        {"ab\x1a" "cd", 64, "ab"},          // Ctrl-Z ends the text
        {"a\r\nb", 2, "a\nb"},              // carriage return at the end of a read
        {"a\r", 2, "a\r"},                  // ... and at the end of the file
        {"a\rb\r\n", 2, "a\rb\n"},
        {"x\r\n\r\ny", 1, "x\n\ny"},
        {"", 64, ""},
    };
    int i = 0;
    for (const Case& c : cases) {
        const std::string p = path(("text" + std::to_string(i++)).c_str());
        testsupport::write_file(p, c.bytes);
        EXPECT_EQ(read_all(p, open_in, c.chunk), c.text) << i;
        // Binary mode returns the bytes exactly, with every CR and Ctrl-Z kept.
        EXPECT_EQ(read_all(p, open_in | open_binary, c.chunk), c.bytes) << i;
    }
}

TEST_F(FileTest, ReadingStopsAtCtrlZForGood)
{
    const std::string p = path("z.txt");
    testsupport::write_file(p, "ab\x1a" "cd");
    File f;
    ASSERT_TRUE(f.open(p.c_str(), open_in));
    char buffer[16];
    EXPECT_EQ(f.read(buffer, 16), 2);
    // Once Ctrl-Z is reached, later reads return 0, and "cd" is never delivered.
    EXPECT_EQ(f.read(buffer, 16), 0);
}

TEST_F(FileTest, WriteTextTurnsLineFeedsIntoPairs)
{
    const std::string p = path("w.txt");
    std::string text = "one\ntwo\n";
    std::string big;
    for (int i = 0; i < 700; ++i)
        big += "x\n"; // crosses the small buffer many times
    {
        File f;
        ASSERT_TRUE(f.open(p.c_str(), open_out | open_truncate));
        // write_text returns 8, the number of input characters, not the 10 bytes written with the
        // added CRs. text_length gives that 10: one per character plus one per LF.
        EXPECT_EQ(f.write_text(text.data(), static_cast<int>(text.size())), 8);
        // 700 lines of "x\n" are 1400 input characters, written to the file as 2100 bytes.
        EXPECT_EQ(f.write_text(big.data(), static_cast<int>(big.size())), 1400);
        EXPECT_EQ(f.text_length(text.data(), text.data() + text.size()), 10);
    }
    std::string expected = "one\r\ntwo\r\n";
    for (int i = 0; i < 700; ++i)
        expected += "x\r\n";
    EXPECT_EQ(testsupport::read_file(p), expected);

    File b;
    ASSERT_TRUE(b.open(path("b.bin").c_str(), open_out | open_truncate | open_binary));
    // In binary mode, write_text adds no CRs, and text_length equals the input length of 8.
    EXPECT_EQ(b.write_text(text.data(), 8), 8);
    EXPECT_EQ(b.text_length(text.data(), text.data() + 8), 8);
    b.close();
    EXPECT_EQ(testsupport::read_file(path("b.bin")), text);
}

TEST_F(FileTest, SeekAndSize)
{
    const std::string p = path("s.bin");
    testsupport::write_file(p, "0123456789");
    File f;
    ASSERT_TRUE(f.open(p.c_str(), open_in | open_out | open_binary));
    EXPECT_EQ(f.size(), 10);
    struct Case {
        int offset;
        int origin;
        int result;
    };
    // seek returns the new position. Starting at 4, +2 from current gives 6, -1 gives 5, and -3
    // from the end of 10 gives 7. A negative target or an origin of 3 or 0 gives -1.
    const Case cases[] = {
        {4, seek_begin, 4},  {2, seek_current, 6}, {-1, seek_current, 5}, {-3, seek_end, 7},
        {-1, seek_begin, -1}, {-11, seek_end, -1}, {0, 3, -1},             {0, 0, -1},
        {0, seek_end, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.seek(c.offset, c.origin), c.result) << c.offset << " " << c.origin;
    // The write lands at position 10, which the last seek set, and grows the file from 10 to 12
    // bytes.
    EXPECT_EQ(f.write("ab", 2), 2);
    EXPECT_EQ(f.size(), 12);
    EXPECT_EQ(f.seek(8, seek_begin), 8);
    char buffer[8];
    // Only 4 bytes remain from offset 8: "89" plus the appended "ab".
    EXPECT_EQ(f.read(buffer, 8), 4);
    EXPECT_EQ(std::string(buffer, 4), "89ab");
    EXPECT_TRUE(f.flush());
}

TEST_F(FileTest, AppendWritesAlwaysGoToTheEnd)
{
    const std::string p = path("app.txt");
    testsupport::write_file(p, "start");
    File f;
    ASSERT_TRUE(f.open(p.c_str(), open_out | open_append | open_binary));
    // In append mode, each write goes to the end whatever the seek before it, giving "start+1+2".
    f.seek(0, seek_begin);
    EXPECT_EQ(f.write("+1", 2), 2);
    f.seek(0, seek_begin);
    EXPECT_EQ(f.write("+2", 2), 2);
    f.close();
    EXPECT_EQ(testsupport::read_file(p), "start+1+2");
}

TEST_F(FileTest, AttachedHandleIsNotClosed)
{
    std::FILE* handle = std::tmpfile();
    ASSERT_NE(handle, nullptr);
    File f;
    // attach refuses a null handle, and it refuses a second handle while one is attached.
    EXPECT_FALSE(f.attach(nullptr, open_out));
    ASSERT_TRUE(f.attach(handle, open_out | open_binary));
    EXPECT_FALSE(f.attach(handle, open_out));
    EXPECT_EQ(f.write("abc", 3), 3);
    // close() returns true without closing the handle, so the test can still rewind and read it
    // and must close it itself.
    EXPECT_TRUE(f.close());
    // Still ours to use and close.
    EXPECT_EQ(std::fseek(handle, 0, SEEK_SET), 0);
    char buffer[4] = {};
    EXPECT_EQ(std::fread(buffer, 1, 3, handle), 3u);
    EXPECT_STREQ(buffer, "abc");
    std::fclose(handle);
}

TEST_F(FileTest, ClosedFileOperationsFailQuietly)
{
    File f;
    char buffer[4];
    EXPECT_FALSE(f.close());
    EXPECT_FALSE(f.flush());
    EXPECT_EQ(f.read(buffer, 4), 0);
    EXPECT_EQ(f.write("x", 1), 0);
    EXPECT_EQ(f.seek(0, seek_begin), -1);
    EXPECT_EQ(f.size(), 0);
    // last_error is non-null after these calls on a File that was never opened.
    EXPECT_NE(f.last_error(), nullptr);
}

TEST_F(FileTest, BackslashesAndCaseAreForgiven)
{
    fs::create_directories(path("Data"));
    testsupport::write_file(path("Data/Profile.DAT"), "p");
    File f;
    // The folder and file name differ in case from those on disk and use backslashes, yet the open
    // for reading finds Data/Profile.DAT.
    const std::string written = dir.path() + "\\data\\profile.dat";
    ASSERT_TRUE(f.open(written.c_str(), open_in));
    char c = 0;
    EXPECT_EQ(f.read(&c, 1), 1);
    EXPECT_EQ(c, 'p');
}

TEST(SplitPathTest, Cases)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
        const char* extension;
    };
    // Slash and backslash both separate, and the folder drops the last separator except at the
    // root ("/root.txt" gives "/"). The extension starts at the last dot of the name part only, so
    // "dir.d/file" has none and ".hidden" is all extension.
    const Case cases[] = {
        {"saves/profile.v2.dat", "saves", "profile.v2", ".dat"},
        {"saves\\profile.dat", "saves", "profile", ".dat"},
        {"a/b\\c", "a/b", "c", ""},
        {"name", "", "name", ""},
        {"game.log", "", "game", ".log"},
        {"dir.d/file", "dir.d", "file", ""},
        {"/root.txt", "/", "root", ".txt"},
        {"folder/", "folder", "", ""},
        {".hidden", "", "", ".hidden"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        std::string_view folder, name, extension;
        split_path(c.path, folder, name, extension);
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
        EXPECT_EQ(extension, c.extension) << c.path;
    }
}

TEST_F(FileTest, CreateDirectoriesForAFilePath)
{
    const std::string p = dir.path() + "/one/two/file.txt";
    // Only the folders of the path are made, not the file itself. With a trailing separator, as in
    // the next case, the whole path is folders.
    EXPECT_TRUE(create_directories_for(p.c_str()));
    EXPECT_TRUE(fs::is_directory(path("one/two")));
    EXPECT_FALSE(fs::exists(path("one/two/file.txt")));

    const std::string back = dir.path() + "\\b1\\b2\\";
    EXPECT_TRUE(create_directories_for(back.c_str()));
    EXPECT_TRUE(fs::is_directory(path("b1/b2")));

    const std::string dots = dir.path() + "/d1/../d2/./x";
    EXPECT_TRUE(create_directories_for(dots.c_str()));
    // ".." and "." are taken as written, so d1 is made as well as d2.
    EXPECT_TRUE(fs::is_directory(path("d1")));
    EXPECT_TRUE(fs::is_directory(path("d2")));

    EXPECT_TRUE(create_directories_for(p.c_str())); // all there already

    testsupport::write_file(path("plain"), "");
    const std::string blocked = dir.path() + "/plain/sub/x";
    // Fails when one part of the path is an existing plain file.
    EXPECT_FALSE(create_directories_for(blocked.c_str()));
    // A bare name has no folder to make, so the call succeeds.
    EXPECT_TRUE(create_directories_for("bare-name.txt")); // nothing to create
    EXPECT_FALSE(fs::exists("bare-name.txt"));
}

TEST_F(FileTest, ExistsDeleteMove)
{
    const std::string a = path("a"), b = path("b");
    testsupport::write_file(a, "A");
    EXPECT_TRUE(file_exists(a.c_str()));
    EXPECT_FALSE(file_exists(b.c_str()));
    EXPECT_FALSE(file_exists(""));
    EXPECT_TRUE(move_file(a.c_str(), b.c_str()));
    testsupport::write_file(a, "A2");
    // move_file won't overwrite an existing target, so b keeps "A".
    EXPECT_FALSE(move_file(a.c_str(), b.c_str())); // the target exists
    EXPECT_EQ(testsupport::read_file(b), "A");
    EXPECT_TRUE(delete_file(a.c_str()));
    // Deleting a file that is already gone returns false.
    EXPECT_FALSE(delete_file(a.c_str()));
}

TEST_F(FileTest, OutputOpenKeepsThePreviousCopy)
{
    testsupport::write_file(path("game.log"), "current");
    testsupport::write_file(path("game.prev.log"), "older");
    File f;
    // Opening for output through open_in_folder first turns the current game.log into
    // game.prev.log, replacing the older copy.
    ASSERT_TRUE(open_in_folder(f, FixedPath(dir.path()), "game", ".log", open_out | open_truncate));
    f.write("new", 3);
    f.close();
    EXPECT_EQ(testsupport::read_file(path("game.log")), "new");
    EXPECT_EQ(testsupport::read_file(path("game.prev.log")), "current");

    // Reading leaves both alone.
    File r;
    // A trailing slash on the folder works too, and an open for reading moves nothing.
    ASSERT_TRUE(open_in_folder(r, FixedPath(dir.path() + "/"), "game", ".log", open_in));
    EXPECT_EQ(testsupport::read_file(path("game.prev.log")), "current");
    // Fails because r is already open.
    EXPECT_FALSE(open_in_folder(r, FixedPath(dir.path()), "game", ".log", open_in)); // already open
}

TEST_F(FileTest, UniqueNamesCountInBase36)
{
    // Folders in the way make the attempts fail until the free number.
    for (const char* taken : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "a"})
        fs::create_directories(path((std::string("x_") + taken + ".log").c_str()));
    File f;
    // Folders hold names 1 to 9 and a, so the first 10 attempts fail.
    ASSERT_TRUE(open_unique_file(FixedPath(dir.path()), "x_", ".log", f, open_out | open_truncate));
    f.close();
    EXPECT_TRUE(fs::is_regular_file(path("x_b.log"))); // 11 in base 36
    const std::string text = log.text();
    std::size_t retries = 0;
    for (std::size_t pos = 0; (pos = text.find("can't create unique file, trying again", pos)) != std::string::npos; ++pos)
        ++retries;
    // Each failed attempt logs one retry line.
    EXPECT_EQ(retries, 10u);
}

TEST_F(FileTest, UniqueNamesGiveUpAfter101Attempts)
{
    File f;
    const FixedPath missing(dir.path() + "/missing");
    // The folder doesn't exist, so every attempt fails. Counting from 1, the 101st and last
    // attempt is 101 = 2 * 36 + 29, written "2t".
    EXPECT_FALSE(open_unique_file(missing, "x_", ".log", f, open_out | open_truncate));
    EXPECT_FALSE(f.is_open());
    const std::string text = log.text();
    std::size_t retries = 0;
    for (std::size_t pos = 0; (pos = text.find("[] can't create unique file, trying again\r\n", pos)) != std::string::npos; ++pos)
        ++retries;
    EXPECT_EQ(retries, 100u);
    EXPECT_NE(text.find("x_2t.log' open failed"), std::string::npos);
    // No attempt 102 ("2u") is made.
    EXPECT_EQ(text.find("x_2u.log"), std::string::npos);
}

// Records the folders a fallback search tries.
std::vector<std::string> tried;
// Records each folder it is offered and returns false, so open_with_fallback moves on to the next
// folder.
bool record(File&, const FixedPath& folder, std::string_view, std::string_view, int)
{
    tried.push_back(folder.str());
    return false;
}

class FallbackTest : public FileTest {
protected:
    void SetUp() override
    {
        // Saves each variable, including whether it was unset, so TearDown can restore it exactly.
        for (const char* name : {"XDG_DATA_HOME", "TMPDIR"}) {
            const char* v = std::getenv(name);
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        // Points the data and temp folders into the test's dir, so the fallback list is known and
        // any folder made for it stays inside dir.
        setenv("XDG_DATA_HOME", path("appdata").c_str(), 1);
        setenv("TMPDIR", path("tmp").c_str(), 1);
        tried.clear();
    }
    void TearDown() override
    {
        for (auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    std::string program_folder() const
    {
        FixedPath p;
        p.set_module_path();
        // The program's folder, ending with its separator as found by find_last_of.
        return p.str().substr(0, static_cast<std::size_t>(p.find_last_of("/\\") + 1));
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(FallbackTest, ReadingLooksOnlyInItsOwnOrTheProgramFolder)
{
    File f;
    EXPECT_FALSE(open_with_fallback(f, "some/where/game.log.ini", open_in, record));
    // Reading tries only the path's own folder, and a bare name means the program's folder.
    EXPECT_EQ(tried, (std::vector<std::string>{"some/where"}));
    tried.clear();
    EXPECT_FALSE(open_with_fallback(f, "game.log.ini", open_in, record));
    EXPECT_EQ(tried, (std::vector<std::string>{program_folder()}));
}

TEST_F(FallbackTest, WritingTriesEveryFolderInOrder)
{
    File f;
    EXPECT_FALSE(open_with_fallback(f, "out/game.log", open_out | open_truncate, record));
    // Writing offers, in this order: the file's own folder, the program's folder, a game folder
    // under XDG_DATA_HOME, TMPDIR with a slash, and the current folder.
    EXPECT_EQ(tried, (std::vector<std::string>{"out", program_folder(), path("appdata") + "\\game", path("tmp") + "/",
                                               ".\\"}));
    // The game folder under XDG_DATA_HOME is created even though record fails the attempt there.
    EXPECT_TRUE(fs::is_directory(path("appdata/game"))); // made for the file
}

TEST_F(FallbackTest, OpenFileWithFallbackOpensInItsOwnFolder)
{
    File f;
    const std::string p = path("own.log");
    ASSERT_TRUE(open_file_with_fallback(f, p.c_str(), open_out | open_truncate));
    EXPECT_EQ(f.write("x", 1), 1);
    f.close();
    EXPECT_EQ(testsupport::read_file(p), "x");
    File open;
    ASSERT_TRUE(open.open(p.c_str(), open_in));
    // Refuses a File that is already open.
    EXPECT_FALSE(open_file_with_fallback(open, p.c_str(), open_in)); // already open
}

TEST(FixedPathTest, Operations)
{
    FixedPath p;
    // append_fill(2, '.') adds two dots after "abc/def".
    p.assign("abc").append("/def").append_fill(2, '.');
    EXPECT_EQ(p.str(), "abc/def..");
    EXPECT_EQ(p.find_last_of("/\\"), 3);
    // With a second argument of 2, the search covers only "abc", so no slash is found and the
    // result is -1.
    EXPECT_EQ(p.find_last_of("/", 2), -1);
    EXPECT_EQ(p.find_last_of("."), 8);
    EXPECT_EQ(p.find_last_of("."), 8);
    // An erase count past the end stops at the end, leaving "abc".
    p.erase(3, 100);
    EXPECT_EQ(p.str(), "abc");
    p.resize(5, '_');
    EXPECT_EQ(p.str(), "abc__");
    // assign with a length takes only the first 3 of the 6 characters.
    p.assign("xyz123", 3);
    EXPECT_EQ(p.str(), "xyz");
    FixedPath q("/q");
    p.append(q).append(q.begin(), q.end());
    EXPECT_EQ(p.str(), "xyz/q/q");
}

TEST(FixedPathTest, HoldsPathsLongerThan260Characters)
{
    testsupport::TempDir dir;
    FixedPath p(dir.path());
    // 30 parts of 16 characters each make 480 characters, far over 400 once the folder and file
    // name are added.
    for (int i = 0; i < 30; ++i)
        p.append("/folder_number_").append_fill(1, static_cast<char>('a' + i % 26));
    p.append("/file.txt");
    ASSERT_GT(p.size(), 400);
    EXPECT_TRUE(create_directories_for(p.c_str()));
    File f;
    ASSERT_TRUE(f.open(p.c_str(), open_out | open_truncate));
    EXPECT_EQ(f.write("long", 4), 4);
}

TEST(FixedPathTest, SystemFolders)
{
    FixedPath p;
    EXPECT_GT(p.set_module_path(), 0);
    EXPECT_NE(p.str().find("test_core"), std::string::npos);
    const int n = p.set_temp_path();
    EXPECT_GT(n, 0);
    // set_temp_path leaves a trailing separator.
    EXPECT_EQ(p.back(), '/');
    EXPECT_TRUE(p.set_app_data());
    EXPECT_FALSE(p.set_special_folder(0x05));
    // A failed set_special_folder leaves the path empty.
    EXPECT_TRUE(p.empty());
}

} // namespace
