// The generators give the same bytes from the same sources, run after run, and the game
// folder holds exactly what they give.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "GameFolderSupport.h"
#include "support/TestSupport.h"

namespace {

// Runs a command line; quoting is left to the caller (the paths have no blanks).
int RunTool(const std::string& command)
{
    // Output and errors are discarded, so only the exit status reaches the test. A zero status
    // from std::system means the tool ended successfully.
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// Compares each named file byte for byte between two folders. An empty copy in the first folder
// fails on its own, so two empty reads can never pass as equal.
void ExpectSameFiles(const std::string& a, const std::string& b, const std::vector<std::string>& files)
{
    for (const std::string& file : files) {
        const std::string first = gamedata::file_bytes(a + "/" + file);
        EXPECT_FALSE(first.empty()) << file;
        EXPECT_TRUE(first == gamedata::file_bytes(b + "/" + file)) << file << " differs between " << a << " and " << b;
    }
}

} // namespace

TEST(Generators, PicturesAreTheSameEveryRun)
{
    testsupport::TempDir one, two;
    std::vector<std::string> files;
    // LEXORB_PICTURE_IDS is a comma-separated list; each id names both its SVG source and the PNG
    // it must produce.
    std::string ids = LEXORB_PICTURE_IDS;
    std::istringstream list(ids);
    std::string id;
    while (std::getline(list, id, ',')) {
        const std::string source = gamedata::sources_dir() + "/pictures/" + id + ".svg";
        // Each picture is rendered once into each of the two folders, so the two runs can be
        // compared.
        for (const testsupport::TempDir* dir : {&one, &two})
            ASSERT_EQ(RunTool(std::string(LEXORB_SVGRENDER) + " picture " + source + " " + dir->file(id + ".png")), 0) << id;
        files.push_back(id + ".png");
    }
    // Without this check an empty id list would let both comparisons pass with nothing compared.
    ASSERT_FALSE(files.empty());
    ExpectSameFiles(one.path(), two.path(), files);
    // The shipped data folder must hold exactly the bytes a fresh run gives.
    ExpectSameFiles(one.path(), gamedata::game_dir() + "/data", files);
}

TEST(Generators, FontsAreTheSameEveryRun)
{
    testsupport::TempDir one, two;
    const std::string recipes = gamedata::sources_dir() + "/fonts/fonts.txt";
    for (const testsupport::TempDir* dir : {&one, &two})
        ASSERT_EQ(RunTool(std::string(LEXORB_FONTGEN) + " " + recipes + " /usr/share/fonts/truetype/dejavu " + dir->path()), 0);
    // The file list comes from the first run only, and must equal the game folder's fonts listing,
    // so no extra or missing font goes unnoticed.
    const std::vector<std::string> files = gamedata::files_under(one.path());
    EXPECT_EQ(files, gamedata::files_under(gamedata::game_dir() + "/data/fonts"));
    ExpectSameFiles(one.path(), two.path(), files);
    ExpectSameFiles(one.path(), gamedata::game_dir() + "/data/fonts", files);
}

TEST(Generators, DictionaryIsTheSameEveryRun)
{
    testsupport::TempDir one, two;
    for (const testsupport::TempDir* dir : {&one, &two})
        ASSERT_EQ(RunTool(std::string(LEXORB_DICTGEN) + " /usr/share/dict/american-english " LEXORB_WORD_LENGTHS_FILE " " +
                      dir->file("diction.en.lx")), 0);
    ExpectSameFiles(one.path(), two.path(), {"diction.en.lx"});
    ExpectSameFiles(one.path(), gamedata::game_dir() + "/data", {"diction.en.lx"});
}

TEST(Generators, FailuresEndWithAnErrorCode)
{
    testsupport::TempDir dir;
    // Each tool must end with a non-zero status: a missing SVG, a sheet given only an output path,
    // a font recipe whose size is not a number, and a lengths file the generator rejects.
    EXPECT_NE(RunTool(std::string(LEXORB_SVGRENDER) + " picture /nonexistent.svg " + dir.file("x.png")), 0);
    EXPECT_NE(RunTool(std::string(LEXORB_SVGRENDER) + " sheet " + dir.file("x.png")), 0);
    testsupport::write_file(dir.file("bad.txt"), "f face=DejaVuSans.ttf size=ten\n");
    EXPECT_NE(RunTool(std::string(LEXORB_FONTGEN) + " " + dir.file("bad.txt") + " /usr/share/fonts/truetype/dejavu " + dir.path()), 0);
    testsupport::write_file(dir.file("lengths.txt"), "shortest 3\n");
    EXPECT_NE(RunTool(std::string(LEXORB_DICTGEN) + " /usr/share/dict/american-english " + dir.file("lengths.txt") + " " +
                  dir.file("d.lx")), 0);
    // Failed runs must leave no output file behind.
    EXPECT_FALSE(std::ifstream(dir.file("x.png")).good());
    EXPECT_FALSE(std::ifstream(dir.file("d.lx")).good());
}
