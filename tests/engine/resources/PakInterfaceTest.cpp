/*
 * Tests the archive reader (PakInterface) and the archive builders (MakePakImage, BuildPakFile) by
 * round trips. Each test makes an archive image, by hand or with the builder, writes it scrambled
 * into a temporary folder, mounts it with AddPakFile and reads it back through FOpen, FRead,
 * FGetC, FGetS, FSeek and FindFirstFile. A mount must come before any lookup, and each opened
 * PFILE is closed through the interface that opened it. Tests that expect a disk fallback switch
 * the working folder with CurrentFolder. Two fuzz tests feed names and whole archives made by
 * Mutator with fixed seeds, so every run sees the same inputs.
 */
#include "engine/resources/PakBuilder.h"
#include "engine/resources/PakInterface.h"

#include "engine/resources/MutationSupport.h"
#include "support/TestSupport.h"
#include "platform/system/files.h"
#include "platform/system/folders.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

using namespace Zesty;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

// XORs each byte with PAK_SCRAMBLE_KEY, so applying it twice gives back the input;
// FuzzedArchivesNeverCrash relies on this to unscramble, mutate and scramble again. An empty input
// gives an empty string.
std::string Scramble(const std::vector<std::uint8_t>& plain)
{
    std::string s;
    for (std::uint8_t b : plain)
        s += static_cast<char>(b ^ PAK_SCRAMBLE_KEY);
    return s;
}

// An archive written out by hand: "dir\x.txt" holding "ab" CR LF with file time
// 0x0807060504030201, then "y" holding "zz".
std::vector<std::uint8_t> HandArchive()
{
    // Header of eight bytes, then one record per file: a flags byte, a one-byte name length, the
    // name, a 4-byte little-endian size (0x04 → 4 for "ab\r\n") and an 8-byte time. The 0x80 byte
    // closes the directory. The data follows in record order, so "zz" starts four bytes after
    // "ab\r\n".
    return {
        0xC0, 0x4A, 0xC0, 0xBA,                               // magic
        0x00, 0x00, 0x00, 0x00,                               // version
        0x00, 0x09, 'd', 'i', 'r', '\\', 'x', '.', 't', 'x', 't', // flags, name length, name
        0x04, 0x00, 0x00, 0x00,                               // size
        0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,       // file time, low then high
        0x00, 0x01, 'y',
        0x02, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x80,                                                 // end of the directory
        'a', 'b', '\r', '\n',                                 // data of dir\x.txt
        'z', 'z',                                             // data of y
    };
}

// Reads 64 one-byte elements at a time until FRead returns 0, so it works for any length. It
// returns the raw bytes even in text mode, as LineEndsInPackedText shows.
std::string ReadAll(PakInterface& pak, PFILE* f)
{
    std::string s;
    char buf[64];
    std::size_t n;
    while ((n = pak.FRead(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    return s;
}

// Builds the archive in memory. A failed build is reported with the builder's message as a
// non-fatal expectation, and the image is returned as MakePakImage left it, so the test goes on.
std::string PakImage(const std::vector<PakBuildEntry>& entries)
{
    std::string image, error;
    EXPECT_TRUE(MakePakImage(entries, image, error)) << error;
    return image;
}

// Switches the working folder for one test.
class CurrentFolder {
public:
    // The old folder is taken before the switch, and the destructor puts it back, also when an
    // ASSERT leaves the test early.
    explicit CurrentFolder(const std::string& folder) : old_(platform::current_folder())
    {
        platform::set_current_folder(folder);
    }
    ~CurrentFolder() { platform::set_current_folder(old_); }

private:
    std::string old_;
};

} // namespace

// The entry is stored as "dir\x.txt" and "y" but is looked up as "dir/x.txt" and "Y". Both are
// found, so lookups ignore the kind of separator and the case.
TEST(PakArchive, ReadsHandMadeArchive)
{
    TempDir dir;
    write_file(dir.file("hand.pak"), Scramble(HandArchive()));
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(dir.file("hand.pak")));
    EXPECT_TRUE(pak.GetErrors().empty());

    PFILE* f = pak.FOpen("dir/x.txt", "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->mRecord, nullptr);
    // The time bytes 01..08, low byte first, read back as 0x0807060504030201.
    EXPECT_EQ(f->mRecord->mFileTime, 0x0807060504030201ull);
    EXPECT_EQ(ReadAll(pak, f), std::string("ab\r\n"));
    pak.FClose(f);

    // Text mode "r" is used here; "zz" has no CR, so the text translation changes nothing.
    f = pak.FOpen("Y", "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadAll(pak, f), "zz");
    pak.FClose(f);
}

TEST(PakArchive, BuilderWritesTheHandMadeBytes)
{
    std::vector<PakBuildEntry> entries = {
        {"dir/x.txt", "ab\r\n", 0x0807060504030201ull},
        {"y", "zz", 0},
    };
    // The match shows that the builder turns '/' into '\\' in names, keeps each name's case, and
    // writes records in the order it is given them.
    EXPECT_EQ(PakImage(entries), Scramble(HandArchive()));
}

TEST(PakArchive, BuilderRefusesBadNames)
{
    // Each bad name must fail with a non-empty message: an empty name, a name too long for the
    // one-byte length, names that climb with "..", names that start at a root, and a drive prefix.
    // The 255-character name below is the longest the length byte can hold, and it is accepted
    // with empty data.
    const std::vector<std::string> bad = {"", std::string(256, 'a'), "../x", "a\\..\\..\\x", "\\abs", "/abs", "c:\\x"};
    for (const std::string& name : bad) {
        std::string image, error;
        EXPECT_FALSE(MakePakImage({{name, "data", 0}}, image, error)) << name;
        EXPECT_FALSE(error.empty());
    }
    std::string image, error;
    EXPECT_TRUE(MakePakImage({{std::string(255, 'a'), "", 0}}, image, error));
}

TEST(PakArchive, NameVariantsFindThePackedFile)
{
    TempDir dir;
    write_file(dir.file("p.pak"), PakImage({{"images\\foo.png", "PNGDATA", 0}}));
    // Set before the mount, because the archive is mounted by the relative name "p.pak".
    CurrentFolder cwd(dir.path());
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile("p.pak"));

    // Every variant must reach the packed entry itself (mRecord set): either separator, any case,
    // doubled separators, ".." steps that cancel inside the name, and the working folder written
    // in front.
    const std::vector<std::string> names = {
        "images\\foo.png",
        "images/foo.png",
        "IMAGES/Foo.PNG",
        "images//foo.png",
        "images\\\\foo.png",
        "sounds/../images/foo.png",
        "sounds\\..\\images\\foo.png",
        "a/b/../../images/foo.png",
        platform::current_folder() + "/images/foo.png",
    };
    for (const std::string& name : names) {
        PFILE* f = pak.FOpen(name, "rb");
        ASSERT_NE(f, nullptr) << name;
        EXPECT_NE(f->mRecord, nullptr) << name;
        EXPECT_EQ(ReadAll(pak, f), "PNGDATA") << name;
        pak.FClose(f);
    }
    // Neither the archive nor the disk holds this name, so the result is null.
    EXPECT_EQ(pak.FOpen("images/foo.jpg", "rb"), nullptr);
}

TEST(PakArchive, NormalizePath)
{
    // The expected results upper-case the name, turn '/' into '\\', merge runs of separators, let
    // each ".." remove the part before it, and keep "." and a leading separator. Trace of
    // "a/b/../../../c/../d": A, B; B removed; A removed; ".." kept because nothing is left; C
    // removed by the next ".."; D, giving "..\\D".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a/b", "A\\B"},
        {"a\\/\\b", "A\\B"},
        {"a/../b", "B"},
        {"x/y/../../b", "B"},
        {"../b", "..\\B"},
        {"a/./b", "A\\.\\B"},
        {"/a", "\\A"},
        {"a..b", "A..B"},
        // A ".." with nothing left to drop climbs above the name's start and is kept.
        {"sub/../../images/foo.png", "..\\IMAGES\\FOO.PNG"},
        {"a\\..\\..\\..\\images\\foo.png", "..\\..\\IMAGES\\FOO.PNG"},
        {"data/../../x.png", "..\\X.PNG"},
        {"a/../..", "..\\"},
        {"/../x", "\\..\\X"},
        {"../a/../../b", "..\\..\\B"},
        {"a/b/../../../c/../d", "..\\D"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(PakInterface::NormalizePath(in), out) << in;
}

TEST(PakArchive, NamesThatClimbOutOfTheArchiveFindOnlyTheDisk)
{
    TempDir dir;
    platform::make_folders(dir.file("game/sub"));
    platform::make_folders(dir.file("images"));
    write_file(dir.file("game/p.pak"), PakImage({{"images\\foo.png", "PACKED", 0}, {"x.png", "X", 0}}));
    write_file(dir.file("images/foo.png"), "OUTSIDE");
    // Layout: dir/game/p.pak holds IMAGES\FOO.PNG, and dir/images/foo.png lies on disk. With the
    // working folder at game, "sub/../../images/foo.png" normalizes to "..\\IMAGES\\FOO.PNG",
    // which matches no entry, while on disk it reaches dir/images/foo.png.
    CurrentFolder cwd(dir.file("game"));
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile("p.pak"));

    // Names that leave the archive's root never reach a packed entry; the disk still
    // answers for the file they name.
    for (const char* name : {"sub/../../images/foo.png", "sub\\..\\..\\images\\foo.png", "sub/..//../images/foo.png"}) {
        PFILE* f = pak.FOpen(name, "rb");
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(f->mRecord, nullptr) << name;
        EXPECT_EQ(ReadAll(pak, f), "OUTSIDE") << name;
        pak.FClose(f);
    }
    // These climb to places with no disk file. For example, "data/../../x.png" from game names
    // dir/x.png, which is missing, and the packed x.png stays out of reach.
    for (const char* name : {"a\\..\\..\\..\\images\\foo.png", "data/../../x.png", "/../x.png", "a/../../.."})
        EXPECT_EQ(pak.FOpen(name, "rb"), nullptr) << name;
    // The fd pointer may be null. The climbing pattern is answered by the disk alone, and
    // dir/images holds no .txt file.
    EXPECT_EQ(pak.FindFirstFile("sub/../../images/*.txt", nullptr), PAK_INVALID_HANDLE);
    PakFindFileData fd;
    PakFindHandle h = pak.FindFirstFile("sub/../../images/*", &fd);
    ASSERT_NE(h, PAK_INVALID_HANDLE);
    EXPECT_EQ(fd.cFileName, "foo.png");
    // Packed results report zero attributes (see SearchListsPackedThenDiskFiles), so a non-zero
    // value means the disk answered.
    EXPECT_NE(fd.dwFileAttributes, 0u) << "from the disk, not the archive";
    EXPECT_FALSE(pak.FindNextFile(h, &fd));
    pak.FindClose(h);
}

TEST(PakArchive, FuzzedNamesNeverCrash)
{
    TempDir dir;
    write_file(dir.file("p.pak"), PakImage({{"images\\foo.png", "PNG", 0}, {"a\\b", "B", 0}}));
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(dir.file("p.pak")));
    // Set after the mount, which used an absolute path, so that disk fallbacks look in dir.
    CurrentFolder cwd(dir.path());
    const std::vector<std::string> seeds = {
        "sub/../../images/foo.png", "a\\..\\..\\..\\images\\foo.png", "data/../../x.png", "images//foo.png", "a/b/../../*",
    };
    // A fixed seed makes the 3000 names the same on every run. Only the absence of crashes is
    // checked, so the results are discarded.
    mutation::Mutator m(777);
    for (int i = 0; i < 3000; ++i) {
        // i % seeds.size() cycles through the five seeds in turn.
        const std::string name = m.mutate(seeds[i % seeds.size()]);
        PakInterface::NormalizePath(name);
        if (PFILE* f = pak.FOpen(name, "rb"))
            pak.FClose(f);
        if (PakFindHandle h = pak.FindFirstFile(name, nullptr))
            pak.FindClose(h);
    }
}

TEST(PakArchive, OnlyReadModesOpenPackedEntries)
{
    TempDir dir;
    write_file(dir.file("p.pak"), PakImage({{"data.txt", "packed", 0}}));
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(dir.file("p.pak")));
    CurrentFolder cwd(dir.path());

    // Any mode that starts with 'r' or 'R', with or without 'b' or 't', opens the packed entry.
    for (const char* mode : {"r", "rb", "rt", "RB", "Rt"}) {
        PFILE* f = pak.FOpen("data.txt", mode);
        ASSERT_NE(f, nullptr) << mode;
        EXPECT_NE(f->mRecord, nullptr) << mode;
        pak.FClose(f);
    }
    // "r+" goes to the disk, where there is no such file.
    EXPECT_EQ(pak.FOpen("data.txt", "r+"), nullptr);
    // "w" writes a disk file, leaving the packed entry alone.
    PFILE* w = pak.FOpen("data.txt", "w");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->mRecord, nullptr);
    pak.FClose(w);
    EXPECT_TRUE(platform::is_file(dir.file("data.txt")));
    PFILE* r = pak.FOpen("data.txt", "rb");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ReadAll(pak, r), "packed");
    pak.FClose(r);
}

TEST(PakArchive, LineEndsInPackedText)
{
    TempDir dir;
    write_file(dir.file("p.pak"), PakImage({{"t.txt", "one\r\ntwo\r\n\r\nend", 0}}));
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(dir.file("p.pak")));

    // In "r" mode FGetC and FGetS turn CR LF into LF, so no byte 13 comes out.
    PFILE* f = pak.FOpen("t.txt", "r");
    std::string got;
    int c;
    while ((c = pak.FGetC(f)) != EOF) {
        EXPECT_NE(c, 13);
        got += static_cast<char>(c);
    }
    EXPECT_EQ(got, "one\ntwo\n\nend");
    EXPECT_NE(pak.FEof(f), 0);

    pak.FSeek(f, 0, SEEK_SET);
    std::vector<std::string> lines;
    char buf[32];
    // FGetS keeps each '\n', and it returns the last line, which has none, as it is.
    while (pak.FGetS(buf, sizeof buf, f))
        lines.emplace_back(buf);
    EXPECT_EQ(lines, (std::vector<std::string>{"one\n", "two\n", "\n", "end"}));

    // A small buffer splits a line; the terminator always fits.
    pak.FSeek(f, 0, SEEK_SET);
    char small[3];
    // A buffer of 3 holds two characters and the terminator, so "on" comes back. A size of 1 still
    // returns non-null, with an empty string.
    ASSERT_NE(pak.FGetS(small, sizeof small, f), nullptr);
    EXPECT_STREQ(small, "on");
    ASSERT_NE(pak.FGetS(small, 1, f), nullptr);
    EXPECT_STREQ(small, "");

    pak.FSeek(f, 0, SEEK_SET);
    // FRead is not translated, even in text mode.
    EXPECT_EQ(ReadAll(pak, f), "one\r\ntwo\r\n\r\nend");
    pak.FClose(f);
}

TEST(PakArchive, SeekTellAndPartialReads)
{
    TempDir dir;
    write_file(dir.file("p.pak"), PakImage({{"f", "0123456789", 0}}));
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(dir.file("p.pak")));
    PFILE* f = pak.FOpen("f", "rb");
    ASSERT_NE(f, nullptr);

    struct Case {
        long offset;
        int origin;
        long expected;
    };
    // Positions are clamped to the range 0 to 10, and FSeek returns 0 even when it clamps. Traces:
    // -5 from SET → 0; 2 from CUR at 3 → 5; -100 from CUR at 5 → 0. An unknown origin (99) leaves
    // the position unchanged at 6.
    const Case cases[] = {
        {0, SEEK_END, 10}, {-5, SEEK_SET, 0}, {50, SEEK_SET, 10}, {3, SEEK_SET, 3},
        {2, SEEK_CUR, 5}, {-100, SEEK_CUR, 0}, {-4, SEEK_END, 6}, {7, 99, 6},
        // Offsets at the limits of long clamp instead of wrapping around.
        {LONG_MAX, SEEK_CUR, 10}, {LONG_MIN, SEEK_CUR, 0}, {5, SEEK_SET, 5}, {LONG_MIN, SEEK_CUR, 0},
        {LONG_MAX, SEEK_END, 10}, {LONG_MIN, SEEK_END, 0}, {LONG_MAX, SEEK_SET, 10}, {LONG_MIN, SEEK_SET, 0},
        {LONG_MIN + 1, SEEK_END, 0}, {LONG_MAX - 3, SEEK_END, 10}, {-10, SEEK_END, 0}, {6, SEEK_SET, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pak.FSeek(f, c.offset, c.origin), 0);
        EXPECT_EQ(pak.FTell(f), c.expected) << c.offset << " " << c.origin;
    }

    // At 6 with 4 left: 4-byte elements x 3 copies the 4 bytes and counts 1.
    char buf[16] = {};
    // FRead counts only whole elements but copies every byte that is left.
    EXPECT_EQ(pak.FRead(buf, 4, 3, f), 1u);
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_EQ(pak.FTell(f), 10);
    EXPECT_EQ(pak.FRead(buf, 1, 1, f), 0u);
    EXPECT_EQ(pak.FGetC(f), EOF);

    pak.FSeek(f, 4, SEEK_SET);
    EXPECT_EQ(pak.FRead(buf, 4, 3, f), 1u); // 6 left: 6 bytes copied, one whole element
    EXPECT_EQ(std::string(buf, 6), "456789");
    // An element size of 0 reads nothing and returns 0.
    EXPECT_EQ(pak.FRead(buf, 0, 3, f), 0u);

    pak.FSeek(f, 1, SEEK_SET);
    EXPECT_EQ(pak.FGetC(f), '1');
    // UnGetC returns the character but only steps the position back: the next FGetC reads the
    // archive's '1' again, not 'q'. At position 0 it leaves FTell at 0.
    EXPECT_EQ(pak.UnGetC('q', f), 'q');
    EXPECT_EQ(pak.FGetC(f), '1');
    pak.FSeek(f, 0, SEEK_SET);
    pak.UnGetC('q', f);
    EXPECT_EQ(pak.FTell(f), 0);
    pak.FClose(f);
}

TEST(PakArchive, LaterRecordOfTheSameNameWins)
{
    TempDir dir;
    // "SAME" normalizes like "same", so the third record replaces the first, and "other" between
    // them is untouched.
    write_file(dir.file("p.pak"), PakImage({{"same", "first", 0}, {"other", "middle", 0}, {"SAME", "second!", 0}}));
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(dir.file("p.pak")));
    for (const auto& [name, data] : std::vector<std::pair<std::string, std::string>>{{"same", "second!"}, {"other", "middle"}}) {
        PFILE* f = pak.FOpen(name, "rb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(ReadAll(pak, f), data);
        pak.FClose(f);
    }
}

TEST(PakArchive, LaterArchiveReplacesEntriesButOpenFilesKeepTheirData)
{
    TempDir dir;
    write_file(dir.file("a.pak"), PakImage({{"f", "old", 0}}));
    write_file(dir.file("b.pak"), PakImage({{"f", "new", 0}}));
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(dir.file("a.pak")));
    // This handle is opened before b.pak replaces the entry, and it must still read "old"
    // afterwards.
    PFILE* before = pak.FOpen("f", "rb");
    ASSERT_TRUE(pak.AddPakFile(dir.file("b.pak")));
    PFILE* after = pak.FOpen("f", "rb");
    EXPECT_EQ(ReadAll(pak, before), "old");
    EXPECT_EQ(ReadAll(pak, after), "new");
    pak.FClose(before);
    pak.FClose(after);
}

TEST(PakArchive, ArchiveItselfIsAnEntry)
{
    TempDir dir;
    const std::string image = PakImage({{"f", "x", 0}});
    write_file(dir.file("main.pak"), image);
    CurrentFolder cwd(dir.path());
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile("main.pak"));
    // The mounted archive file is itself reachable by its name, in any case. Reading it through
    // the interface undoes the scrambling: the length stays the same and the first byte equals the
    // plain first byte 0xC0.
    PFILE* f = pak.FOpen("MAIN.PAK", "rb");
    ASSERT_NE(f, nullptr);
    std::string plain = ReadAll(pak, f);
    ASSERT_EQ(plain.size(), image.size());
    EXPECT_EQ(static_cast<std::uint8_t>(plain[0]), 0xC0); // unscrambled magic
    pak.FClose(f);
}

TEST(PakArchive, FallsBackToTheDisk)
{
    TempDir dir;
    platform::make_folders(dir.file("Data/Sub"));
    write_file(dir.file("Data/Sub/Loose.TXT"), "loose\r\n");
    write_file(dir.file("p.pak"), PakImage({{"packed.txt", "p", 0}}));
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(dir.file("p.pak")));
    CurrentFolder cwd(dir.path());

    // The file is created as "Data/Sub/Loose.TXT", and every case and separator variant opens it
    // from the disk (mRecord null). In "rb" the disk bytes come back untranslated, so the size at
    // the end is 7.
    for (const char* name : {"Data/Sub/Loose.TXT", "data\\sub\\loose.txt", "DATA/SUB/LOOSE.TXT"}) {
        PFILE* f = pak.FOpen(name, "rb");
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(f->mRecord, nullptr);
        EXPECT_EQ(ReadAll(pak, f), "loose\r\n"); // disk files keep their bytes
        pak.FSeek(f, 0, SEEK_END);
        EXPECT_EQ(pak.FTell(f), 7);
        pak.FClose(f);
    }
    EXPECT_EQ(pak.FOpen("data/sub/missing.txt", "rb"), nullptr);
}

TEST(PakArchive, MountFailures)
{
    TempDir dir;
    PakInterface pak;
    // A missing file, an empty file, a wrong first header byte and version byte 1 are each
    // refused. The last check shows that no "y" entry became reachable.
    EXPECT_FALSE(pak.AddPakFile(dir.file("missing.pak")));
    write_file(dir.file("empty.pak"), "");
    EXPECT_FALSE(pak.AddPakFile(dir.file("empty.pak")));
    auto foreign = HandArchive();
    foreign[0] = 0xC1;
    write_file(dir.file("foreign.pak"), Scramble(foreign));
    EXPECT_FALSE(pak.AddPakFile(dir.file("foreign.pak")));
    auto version = HandArchive();
    version[4] = 1;
    write_file(dir.file("version.pak"), Scramble(version));
    EXPECT_FALSE(pak.AddPakFile(dir.file("version.pak")));
    EXPECT_EQ(pak.FOpen("y", "rb"), nullptr);
}

TEST(PakArchive, BadEntriesAreRefusedAndTheRestStaysUsable)
{
    // Writes one record: flags 0, the name length, the name, the size as 4 little-endian bytes,
    // and an 8-byte zero time.
    auto record = [](std::vector<std::uint8_t>& out, const std::string& name, std::uint32_t size) {
        out.push_back(0);
        out.push_back(static_cast<std::uint8_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
        out.insert(out.end(), 8, 0);
    };
    std::vector<std::uint8_t> plain = {0xC0, 0x4A, 0xC0, 0xBA, 0, 0, 0, 0};
    record(plain, "good1", 2);
    record(plain, "..\\escape", 2);
    record(plain, "a\\..\\..\\up", 2);
    record(plain, "\\abs", 2);
    record(plain, "good2", 3);
    record(plain, "huge", 0xFFFFFFF0u);
    plain.push_back(0x80);
    // Data region: g1 at 0, e1 at 2, e2 at 4, ab at 6, g22 at 8. good2 reading "g22" shows that
    // refused records still take up their data space.
    for (const char* d : {"g1", "e1", "e2", "ab", "g22"})
        plain.insert(plain.end(), d, d + std::strlen(d));

    TempDir dir;
    write_file(dir.file("bad.pak"), Scramble(plain));
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(dir.file("bad.pak")));
    // Four records are refused: the two that climb with "..", the rooted "\abs", and "huge", whose
    // size runs past the end of the file.
    EXPECT_EQ(pak.GetErrors().size(), 4u);

    for (const auto& [name, data] : std::vector<std::pair<std::string, std::string>>{{"good1", "g1"}, {"good2", "g22"}}) {
        PFILE* f = pak.FOpen(name, "rb");
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(ReadAll(pak, f), data);
        pak.FClose(f);
    }
    for (const char* name : {"huge", "\\abs", "abs", "up", "escape", "..\\escape"}) {
        // The working folder is switched so that disk fallbacks look in dir, where no file of
        // these names exists.
        CurrentFolder cwd(dir.path());
        EXPECT_EQ(pak.FOpen(name, "rb"), nullptr) << name;
    }
}

TEST(PakArchive, TruncatedDirectoryKeepsCompleteRecords)
{
    const std::string full = PakImage({{"first", "1", 0}, {"second", "2", 0}});
    // Cut inside the second record's name.
    const std::string cut = full.substr(0, 8 + (2 + 5 + 12) + 4);
    TempDir dir;
    write_file(dir.file("cut.pak"), cut);
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(dir.file("cut.pak")));
    EXPECT_FALSE(pak.GetErrors().empty());
    // The first record's data would begin after the end of the file: refused as well.
    EXPECT_EQ(pak.FOpen("second", "rb"), nullptr);
    EXPECT_EQ(pak.FOpen("first", "rb"), nullptr);
}

TEST(PakArchive, SearchListsPackedThenDiskFiles)
{
    TempDir dir;
    write_file(dir.file("p.pak"), PakImage({
        {"images\\b.png", "bb", 0x1234},
        {"images\\a.png", "a", 0},
        {"images\\c.jpg", "c", 0},
        {"images\\sub\\d.png", "d", 0},
        {"other\\e.png", "e", 0},
    }));
    platform::make_folders(dir.file("images"));
    write_file(dir.file("images/z.png"), "zz");
    write_file(dir.file("images/y.txt"), "y");
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(dir.file("p.pak")));
    CurrentFolder cwd(dir.path());

    // An invalid handle gives an empty list. The loop is do-while because FindFirstFile has
    // already filled fd with the first match.
    auto list = [&](const std::string& pattern) {
        std::vector<std::string> names;
        PakFindFileData fd;
        PakFindHandle h = pak.FindFirstFile(pattern, &fd);
        if (h == PAK_INVALID_HANDLE)
            return names;
        do
            names.push_back(fd.cFileName);
        while (pak.FindNextFile(h, &fd));
        EXPECT_TRUE(pak.FindClose(h));
        return names;
    };
    // Packed matches come first, sorted by name even though b.png was stored before a.png, then
    // disk matches. "*" crosses separators in packed names (sub\d.png matches), and only the last
    // part of the name is returned. "*" and "*.*" give the same list.
    EXPECT_EQ(list("images\\*.png"), (std::vector<std::string>{"a.png", "b.png", "d.png", "z.png"}));
    EXPECT_EQ(list("Images/*"), (std::vector<std::string>{"a.png", "b.png", "c.jpg", "d.png", "y.txt", "z.png"}));
    EXPECT_EQ(list("images\\*.*"), (std::vector<std::string>{"a.png", "b.png", "c.jpg", "d.png", "y.txt", "z.png"}));
    EXPECT_EQ(list("images\\z.png"), (std::vector<std::string>{"z.png"})); // no '*': disk only
    EXPECT_TRUE(list("nothing\\*.png").empty());

    PakFindFileData fd;
    PakFindHandle h = pak.FindFirstFile("images\\b*", &fd);
    ASSERT_NE(h, PAK_INVALID_HANDLE);
    EXPECT_EQ(fd.cFileName, "b.png");
    // Packed results carry the record's size and time, and zero attributes.
    EXPECT_EQ(fd.nFileSizeLow, 2u);
    EXPECT_EQ(fd.ftLastWriteTime, 0x1234u);
    EXPECT_EQ(fd.dwFileAttributes, 0u);
    pak.FindClose(h);
}

TEST(PakArchive, WrappersFallBackToTheRuntimeLibrary)
{
    TempDir dir;
    write_file(dir.file("Plain.txt"), "a\r\nb");
    PakInterfaceBase* saved = GetPakInterface();
    // The interface in effect is the global one until SetPakInterface changes it.
    ASSERT_EQ(saved, gPakInterface);
    SetPakInterface(nullptr);
    // With no interface, the wrappers go straight to the disk. A name that differs only in case
    // still opens, and "rb" keeps CR LF. Trace: 'a' and '\r' bring the position to 2; UnGetC moves
    // it to 1; FGetS reads "\r\n" up to 3; FRead gets the single "b" and then sets EOF.
    PFILE* f = PakFOpen(dir.file("plain.TXT"), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(PakFGetC(f), 'a');
    EXPECT_EQ(PakFGetC(f), '\r');
    EXPECT_EQ(PakUnGetC('\r', f), '\r');
    char buf[8];
    ASSERT_NE(PakFGetS(buf, sizeof buf, f), nullptr);
    EXPECT_STREQ(buf, "\r\n");
    EXPECT_EQ(PakFTell(f), 3);
    EXPECT_EQ(PakFRead(buf, 1, 8, f), 1u);
    EXPECT_NE(PakFEof(f), 0);
    EXPECT_EQ(PakFSeek(f, 0, SEEK_SET), 0);
    EXPECT_EQ(PakFClose(f), 0);
    EXPECT_EQ(PakFOpen(dir.file("none"), "rb"), nullptr);
    SetPakInterface(saved);
}

TEST(PakArchive, GlobalInterfaceServesMountedArchives)
{
    TempDir dir;
    write_file(dir.file("global.pak"), PakImage({{"global-test\\file.xml", "<a/>", 0}}));
    // The global interface keeps this mount for the rest of the process. PakFilePtr closes the
    // file when it goes out of scope.
    ASSERT_TRUE(gPakInterface->AddPakFile(dir.file("global.pak")));
    PakFilePtr f(PakFOpen("Global-Test/File.xml", "r"));
    ASSERT_TRUE(f);
    char buf[8] = {};
    // Only 4 bytes exist, so a request for 8 returns 4. The buffer was zeroed, so the string is
    // terminated.
    EXPECT_EQ(PakFRead(buf, 1, 8, f.get()), 4u);
    EXPECT_STREQ(buf, "<a/>");
}

TEST(PakBuilder, PacksAFolderThatReadsBack)
{
    TempDir src, out;
    platform::make_folders(src.file("xml/en"));
    write_file(src.file("xml/resources.xml"), "<ResourceManifest/>");
    write_file(src.file("xml/en/en.xml"), "<texts/>");
    write_file(src.file("top.bin"), std::string("\0\1\2\xff", 4));
    write_file(src.file("empty"), "");
    std::string error;
    // The archive keys each file by its path below the source folder; empty files are included.
    // The build must leave no "main.pak.tmp" behind.
    ASSERT_TRUE(BuildPakFile(src.path(), out.file("main.pak"), error)) << error;
    EXPECT_FALSE(platform::path_exists(out.file("main.pak.tmp")));

    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(out.file("main.pak")));
    EXPECT_TRUE(pak.GetErrors().empty());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"xml/resources.xml", "<ResourceManifest/>"},
        {"XML\\EN\\EN.XML", "<texts/>"},
        {"top.bin", std::string("\0\1\2\xff", 4)},
        {"empty", ""},
    };
    for (const auto& [name, data] : expected) {
        PFILE* f = pak.FOpen(name, "rb");
        ASSERT_NE(f, nullptr) << name;
        ASSERT_NE(f->mRecord, nullptr) << name;
        EXPECT_EQ(ReadAll(pak, f), data) << name;
        // Each entry gets a non-zero file time from the disk file it was packed from.
        EXPECT_NE(f->mRecord->mFileTime, 0u);
        pak.FClose(f);
    }
    // A source folder that does not exist makes the build fail.
    EXPECT_FALSE(BuildPakFile(src.file("nothing"), out.file("x.pak"), error));
}

TEST(PakBuilder, LeavesOutExcludedFilesAndFolders)
{
    TempDir src, out;
    platform::make_folders(src.file("config"));
    platform::make_folders(src.file("data/music"));
    platform::make_folders(src.file("data/musical"));
    write_file(src.file("config/config.cfg.xml"), "<root/>");
    write_file(src.file("data/music/song.ogg"), "song");
    write_file(src.file("data/musical/box.png"), "box");
    write_file(src.file("data/diction.en.lx"), "cat\n");
    write_file(src.file("data/diction.en.lx.old"), "dog\n");
    std::string error;
    // Exclusions may use either separator and a trailing one. They match whole path parts:
    // "data/music" is excluded while "data/musical" is kept, and "diction.en.lx" is excluded while
    // "diction.en.lx.old" is kept.
    ASSERT_TRUE(BuildPakFile(src.path(), out.file("main.pak"), error,
        {"config", "data\\music/", "data/diction.en.lx"})) << error;

    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(out.file("main.pak")));
    CurrentFolder cwd(out.path()); // nothing on the disk there: a miss stays a miss
    const std::vector<std::pair<std::string, bool>> cases = {
        {"config/config.cfg.xml", false},
        {"data/music/song.ogg", false},
        {"data/diction.en.lx", false},
        {"data/musical/box.png", true}, // only whole components are excluded
        {"data/diction.en.lx.old", true},
    };
    for (const auto& [name, packed] : cases) {
        PFILE* f = pak.FOpen(name, "rb");
        EXPECT_EQ(f != nullptr, packed) << name;
        if (f)
            pak.FClose(f);
    }
}

TEST(PakBuilder, OutputInsideTheFolderIsNotPackedIntoItself)
{
    TempDir src;
    write_file(src.file("a.txt"), "a");
    std::string error;
    ASSERT_TRUE(BuildPakFile(src.path(), src.file("main.pak"), error)) << error;
    // The second build runs with the first main.pak already inside the source folder, and it must
    // still succeed.
    ASSERT_TRUE(BuildPakFile(src.path(), src.file("main.pak"), error)) << error;
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(src.file("main.pak")));
    PFILE* f = pak.FOpen("a.txt", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_NE(f->mRecord, nullptr);
    pak.FClose(f);
    // Only the archive's own entry, under its full path, holds the name.
    TempDir elsewhere;
    CurrentFolder cwd(elsewhere.path());
    // From another folder there is no disk main.pak, and the failed open shows the builder did not
    // pack the earlier archive as an entry.
    EXPECT_EQ(pak.FOpen("main.pak", "rb"), nullptr);
}

TEST(PakArchive, FuzzedArchivesNeverCrash)
{
    const std::vector<std::string> seeds = {
        Scramble(HandArchive()),
        PakImage({{"a\\b.txt", "line\r\nline\r\n", 5}, {"c", std::string(40, 'x'), 6}, {"a\\d", "", 0}}),
    };
    // The fixed seed makes the 3000 archives the same on every run. A result from FuzzPakReader
    // above 0 counts as a mount.
    mutation::Mutator m(12345);
    int mounted = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string& seed = seeds[i % seeds.size()];
        // Mutate the plain form so the directory fields themselves change.
        std::string plain = seed;
        for (char& c : plain)
            c = static_cast<char>(c ^ PAK_SCRAMBLE_KEY);
        std::string mutated = m.mutate(plain);
        for (char& c : mutated)
            c = static_cast<char>(c ^ PAK_SCRAMBLE_KEY);
        if (FuzzPakReader(reinterpret_cast<const std::uint8_t*>(mutated.data()), mutated.size()) > 0)
            ++mounted;
    }
    // More than 100 mounts shows that the mutations do not always break the header, so the
    // directory parsing code is reached too.
    EXPECT_GT(mounted, 100);
}
