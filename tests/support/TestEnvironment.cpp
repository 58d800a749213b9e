// Linked into every test program as an object file, so that its initialiser always runs:
// tests never touch the user's own data and settings folders, SDL runs headless, and a
// run leaves nothing in the temporary folder.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names the folder that the test program at the top of the process tree made for its
// run: a test program started from a test (the child of a death test, which runs its test
// again up to the statement and then ends with _Exit, or a program a test runs) finds it
// set and leaves the temporary folder as it was given, inside that folder.
constexpr const char* run_folder_variable = "LEXORB_TEST_RUN_TEMP";

// A test may run the program as another account in a folder it made in the temporary
// folder: the folders above it let every account pass, though none but this one list them.
void reachable_by_all(const std::string& folder)
{
    ::chmod(folder.c_str(), 0711);
}

// Every test gets a temporary folder of its own, removed when it ends, whatever it or the
// processes it started left there.
class TestTempFolders : public ::testing::EmptyTestEventListener {
public:
    explicit TestTempFolders(std::string run_folder) : run_folder_(std::move(run_folder)) {}

    void OnTestStart(const ::testing::TestInfo&) override
    {
        std::string pattern = run_folder_ + "/XXXXXX";
        if (!::mkdtemp(pattern.data()))
            return;
        reachable_by_all(pattern);
        test_folder_ = pattern;
        setenv("TMPDIR", test_folder_.c_str(), 1);
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        setenv("TMPDIR", run_folder_.c_str(), 1);
        if (!test_folder_.empty())
            testsupport::remove_folder(test_folder_);
        test_folder_.clear();
    }

private:
    std::string run_folder_;
    std::string test_folder_;
};

struct TestEnvironment {
    TestEnvironment()
    {
        const std::string home = LEXORB_TEST_HOME;
        mkdir(home.c_str(), 0755);
        const std::string data = home + "/data";
        const std::string config = home + "/config";
        mkdir(data.c_str(), 0755);
        mkdir(config.c_str(), 0755);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        // A developer may still ask for a real window or sound device.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // The JPEG 2000 decode helper lies in the build folder, not beside the test programs.
        setenv("LEXORB_J2K_HELPER", LEXORB_J2K_HELPER, 0);
        make_run_folder();
    }
    ~TestEnvironment()
    {
        // Not in a forked child that ends through exit(): the folder is its parent's.
        if (run_folder.empty() || ::getpid() != owner)
            return;
        if (saved_temp)
            setenv("TMPDIR", saved_temp->c_str(), 1);
        else
            unsetenv("TMPDIR");
        testsupport::remove_folder(run_folder);
    }

    void make_run_folder()
    {
        if (std::getenv(run_folder_variable))
            return;
        std::error_code ec;
        const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
        if (ec)
            return;
        std::string pattern = (temp / "lexorb-tests-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return;
        reachable_by_all(pattern);
        run_folder = pattern;
        if (const char* old = std::getenv("TMPDIR"))
            saved_temp = old;
        setenv("TMPDIR", run_folder.c_str(), 1);
        setenv(run_folder_variable, run_folder.c_str(), 1);
        // The listener list owns what it is given.
        ::testing::UnitTest::GetInstance()->listeners().Append(new TestTempFolders(run_folder));
    }

    std::string run_folder;
    std::optional<std::string> saved_temp;
    pid_t owner = ::getpid();
};

const TestEnvironment environment;

} // namespace
