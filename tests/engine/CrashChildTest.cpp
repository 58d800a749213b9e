// Child processes that crash for real: each runs this program again with one disabled
// test selected, which installs the crash catcher and faults. The catcher runs this
// program once more as the reporter, caught before main by the initialiser below.
#include "engine/CrashCatcher.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "engine/resources/J2kTestFiles.h"
#include "platform/crash/crash_handler.h"
#include "platform/system/clock.h"
#include "platform/system/files.h"
#include "platform/system/j2k_codec.h"
#include "platform/system/single_instance.h"
#include "platform/system/thread.h"
#include "support/TestSupport.h"

extern char** environ;

namespace Zesty {
namespace {

const bool gRanAsReporter = [] {
    const std::string prefix = CrashCatcher::kReporterArgument;
    for (const std::string& arg : platform::crash::process_arguments()) {
        if (arg.rfind(prefix, 0) == 0) {
            const int code = CrashCatcher::RunReporter(arg.substr(prefix.size()));
            std::cout.flush();
            std::_Exit(code);
        }
    }
    return false;
}();

// The names a game holds while it runs, and the file its writing thread keeps adding to.
constexpr const char* kRunTimeName = "LexorbMutex";
constexpr const char* kPlayerFilesName = "lexorb";
constexpr const char* kWrittenFile = "written.txt";
// The process id of the decode helper running as the program crashes.
constexpr const char* kHelperFile = "helper.txt";

// Stands in for the demo's saver: async-signal-safe, like the real one must be.
bool SaveFakeDemo(char* path, std::size_t size)
{
    const int fd = ::open("zestyapp.dmo", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, "DEMO", 4) == 4;
    ::close(fd);
    const char name[] = "zestyapp.dmo";
    if (size < sizeof name)
        return false;
    std::memcpy(path, name, sizeof name);
    return ok;
}

// Stands in for hiding the application; the handler calls it before anything else.
void FakeHide()
{
    const int fd = ::open("hidden.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        const bool report_absent = ::access("crash.txt", F_OK) != 0;
        platform::write_all(fd, report_absent ? "before the report" : "after the report", report_absent ? 17 : 16);
        ::close(fd);
    }
}

__attribute__((no_sanitize("undefined"))) void WriteToNull()
{
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

__attribute__((no_sanitize("undefined"))) int Divide(int a, int b)
{
    volatile int top = a;
    volatile int bottom = b;
    return top / bottom;
}

// Deeper than any stack: the limit only stops the compiler calling it endless.
int Recurse(long depth)
{
    volatile char pad[1024];
    pad[0] = static_cast<char>(depth);
    if (depth > (1L << 40))
        return pad[0];
    return Recurse(depth + 1) + pad[0];
}

TEST(CrashChild, DISABLED_Fault)
{
    const char* kind = std::getenv("LEXORB_CRASH_KIND");
    if (!kind)
        GTEST_SKIP() << "run by the crash tests only";
    const std::string what = kind;
    int code = 0;
    const char* args[] = {"program"};
    ASSERT_FALSE(CrashCatcher::Install(1, args, code));
    CrashCatcher::SetDemoSaver(SaveFakeDemo);
    platform::crash::set_application_hider(FakeHide);
    if (what == "null")
        WriteToNull();
    else if (what == "planted") {
        // A link where the hand-over file goes must not lead the handler elsewhere.
        const std::string handover =
            platform::temp_folder() + "/lexorb-crash-" + std::to_string(static_cast<long>(::getpid())) + ".txt";
        ASSERT_EQ(::symlink((platform::current_folder() + "/victim.txt").c_str(), handover.c_str()), 0);
        WriteToNull();
    }
    else if (what == "asked") {
        // As the application's own handlers do, the signals that end a program only ask.
        struct sigaction ask {};
        ask.sa_handler = [](int) {};
        sigemptyset(&ask.sa_mask);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            ::sigaction(signal, &ask, nullptr);
        WriteToNull();
    }
    else if (what == "divide")
        std::printf("%d\n", Divide(1, 0));
    else if (what == "abort")
        std::abort();
    else if (what == "stack")
        std::printf("%d\n", Recurse(0));
    else if (what == "threadstack") {
        platform::Thread worker([] { std::printf("%d\n", Recurse(0)); });
        worker.join();
    }
    else if (what == "holding_main" || what == "holding_worker") {
        // As a game holds them: the name of its run-time folder and its player files',
        // and a thread that keeps writing while another one faults.
        const std::string folder = platform::current_folder();
        platform::SingleInstance run_time(kRunTimeName, folder);
        platform::SingleInstance player_files(kPlayerFilesName, folder + "/profiles");
        ASSERT_TRUE(run_time.is_first() && player_files.is_first());
        const auto keep_writing = [] {
            const int fd = ::open(kWrittenFile, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            for (;;) {
                platform::write_all(fd, "x", 1);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };
        const auto fault_once_written = [] {
            struct stat written {};
            while (::stat(kWrittenFile, &written) != 0 || written.st_size == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            WriteToNull();
        };
        if (what == "holding_main") {
            platform::Thread writer(keep_writing);
            fault_once_written();
        } else {
            platform::Thread faulting(fault_once_written);
            keep_writing();
        }
    }
    else if (what == "decoding_main" || what == "decoding_worker") {
        // A picture being decoded in its helper as the program crashes: the helper's pid
        // goes to a file, to be looked for while the report is up.
        ASSERT_TRUE(platform::load_j2k_codec());
        const std::string picture = j2k_test_files::LargestEmptyPicture();
        const j2k_test_files::MemoryStream source(picture);
        platform::J2kDecoder decoder;
        ASSERT_TRUE(decoder.open(source.Stream(), {4096, 4096 * 4096})) << decoder.error();
        const std::vector<int> helpers = j2k_test_files::HelpersOf(::getpid());
        ASSERT_EQ(helpers.size(), 1u);
        testsupport::write_file(kHelperFile, std::to_string(helpers[0]));
        if (what == "decoding_main")
            WriteToNull();
        // The main thread waits for the pixels, as the picture reader does, while another
        // thread faults.
        platform::Thread faulting(WriteToNull);
        std::vector<std::uint32_t> pixels(std::size_t(4096) * 4096);
        decoder.decode(pixels.data(), 4096);
    }
    else if (what == "option") {
        const std::string folder = platform::current_folder();
        apptest::SandboxDesktop(folder);
        apptest::TestApp app(folder);
        app.WriteRegistryString(CrashCatcher::kHostSetting, "127.0.0.1:1");
        // A recording under way, which the crash saves.
        app.mRecordingDemo = true;
        app.mProductVersion = "9.1";
        app.mDemoFileName = folder + "/zestyapp.dmo";
        app.PrepareDemoSave();
        app.RecordDemoInput({ZestyAppBase::kMainWindow, {platform::msg::KeyDown, 'Q', 0}});
        app.mUpdateCount = 20;
        // Loaded an hour, two minutes and three seconds before the crash.
        app.mTimeLoaded = platform::tick_count() - 3723000u;
        CrashCatcher::PrepareReport(&app);
        app.HandleCommandLineParam("-crash", "");
    }
    FAIL() << "no fault for " << what;
}

struct ChildRun {
    int status = 0;
    int pid = 0;
    std::string output;
    std::string report;
};

// The faulting child's environment: the crash kind, its own temporary folder, and the
// sanitizer leaving the fatal signals to the catcher.
std::vector<std::string> ChildEnvironment(const std::string& folder, const std::string& kind,
                                          const std::vector<std::string>& drop = {})
{
    std::string asan = "ASAN_OPTIONS=";
    if (const char* old = std::getenv("ASAN_OPTIONS"))
        asan += std::string(old) + ":";
    asan += "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:"
            "allow_user_segv_handler=1:detect_stack_use_after_return=0:detect_leaks=0";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool dropped = name == "ASAN_OPTIONS" || name == "LEXORB_CRASH_KIND" || name == "TMPDIR";
        for (const std::string& d : drop)
            dropped = dropped || name == d;
        if (!dropped)
            env.push_back(entry);
    }
    env.push_back(asan);
    env.push_back("TMPDIR=" + folder);
    env.push_back("LEXORB_CRASH_KIND=" + kind);
    return env;
}

// Runs this program as the faulting child, in the folder, its output into outPath and
// its input from input (a file name); in a process group of its own when asked.
pid_t StartChild(const std::string& folder, const std::string& kind, const std::string& outPath,
                 const std::string& input, bool own_group, const std::vector<std::string>& drop = {})
{
    const std::string program = platform::crash::self_program();
    std::vector<std::string> env = ChildEnvironment(folder, kind, drop);
    std::vector<char*> envp = testsupport::exec_array(env);
    std::vector<std::string> args{program, "--gtest_filter=CrashChild.DISABLED_Fault",
                                  "--gtest_also_run_disabled_tests"};
    std::vector<char*> argv = testsupport::exec_array(args);
    const pid_t child = ::fork();
    if (child == 0) {
        if (own_group)
            ::setpgid(0, 0);
        if (::chdir(folder.c_str()) != 0)
            ::_exit(126);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open(input.c_str(), O_RDWR | O_NOCTTY);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::dup2(in, 0);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    if (child > 0 && own_group)
        ::setpgid(child, child);
    return child;
}

ChildRun RunChild(const testsupport::TempDir& dir, const std::string& kind)
{
    const std::string outPath = dir.file("output.txt");
    ChildRun run;
    const pid_t child = StartChild(dir.path(), kind, outPath, "/dev/null", false);
    run.pid = child;
    ::waitpid(child, &run.status, 0);
    run.output = testsupport::read_file(outPath);
    run.report = testsupport::read_file(dir.file("crash.txt"));
    return run;
}

struct CrashCase {
    const char* kind;
    int signal;
    const char* firstLine;
    const char* module;
};

class CrashingChild : public testing::TestWithParam<CrashCase> {};

TEST_P(CrashingChild, WritesTheReportSavesTheDemoAndStartsTheReporter)
{
    const CrashCase& c = GetParam();
    testsupport::TempDir dir;
    const ChildRun run = RunChild(dir, c.kind);

    ASSERT_TRUE(WIFSIGNALED(run.status)) << "status " << run.status << "\n" << run.output;
    EXPECT_EQ(WTERMSIG(run.status), c.signal);

    EXPECT_EQ(run.report.rfind(c.firstLine, 0), 0u) << run.report;
    EXPECT_NE(run.report.find(" in thread "), std::string::npos);
    EXPECT_NE(run.report.find(std::string("\r\nModule: ") + c.module + "\r\nLogical Address: "), std::string::npos)
        << run.report;
    EXPECT_NE(run.report.find("\r\nRAX:"), std::string::npos);
    EXPECT_NE(run.report.find("\r\nRIP:"), std::string::npos);
    EXPECT_NE(run.report.find(" Flags:"), std::string::npos);
    EXPECT_NE(run.report.find("\r\nSystem: Linux "), std::string::npos);

    if (std::string(c.kind) != "option") {
        EXPECT_EQ(testsupport::read_file(dir.file("zestyapp.dmo")), "DEMO");
        EXPECT_EQ(testsupport::read_file(dir.file("hidden.txt")), "before the report");
    }

    // The reporter ran: it showed the error window as text and closed it.
    EXPECT_NE(run.output.find("== Fatal Error! ==\nAn unexpected error has occured!\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(c.firstLine), std::string::npos);
    EXPECT_FALSE(platform::is_file(dir.file("lexorb-crash-" + std::to_string(run.pid) + ".txt")));
}

const CrashCase kCrashes[] = {
    {"null", SIGSEGV, "Exception: Access Violation (code 0xc0000005) at address ", "test_engine_app"},
    {"divide", SIGFPE, "Exception: Integer Divide by Zero (code 0xc0000094) at address ", "test_engine_app"},
    {"abort", SIGABRT, "Unknown exception: (code 0xe0000006) at address ", "libc.so.6"},
    {"stack", SIGSEGV, "Exception: Stack Overflow (code 0xc00000fd) at address ", "test_engine_app"},
    {"threadstack", SIGSEGV, "Exception: Stack Overflow (code 0xc00000fd) at address ", "test_engine_app"},
    {"option", SIGSEGV, "Exception: Access Violation (code 0xc0000005) at address ", "test_engine_app"},
};

INSTANTIATE_TEST_SUITE_P(Kinds, CrashingChild, testing::ValuesIn(kCrashes),
                         [](const testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.kind); });

TEST(CrashingChildReport, AFilePlantedAtTheHandOverNameIsNotFollowed)
{
    testsupport::TempDir dir;
    testsupport::write_file(dir.file("victim.txt"), "keep me");
    const ChildRun run = RunChild(dir, "planted");
    EXPECT_TRUE(WIFSIGNALED(run.status));
    EXPECT_EQ(testsupport::read_file(dir.file("victim.txt")), "keep me");
    EXPECT_NE(run.output.find("== Fatal Error! =="), std::string::npos) << run.output;
}

struct EndSignalCase {
    const char* name;
    int signal;
};

bool WaitedFor(double seconds, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (!done() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return done();
}

// A faulting child, in a process group of its own, whose report stays up: without a
// window system the report is the text one, which asks on a terminal that nobody types
// on. The child and its reporter end with this object.
class ChildWithItsReportUp {
public:
    ChildWithItsReportUp(const testsupport::TempDir& dir, const std::string& kind) : outPath_(dir.file("output.txt"))
    {
        terminal_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (terminal_ >= 0 && ::grantpt(terminal_) == 0 && ::unlockpt(terminal_) == 0)
            child_ = StartChild(dir.path(), kind, outPath_, ::ptsname(terminal_), true, {"DISPLAY", "WAYLAND_DISPLAY"});
    }
    ~ChildWithItsReportUp()
    {
        if (child_ > 0) {
            ::kill(-child_, SIGKILL);
            if (!ended_)
                ::waitpid(child_, &status_, 0);
        }
        if (terminal_ >= 0)
            ::close(terminal_);
    }
    ChildWithItsReportUp(const ChildWithItsReportUp&) = delete;
    ChildWithItsReportUp& operator=(const ChildWithItsReportUp&) = delete;

    pid_t Pid() const { return child_; }
    std::string Output() const { return testsupport::read_file(outPath_); }
    // Up once the report asks for an answer; it told the crashed child so before.
    bool Up(double seconds = 60) const
    {
        return child_ > 0 && WaitedFor(seconds, [&] { return Output().find("\n> ") != std::string::npos; });
    }
    // Whether the child has ended, with its wait status.
    bool Ended(int& status)
    {
        if (!ended_ && child_ > 0 && ::waitpid(child_, &status_, WNOHANG) == child_)
            ended_ = true;
        status = status_;
        return ended_;
    }

private:
    std::string outPath_;
    int terminal_ = -1;
    pid_t child_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

class CrashedChildWaitingForItsReport : public testing::TestWithParam<EndSignalCase> {};

// The report stays up and the crashed child waits for it; the signal that asks a program
// to end ends it at once.
TEST_P(CrashedChildWaitingForItsReport, EndsAtOnceOnTheSignal)
{
    const EndSignalCase& c = GetParam();
    testsupport::TempDir dir;
    ChildWithItsReportUp child(dir, "asked");
    ASSERT_GT(child.Pid(), 0);
    ASSERT_TRUE(child.Up()) << child.Output();

    ASSERT_EQ(::kill(child.Pid(), c.signal), 0);
    const auto signalled = std::chrono::steady_clock::now();
    int status = 0;
    const bool ended = WaitedFor(5, [&] { return child.Ended(status); });
    const double after = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    ASSERT_TRUE(ended) << "still waiting for its report 5 s after the signal";
    std::printf("[ figures  ] %s: the crashed child ended %.2f s after the signal\n", c.name, after);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status;
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashedChildWaitingForItsReport,
                         testing::Values(EndSignalCase{"term", SIGTERM}, EndSignalCase{"interrupt", SIGINT},
                                         EndSignalCase{"hangup", SIGHUP}),
                         [](const testing::TestParamInfo<EndSignalCase>& info) {
                             return std::string(info.param.name);
                         });

// A crash kind of the child, and which of its threads faults.
struct FaultingCase {
    const char* kind;
    const char* faulting;
};

void PrintTo(const FaultingCase& c, std::ostream* out)
{
    *out << c.kind;
}

std::string KindName(const testing::TestParamInfo<FaultingCase>& info)
{
    return info.param.kind;
}

class CrashedProgramWithItsReportUp : public testing::TestWithParam<FaultingCase> {};

// While the report is up, a later start gets both names the crashed program held (so it
// neither hands over to a process that will never read nor is told the game runs), and
// nothing of the crashed program runs on to write beside it: its other threads stand still.
TEST_P(CrashedProgramWithItsReportUp, HoldsNoNameAndWritesNothing)
{
    const FaultingCase& c = GetParam();
    testsupport::TempDir dir;
    ASSERT_TRUE(platform::make_folder(dir.file("profiles")));
    ChildWithItsReportUp child(dir, c.kind);
    ASSERT_GT(child.Pid(), 0);
    ASSERT_TRUE(child.Up()) << child.Output();

    const platform::SingleInstance run_time(kRunTimeName, dir.path());
    EXPECT_TRUE(run_time.is_first()) << "the crashed program still holds its run-time name";
    const platform::SingleInstance player_files(kPlayerFilesName, dir.file("profiles"));
    EXPECT_TRUE(player_files.is_first()) << "the crashed program still holds its player files";

    const std::size_t before = testsupport::read_file(dir.file(kWrittenFile)).size();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::size_t after = testsupport::read_file(dir.file(kWrittenFile)).size();
    std::printf("[ figures  ] %s faulting: %zu bytes written in 300 ms while the report was up\n", c.faulting,
                after - before);
    EXPECT_GT(before, 0u) << "the writing thread never wrote";
    EXPECT_EQ(after, before) << "a thread of the crashed program writes on";
    int status = 0;
    EXPECT_FALSE(child.Ended(status)) << "the crashed program did not wait for its report";
}

INSTANTIATE_TEST_SUITE_P(Threads, CrashedProgramWithItsReportUp,
                         testing::Values(FaultingCase{"holding_main", "main thread"},
                                         FaultingCase{"holding_worker", "worker thread"}),
                         KindName);

class CrashedProgramDecodingAPicture : public testing::TestWithParam<FaultingCase> {};

// The decode helper ends with the crash, before the report comes up: nobody waits for its
// answer any more, and it would otherwise run on (up to its caps, and then block on the
// full pipe) for as long as the report is up.
TEST_P(CrashedProgramDecodingAPicture, LeavesNoDecodeHelperRunningWhileTheReportIsUp)
{
    const FaultingCase& c = GetParam();
    testsupport::TempDir dir;
    ChildWithItsReportUp child(dir, c.kind);
    ASSERT_GT(child.Pid(), 0);
    ASSERT_TRUE(child.Up()) << child.Output();
    const int helper = std::atoi(testsupport::read_file(dir.file(kHelperFile)).c_str());
    ASSERT_GT(helper, 0) << "no helper ran\n" << child.Output();
    const std::vector<int> running = j2k_test_files::HelpersOf(child.Pid());
    EXPECT_TRUE(running.empty()) << c.faulting << " faulting: the helper " << helper
                                 << " runs on while the report is up";
    int status = 0;
    EXPECT_FALSE(child.Ended(status)) << "the crashed program did not wait for its report";
}

INSTANTIATE_TEST_SUITE_P(Threads, CrashedProgramDecodingAPicture,
                         testing::Values(FaultingCase{"decoding_main", "main thread"},
                                         FaultingCase{"decoding_worker", "worker thread"}),
                         KindName);

class CrashingApplication : public apptest::AppTest {};

TEST_F(CrashingApplication, CarriesItsTextSavesItsDemoAndOffersSendingWhenAServerIsSet)
{
    testsupport::TempDir folder;
    const ChildRun run = RunChild(folder, "option");
    EXPECT_NE(run.report.find("\r\n\r\nProduct: LexorbTest\r\n"), std::string::npos) << run.report;
    // The time since loading is the time at the crash, not at the start.
    EXPECT_NE(run.report.find("\r\nTime Loaded: 01:02:03\r\nFullscreen: "), std::string::npos) << run.report;
    EXPECT_NE(run.output.find("  [1] Send Report\n  [2] Close Now\n"), std::string::npos) << run.output;

    // The recording saved by the crash plays back.
    auto player = MakeApp();
    player->mPlayingDemo = true;
    player->mProductVersion = "9.1";
    player->mDemoFileName = folder.file("zestyapp.dmo");
    std::string error;
    EXPECT_TRUE(player->LoadDemoFile(error)) << error;
}

TEST(CrashingChildReport, TheReporterNamesAddressesFromAMapFile)
{
    testsupport::TempDir dir;
    testsupport::write_file(dir.file("program.map"),
                            " 0001:00000000       whole_program              00000000 f   all.o\r\n"
                            " 0001:7FFFFFFF       program_end                7FFFFFFF f   all.o\r\n");
    const ChildRun run = RunChild(dir, "null");
    EXPECT_NE(run.report.find("\r\nLogical Address: whole_program+0x"), std::string::npos) << run.report;
    EXPECT_NE(run.output.find("Logical Address: whole_program+0x"), std::string::npos);
}

} // namespace
} // namespace Zesty
