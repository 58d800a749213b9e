// The built program's crash report names its functions from the map file the build puts
// beside it in each game folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "GameFolderSupport.h"
#include "support/TestSupport.h"

extern char** environ;

namespace gamedata {
namespace crashreport {

namespace fs = std::filesystem;

// A copy of a game folder: hard links where the file system allows them.
void CopyFolder(const std::string& from, const std::string& to)
{
    std::error_code error;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::create_hard_links, error);
    if (error) {
        fs::remove_all(to);
        fs::copy(from, to, fs::copy_options::recursive);
    }
}

struct CrashRun {
    int status = 0;
    bool timedOut = false;
    std::string output;
    std::string report;
};

// Starts the folder's program with "-crash" in that folder, without a window system (so
// the reporter shows its report as text and reads no answer), and waits for it. Its home,
// data, settings and run-time folders are its own, beside the game folder.
CrashRun RunCrashing(const std::string& folder)
{
    const std::string own = fs::path(folder).parent_path().string();
    const std::vector<std::pair<std::string, std::string>> homes{{"HOME", own + "/home"},
                                                                 {"XDG_DATA_HOME", own + "/data"},
                                                                 {"XDG_CONFIG_HOME", own + "/config"},
                                                                 {"XDG_RUNTIME_DIR", own + "/run"}};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool dropped = name == "ASAN_OPTIONS" || name == "DISPLAY" || name == "WAYLAND_DISPLAY";
        for (const auto& [home, path] : homes)
            dropped = dropped || name == home;
        if (!dropped)
            env.push_back(entry);
    }
    for (const auto& [home, path] : homes) {
        fs::create_directory(path);
        env.push_back(home + "=" + path);
    }
    fs::permissions(own + "/run", fs::perms::owner_all, fs::perm_options::replace);
    // The sanitizer must leave the fatal signals to the program's own catcher.
    env.emplace_back("ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:"
                     "allow_user_segv_handler=1:detect_leaks=0");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = folder + "/lexorb";
    std::string option = "-crash";
    char* argv[] = {program.data(), option.data(), nullptr};
    const std::string outPath = folder + "/output.txt";

    CrashRun run;
    const pid_t child = ::fork();
    if (child == 0) {
        ::setpgid(0, 0);
        if (::chdir(folder.c_str()) != 0)
            ::_exit(126);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::dup2(in, 0);
        ::execve(program.c_str(), argv, envp.data());
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (::waitpid(child, &run.status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            run.timedOut = true;
            ::kill(-child, SIGKILL);
            ::waitpid(child, &run.status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    run.output = testsupport::read_file(outPath);
    run.report = testsupport::read_file(folder + "/crash.txt");
    return run;
}

class CrashReport : public ::testing::TestWithParam<bool> {};

TEST_P(CrashReport, NamesTheProgramsFunctionsFromTheMapBesideIt)
{
    const std::string source = GetParam() ? packed_dir() : game_dir();
    ASSERT_TRUE(fs::is_regular_file(source + "/lexorb.map")) << source;
    testsupport::TempDir dir;
    const std::string folder = dir.file("game");
    CopyFolder(source, folder);

    const CrashRun run = RunCrashing(folder);
    ASSERT_FALSE(run.timedOut) << run.output;
    ASSERT_TRUE(WIFSIGNALED(run.status)) << "status " << run.status << "\n" << run.output;
    EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);

    // The call stack lies between the location lines and the registers.
    const auto start = run.report.find("\r\n\r\n");
    const auto end = run.report.find("\r\nRAX:");
    ASSERT_NE(start, std::string::npos) << run.report;
    ASSERT_NE(end, std::string::npos) << run.report;
    const std::string stack = run.report.substr(start, end - start);
    // The fault itself, in the program, by name, and no frame of the program unnamed.
    EXPECT_NE(stack.find("Zesty::CrashCatcher::RaiseSyntheticFault()"), std::string::npos) << run.report;
    EXPECT_NE(stack.find(" main+0x"), std::string::npos) << run.report;
    EXPECT_EQ(stack.find("0001:"), std::string::npos) << run.report;
    // The reporter showed the same, named report.
    EXPECT_NE(run.output.find("Zesty::CrashCatcher::RaiseSyntheticFault()"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(GameFolders, CrashReport, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Packed" : "Loose");
                         });

} // namespace crashreport
} // namespace gamedata
