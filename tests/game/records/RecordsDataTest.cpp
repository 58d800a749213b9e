// The default high scores of the build's packed game folder, through the program's own
// start-up.
#include "game/app/Paths.h"
#include "game/records/HighScores.h"
#include "support/PackedGameTest.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using quarn::lexorb::HighScores;

class RecordsData : public gametest::PackedGameTest {
protected:
    void TearDown() override
    {
        // Saved while the sandbox still exists.
        HighScores::reset_instance();
        PackedGameTest::TearDown();
    }
};

TEST_F(RecordsData, AFreshInstallationStartsFromTheTenDefaultScores)
{
    HighScores::reset_instance();
    const HighScores& table = HighScores::instance();
    testsupport::TempDir dir;
    const HighScores source(dir.file("hs.dat"), testsupport::data_dir() + "/../../data/xml/default_scores.xml");
    EXPECT_EQ(table.entries().size(), 10u);
    EXPECT_EQ(table.entries(), source.entries());
    EXPECT_EQ(table.path().rfind(sandbox->data_home(), 0), 0u) << table.path();
    EXPECT_TRUE(std::ifstream(quarn::lexorb::high_scores_file_path()).is_open());
}

} // namespace
