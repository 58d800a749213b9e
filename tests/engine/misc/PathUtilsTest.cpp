/*
 * Tests the path helpers, where either '/' or '\\' counts as a separator. They split a path into
 * name and folder, add or strip a trailing separator, and resolve a relative path against a base.
 * On disk, inside a TempDir, they create and delete folder trees and read write times. The stored
 * data folder and common data folder are covered too. The disk tests confirm each result through
 * std::filesystem and platform calls. The common data folder test drives a global existence-check
 * hook and clears it at the end.
 */
#include "engine/misc/PathUtils.h"

#include "platform/system/files.h"
#include "platform/system/folders.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Zesty;
using testsupport::TempDir;
namespace fs = std::filesystem;

TEST(PathParts, FileNamePart)
{
    struct Case {
        const char* path;
        bool noExtension;
        const char* expected;
    } cases[] = {
        {"a/b\\c.txt", true, "c"},
        {"c.tar.gz", true, "c.tar"},
        {"a.b\\c", true, "c"},
        {"a/b\\c.txt", false, "c.txt"},
        {"name", false, "name"},
        {"dir/", false, ""},
        {"", true, ""},
        {"x\\.hidden", true, ""},
    };
    // With noExtension only the text after the name's last dot is dropped, so "c.tar.gz" keeps
    // "c.tar" and ".hidden" becomes empty; a path ending in a separator has no name at all.
    for (const auto& c : cases)
        EXPECT_EQ(GetFileNamePart(c.path, c.noExtension), c.expected) << c.path;
    // Called with one argument the extension is kept, matching the false cases above.
    EXPECT_EQ(GetFileNamePart("a\\b/c.d"), "c.d");
    EXPECT_EQ(GetFileNamePart("plain.txt"), "plain.txt");
}

TEST(PathParts, DirPart)
{
    // The split is at the last separator of either kind; true keeps that separator on the folder,
    // false cuts it, and a path with no separator has an empty folder part.
    EXPECT_EQ(GetDirPart("file.txt", true), "");
    EXPECT_EQ(GetDirPart("file.txt", false), "");
    EXPECT_EQ(GetDirPart("a\\b/c", false), "a\\b");
    EXPECT_EQ(GetDirPart("a\\b/c", true), "a\\b/");
    EXPECT_EQ(GetDirPart("a/b\\c", true), "a/b\\");
    // For "/x" cutting the separator leaves nothing, while keeping it gives "/".
    EXPECT_EQ(GetDirPart("/x", false), "");
    EXPECT_EQ(GetDirPart("/x", true), "/");
}

TEST(PathParts, TrailingSeparators)
{
    EXPECT_EQ(StripTrailingSeparator("a\\b\\"), "a\\b");
    EXPECT_EQ(StripTrailingSeparator("a/b/"), "a/b");
    // Only one separator is removed per call, so "a/b//" keeps one.
    EXPECT_EQ(StripTrailingSeparator("a/b//"), "a/b/");
    EXPECT_EQ(StripTrailingSeparator("a/b"), "a/b");
    EXPECT_EQ(StripTrailingSeparator(""), "");

    // An empty path gets no separator; otherwise true adds '\\' and false adds '/', and a path
    // already ending in either kind is returned as it is.
    EXPECT_EQ(AddTrailingSeparator("", true), "");
    EXPECT_EQ(AddTrailingSeparator("", false), "");
    EXPECT_EQ(AddTrailingSeparator("a", true), "a\\");
    EXPECT_EQ(AddTrailingSeparator("a", false), "a/");
    EXPECT_EQ(AddTrailingSeparator("a/", true), "a/");
    EXPECT_EQ(AddTrailingSeparator("a\\", false), "a\\");
}

TEST(ResolvePathFrom, Cases)
{
    struct Case {
        const char* relative;
        const char* base;
        const char* expected;
    } cases[] = {
        {"..\\img\\x.png", "c:\\game\\fonts\\", "c:\\game\\img\\x.png"},
        {"d:\\x.png", "c:\\game", "d:\\x.png"},
        {"x.png", "", "x.png"},
        {"a/b.png", "data", "data/a/b.png"},
        {"./a/./b.png", "data/", "data/a/b.png"},
        {"../../x.png", "a/b/c", "a/x.png"},
        {"../x.png", "data", "x.png"},            // the base runs out: the rest stays
        {"../../y/x.png", "data", "../y/x.png"},
        {"../x.png", "../", "../../x.png"},       // ".." is kept when the base ends in one
        {"/abs/x.png", "data", "/abs/x.png"},     // an empty part restarts at the root
        {"sub\\x.png", "data/fonts", "data\\fonts\\sub\\x.png"},
        {"a/x.png", "c:data", "c:data/a/x.png"},
        {"x.png", "c:\\", "c:\\x.png"},
    };
    // Each ".." drops the base's last part: "..\\img\\x.png" from "c:\\game\\fonts\\" loses
    // "fonts" and gives "c:\\game\\img\\x.png"; once the base has no parts left, the remaining
    // ".." stay, so "../../y/x.png" from "data" gives "../y/x.png".
    for (const auto& c : cases)
        EXPECT_EQ(ResolvePathFrom(c.relative, c.base), c.expected) << c.relative << " from " << c.base;
}

TEST(MakeDirectories, CreatesEveryLevelWithEitherSeparator)
{
    TempDir dir;
    // The path mixes both separators, and every level from "one" down is created.
    MakeDirectories(dir.path() + "\\one/two\\three");
    EXPECT_TRUE(fs::is_directory(dir.path() + "/one/two/three"));
    // Existing folders and a trailing separator are no trouble.
    MakeDirectories(dir.path() + "/one/two/four/");
    EXPECT_TRUE(fs::is_directory(dir.path() + "/one/two/four"));
    // An empty path only has to return; nothing about it is checked.
    MakeDirectories("");
}

TEST(DeleteFolderTree, RemovesNestedContent)
{
    TempDir dir;
    const std::string root = dir.path() + "/tree";
    fs::create_directories(root + "/a/b");
    fs::create_directories(root + "/empty");
    testsupport::write_file(root + "/top.txt", "1");
    testsupport::write_file(root + "/a/b/deep.txt", "2");
    // The root is given with a trailing backslash, and everything under it, files and empty
    // folders alike, goes with the root itself.
    EXPECT_TRUE(DeleteFolderTree(root + "\\"));
    EXPECT_FALSE(fs::exists(root));
}

TEST(DeleteFolderTree, RefusesShortAndMissingFolders)
{
    EXPECT_FALSE(DeleteFolderTree(""));
    // An empty path and a bare root are refused before anything is deleted.
    EXPECT_FALSE(DeleteFolderTree("/"));
    TempDir dir;
    EXPECT_FALSE(DeleteFolderTree(dir.path() + "/missing"));
    EXPECT_TRUE(fs::exists(dir.path()));
}

TEST(DeleteFolderTree, ReadOnlyFileStaysWithItsFolder)
{
    TempDir dir;
    const std::string root = dir.path() + "/tree";
    fs::create_directories(root + "/sub");
    testsupport::write_file(root + "/locked.txt", "keep");
    testsupport::write_file(root + "/other.txt", "go");
    testsupport::write_file(root + "/sub/gone.txt", "go");
    // The read-only file makes its own deletion fail, so the call returns false and the root,
    // still holding that file, remains.
    ASSERT_TRUE(platform::set_read_only(root + "/locked.txt", true));

    EXPECT_FALSE(DeleteFolderTree(root));
    EXPECT_TRUE(fs::exists(root + "/locked.txt"));
    // The walk went on past the failure.
    EXPECT_FALSE(fs::exists(root + "/other.txt"));
    EXPECT_FALSE(fs::exists(root + "/sub"));
    // Clears the flag again before the TempDir goes out of scope.
    platform::set_read_only(root + "/locked.txt", false);
}

TEST(DeleteFolderTree, NeverFollowsALinkOutOfTheTree)
{
    TempDir dir;
    const std::string outside = dir.path() + "/outside";
    fs::create_directories(outside + "/inner");
    testsupport::write_file(outside + "/precious.txt", "keep");
    testsupport::write_file(outside + "/inner/also.txt", "keep");

    const std::string root = dir.path() + "/tree";
    fs::create_directories(root);
    // One folder link and one file link both point outside the tree; deleting the tree has to
    // remove the links and leave their targets alone.
    fs::create_directory_symlink(outside, root + "/link_to_folder");
    fs::create_symlink(outside + "/precious.txt", root + "/link_to_file");
    // The target is read-only, so a deletion that went through the file link would fail and show
    // up as a false result.
    ASSERT_TRUE(platform::set_read_only(outside + "/precious.txt", true));

    EXPECT_TRUE(DeleteFolderTree(root));
    // symlink_status does not follow links, so even a dangling link left at the root would count
    // as still existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root)));
    EXPECT_EQ(testsupport::read_file(outside + "/precious.txt"), "keep");
    EXPECT_EQ(testsupport::read_file(outside + "/inner/also.txt"), "keep");
    platform::set_read_only(outside + "/precious.txt", false);

    // A folder given as a link is not walked at all.
    const std::string alias = dir.path() + "/alias";
    fs::create_directory_symlink(outside, alias);
    // A root that is itself a link is refused: the link stays and its target's content is
    // untouched.
    EXPECT_FALSE(DeleteFolderTree(alias));
    EXPECT_TRUE(fs::exists(outside + "/inner/also.txt"));
    EXPECT_TRUE(fs::is_symlink(alias));
}

TEST(GetFileWriteTime, SecondsSince1970OrZero)
{
    TempDir dir;
    const std::string file = dir.file("stamp.txt");
    testsupport::write_file(file, "x");
    // Setting the time a year back makes sure the value read is the one set here, not the moment
    // the file was written.
    const auto when = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    fs::last_write_time(file, when);
    std::int64_t expected = 0;
    ASSERT_TRUE(platform::file_write_time(file, expected));
    // GetFileWriteTime returns 32-bit seconds, so the 64-bit platform value is narrowed before
    // comparing; the bound of 1500000000 rules out a zero or tiny result.
    EXPECT_EQ(GetFileWriteTime(file), static_cast<std::int32_t>(expected));
    EXPECT_GT(GetFileWriteTime(file), 1500000000);
    // Written with backslashes the path still resolves.
    std::string back = file;
    for (char& c : back)
        if (c == '/')
            c = '\\';
    EXPECT_EQ(GetFileWriteTime(back), static_cast<std::int32_t>(expected));
    // A missing file or an empty path gives 0, not an error.
    EXPECT_EQ(GetFileWriteTime(dir.file("missing.txt")), 0);
    EXPECT_EQ(GetFileWriteTime(""), 0);
}

TEST(SystemVersion, ReportsAModernSystem)
{
    // Expects the helpers to report a modern system on the machine that runs the tests.
    EXPECT_FALSE(IsWin9x());
    EXPECT_TRUE(IsVistaOrLater());
}

TEST(DataFolder, StoredWithATrailingSeparator)
{
    // A folder without a trailing separator gets a backslash added; one that already ends in '/'
    // is kept as given, and an empty folder stays empty.
    SetDataFolder("/some/where");
    EXPECT_EQ(GetDataFolder(), "/some/where\\");
    SetDataFolder("/some/where/");
    EXPECT_EQ(GetDataFolder(), "/some/where/");
    SetDataFolder("");
    EXPECT_EQ(GetDataFolder(), "");
}

namespace {
// The value the check hook returns; the test flips it to drive GetCommonDataFolder.
bool appExists = false;
bool AppExists() { return appExists; }
} // namespace

TEST(CommonDataFolder, BuiltOnceTheApplicationExists)
{
    // With no hook, or with a hook that says false, the folder comes back empty and is not built.
    SetCommonDataSubfolder("\\Quarnworks\\Lexorb\\");
    SetApplicationExistsCheck(nullptr);
    EXPECT_EQ(GetCommonDataFolder(), "");
    SetApplicationExistsCheck(&AppExists);
    appExists = false;
    EXPECT_EQ(GetCommonDataFolder(), "");

    appExists = true;
    // The expected result is the platform's app-data folder followed by the subfolder text exactly
    // as it was set.
    const std::string base = platform::app_data_folder(false);
    ASSERT_FALSE(base.empty());
    EXPECT_EQ(GetCommonDataFolder(), base + "\\Quarnworks\\Lexorb\\");
    // Kept once built, whatever changes later.
    SetCommonDataSubfolder("\\Other\\");
    appExists = false;
    // Neither the new subfolder nor the hook now returning false changes the answer.
    EXPECT_EQ(GetCommonDataFolder(), base + "\\Quarnworks\\Lexorb\\");
    // Clears the global hook so later tests never call into this file's flag.
    SetApplicationExistsCheck(nullptr);
}
