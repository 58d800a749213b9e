#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gmock/gmock.h>

#include "AppTestSupport.h"
#include "engine/misc/PathUtils.h"
#include "platform/registry/registry.h"
#include "platform/system/single_instance.h"

namespace apptest {
namespace {

// For death tests: every message box is written to standard error as "BOX[caption|text]",
// where the expected output is matched, and answered with 1.
void PrintCaptionedBoxes()
{
    platform::set_message_box_handler([](const platform::MessageBoxRequest& r) {
        std::fprintf(stderr, "BOX[%s|%s]\n", r.caption.c_str(), r.text.c_str());
        return 1;
    });
}

std::string StoreRoot(const testsupport::TempDir& dir) { return dir.path() + "/config/Quarnworks/Lexorb/registry"; }
const char* const kKey = "SOFTWARE\\Quarnworks\\LexorbTest";

TEST_F(AppTest, SettingsAreWrittenAndReadBack)
{
    {
        auto app = MakeApp();
        app->LoadSettings();
        app->mMusicVolume = 0.57;
        app->mSfxVolume = 0.3;
        app->mIsWindowed = false;
        app->mPreferredX = 120;
        app->mPreferredY = -1;
        app->mCustomCursorsEnabled = true;
        app->mWaitForVSync = true;
        app->SaveSettings();
    }
    auto app = MakeApp();
    app->LoadSettings();
    EXPECT_DOUBLE_EQ(app->mMusicVolume, 0.57);
    EXPECT_DOUBLE_EQ(app->mSfxVolume, 0.3);
    EXPECT_FALSE(app->mIsWindowed);
    EXPECT_EQ(app->mPreferredX, 120);
    EXPECT_EQ(app->mPreferredY, -1);
    EXPECT_TRUE(app->mCustomCursorsEnabled);
    EXPECT_TRUE(app->mWaitForVSync);
    EXPECT_TRUE(app->mLastShutdownWasGraceful);
}

TEST_F(AppTest, VolumesAreStoredAsRoundedPercentages)
{
    struct Case {
        double volume;
        std::uint32_t stored;
    };
    for (const Case& c : {Case{0.57, 57}, Case{0.857, 86}, Case{0.0, 0}, Case{1.0, 100}, Case{0.294999, 29}}) {
        auto app = MakeApp();
        app->LoadSettings();
        app->mMusicVolume = c.volume;
        app->SaveSettings();
        platform::RegistryStore store(StoreRoot(dir));
        std::uint32_t value = 0;
        ASSERT_TRUE(store.read_dword(kKey, "MusicVolume", value));
        EXPECT_EQ(value, c.stored) << c.volume;
    }
}

TEST_F(AppTest, InProgressMarksARunThatDidNotSaveItsSettings)
{
    {
        auto app = MakeApp();
        app->LoadSettings(); // writes InProgress = 1; this run "crashes" before saving
        platform::RegistryStore store(StoreRoot(dir));
        std::uint32_t value = 0;
        ASSERT_TRUE(store.read_dword(kKey, "InProgress", value));
        EXPECT_EQ(value, 1u);
        app->mReadFromRegistry = false; // no save at destruction
    }
    auto app = MakeApp();
    app->LoadSettings();
    EXPECT_FALSE(app->mLastShutdownWasGraceful);
    app->SaveSettings();
    auto next = MakeApp();
    next->LoadSettings();
    EXPECT_TRUE(next->mLastShutdownWasGraceful);
}

// A step's settings are held and written as one; a box that waits for the player (here,
// the question at the end) comes only once what was held is on the disk.
TEST_F(AppTest, HeldSettingsAreOnTheDiskBeforeABoxWaitsForThePlayer)
{
    auto app = MakeApp();
    app->LoadSettings();
    app->HoldSettingsWrites();
    app->mMusicVolume = 0.25;
    app->SaveSettings();
    platform::RegistryStore store(StoreRoot(dir));
    std::uint32_t value = 0;
    ASSERT_TRUE(store.read_dword(kKey, "InProgress", value));
    EXPECT_EQ(value, 1u) << "written before the step ended";
    std::string seen;
    platform::set_message_box_handler([&](const platform::MessageBoxRequest&) {
        std::uint32_t volume = 0, in_progress = 1;
        seen = store.read_dword(kKey, "MusicVolume", volume) && store.read_dword(kKey, "InProgress", in_progress)
                   ? std::to_string(volume) + " " + std::to_string(in_progress)
                   : "nothing";
        return platform::message_yes;
    });
    app->ShowMessage("Keep it?", "Question", Zesty::ZestyAppBase::kBoxYesNo);
    EXPECT_EQ(seen, "25 0");
}

TEST_F(AppTest, MutedSettingLeavesOutAutomaticMutes)
{
    auto app = MakeApp();
    app->LoadSettings();
    app->Mute(true);
    app->SaveSettings();
    platform::RegistryStore store(StoreRoot(dir));
    std::uint32_t value = 9;
    ASSERT_TRUE(store.read_dword(kKey, "Muted", value));
    EXPECT_EQ(value, 0u);
    app->Mute(false);
    app->SaveSettings();
    ASSERT_TRUE(store.read_dword(kKey, "Muted", value));
    EXPECT_EQ(value, 1u);
}

TEST_F(AppTest, StoredMuteCountOutsideItsRangeIsIgnored)
{
    platform::RegistryStore store(StoreRoot(dir));
    for (std::uint32_t stored : {0xFFFFFFFFu, 1000000u}) {
        ASSERT_TRUE(store.write_dword(kKey, "Muted", stored));
        auto app = MakeApp();
        app->LoadSettings();
        EXPECT_FALSE(app->IsMuted()) << stored;
    }
    ASSERT_TRUE(store.write_dword(kKey, "Muted", 1));
    auto app = MakeApp();
    app->LoadSettings();
    EXPECT_TRUE(app->IsMuted());
}

TEST_F(AppTest, MasterVolumeLeavesTheEffectsVolumeAlone)
{
    auto app = MakeApp();
    app->mSfxVolume = 0.4;
    app->SetMasterVolume(0.9);
    EXPECT_DOUBLE_EQ(app->GetSfxVolume(), 0.4);
}

TEST_F(AppTest, WronglyTypedValuesAreIgnored)
{
    platform::RegistryStore store(StoreRoot(dir));
    ASSERT_TRUE(store.write_string(kKey, "MusicVolume", "40"));
    ASSERT_TRUE(store.write(kKey, "SfxVolume", platform::RegistryType::Binary, "\x10\x00", 2));
    auto app = MakeApp();
    app->LoadSettings();
    EXPECT_DOUBLE_EQ(app->mMusicVolume, 0.85);
    EXPECT_DOUBLE_EQ(app->mSfxVolume, 0.85);
}

TEST_F(AppTest, DamagedStoreIsIgnoredAndRewrittenFromDefaults)
{
    {
        auto app = MakeApp();
        app->LoadSettings();
        app->mMusicVolume = 0.2;
        app->SaveSettings();
        app->mReadFromRegistry = false;
    }
    // Spoil every key file of the store.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(StoreRoot(dir)))
        if (entry.is_regular_file())
            testsupport::write_file(entry.path().string(), "\xFF\xFFgarbage");
    auto app = MakeApp();
    app->LoadSettings();
    EXPECT_DOUBLE_EQ(app->mMusicVolume, 0.85);
    app->SaveSettings();
    auto next = MakeApp();
    next->LoadSettings();
    EXPECT_DOUBLE_EQ(next->mMusicVolume, 0.85);
    EXPECT_TRUE(next->mIsWindowed);
}

TEST_F(AppTest, EmptyRegistryKeyReadsAndWritesNothing)
{
    auto app = MakeApp();
    app->mRegKey.clear();
    app->LoadSettings();
    EXPECT_FALSE(app->WriteRegistryInt("MusicVolume", 10));
    int value = 0;
    EXPECT_FALSE(app->ReadRegistryInt("MusicVolume", value));
    bool flag = false;
    EXPECT_FALSE(app->ReadRegistryBool("Is3D", flag));
    app->SaveSettings();
    EXPECT_FALSE(std::filesystem::exists(StoreRoot(dir)));
}

TEST_F(AppTest, RegistryKeyComesFromTheStringTable)
{
    auto app = MakeApp();
    app->mRegKey.clear();
    app->SetString("RegistryKey", L"Quarnworks\\FromTable");
    app->LoadSettings();
    EXPECT_EQ(app->mRegKey, "Quarnworks\\FromTable");
    platform::RegistryStore store(StoreRoot(dir));
    std::uint32_t value = 0;
    EXPECT_TRUE(store.read_dword("SOFTWARE\\Quarnworks\\FromTable", "InProgress", value));
}

TEST_F(AppTest, ValueNamesWithASubKey)
{
    auto app = MakeApp();
    ASSERT_TRUE(app->WriteRegistryString("Test3D\\RuntimeError", "none"));
    platform::RegistryStore store(StoreRoot(dir));
    std::string text;
    ASSERT_TRUE(store.read_string(std::string(kKey) + "\\Test3D", "RuntimeError", text));
    EXPECT_EQ(text, "none");
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    ASSERT_TRUE(app->ReadRegistryValue("Test3D\\RuntimeError", type, data));
    EXPECT_EQ(type, 1u);
    EXPECT_EQ(std::string(data.begin(), data.end()), "none");
    EXPECT_TRUE(app->EraseRegistryValue("Test3D\\RuntimeError"));
    EXPECT_FALSE(app->ReadRegistryValue("Test3D\\RuntimeError", type, data));
}

// Command line.

struct ParamApp : TestApp {
    using TestApp::TestApp;
    void HandleCommandLineParam(const std::string& name, const std::string& value) override
    {
        params.push_back(name + "=" + value);
    }
    std::vector<std::string> params;
};

TEST_F(AppTest, CommandLineSplitsAtBlanksOutsideQuotes)
{
    ParamApp app(dir.path());
    app.ParseCommandLineText("-record -changedir=\"/tmp/a b\" -recnum 5  \"-x y\"=1");
    EXPECT_EQ(app.params, (std::vector<std::string>{"-record=", "-changedir=/tmp/a b", "-recnum=", "5=", "-x y=1"}));
}

TEST_F(AppTest, ProgramArgumentsBecomeTheCommandLine)
{
    ParamApp app(dir.path());
    const char* argv[] = {"lexorb", "-screensaver", "-changedir=/tmp/with blank", nullptr};
    app.SetCommandLine(3, argv);
    app.ParseCommandLine();
    EXPECT_TRUE(app.mCmdLineParsed);
    EXPECT_EQ(app.params, (std::vector<std::string>{"-screensaver=", "-changedir=/tmp/with blank"}));
}

TEST_F(AppTest, KnownParametersSetTheirSwitches)
{
    auto app = MakeApp();
    app->ParseCommandLineText("-screensaver -changedir=/somewhere -record");
    EXPECT_TRUE(app->mIsScreenSaver);
    EXPECT_EQ(app->mChangeDirTo, "/somewhere");
    EXPECT_TRUE(app->mRecordingDemo);
    app->ParseCommandLineText("-demofile=/abs/run.dmo -play");
    EXPECT_EQ(app->mDemoFileName, "/abs/run.dmo");
    EXPECT_TRUE(app->mPlayingDemo);
    EXPECT_FALSE(app->mRecordingDemo);
}

TEST_F(AppTest, RecnumKeepsNumberedDemoFiles)
{
    auto app = MakeApp();
    Zesty::SetDataFolder(dir.path() + "/");
    for (int n : {1, 2, 3, 4})
        testsupport::write_file(dir.file("zestyapp" + std::to_string(n) + ".dmo"), "x");
    app->ParseCommandLineText("-recnum=3");
    EXPECT_EQ(app->mDemoFileName, dir.path() + "/zestyapp5.dmo");
    EXPECT_TRUE(app->mRecordingDemo);
    // The oldest goes only once the new recording is saved.
    for (int n : {1, 2, 3, 4})
        EXPECT_TRUE(std::filesystem::exists(dir.file("zestyapp" + std::to_string(n) + ".dmo")));
    EXPECT_EQ(app->mDemoDeleteAfterSave, dir.path() + "/zestyapp1.dmo");
    app->ParseCommandLineText("-playnum=2");
    EXPECT_EQ(app->mDemoFileName, dir.path() + "/zestyapp3.dmo");
    Zesty::SetDataFolder("");
}

TEST_F(AppTest, UnknownParameterEndsWithItsMessageAndAFailureCode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PrintCaptionedBoxes();
            auto app = MakeApp();
            app->ParseCommandLineText("-recnum 5");
        },
        ::testing::ExitedWithCode(1), "BOX\\[FATAL ERROR\\|Invalid command line parameter: 5\\]");
}

// Single instance.

TEST_F(AppTest, SecondInstanceNotifiesTheFirstAndExits)
{
    // Forked, so that the child shares this test's lock folder and first instance.
    GTEST_FLAG_SET(death_test_style, "fast");
    platform::SingleInstance first("LexorbTestMutex");
    ASSERT_TRUE(first.is_first());
    // The first takes notifications as its loop does, while the second waits for that.
    std::atomic<bool> taken{false};
    std::uint32_t w = 1, l = 1;
    std::thread loop([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!taken && std::chrono::steady_clock::now() < end) {
            taken = first.poll(w, l);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    EXPECT_EXIT(
        {
            auto app = MakeApp();
            app->expectSecondInstance = true;
            app->Init();
            std::fprintf(stderr, "still running\n");
        },
        ::testing::ExitedWithCode(0), "");
    loop.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(l, 0u);
}

// The first holds the name, and its loop ran but no longer takes the notification (it is
// stuck): the second says so, naming the first's process, and ends with 1.
TEST_F(AppTest, SecondInstanceWhoseFirstDoesNotAnswerSaysSoAndFails)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    platform::SingleInstance first("LexorbTestMutex");
    ASSERT_TRUE(first.is_first());
    std::uint32_t w = 0, l = 0;
    first.poll(w, l);
    const std::string told = "The game cannot start: a copy of the game is running \\(process id " +
                             std::to_string(::getpid()) + "\\) but is not answering.\nEnd it, then start the game again.";
    EXPECT_EXIT(
        {
            PrintCaptionedBoxes();
            auto app = MakeApp();
            app->expectSecondInstance = true;
            app->Init();
            std::fprintf(stderr, "still running\n");
        },
        ::testing::ExitedWithCode(1), "BOX\\[FATAL ERROR\\|" + told + "\\]");
}

// The first has begun its end: the second waits for it to go (saying so once that takes
// more than a moment), then takes the name and runs on.
TEST_F(AppTest, SecondInstanceWaitsForAnEndingFirstAndRuns)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    auto first = std::make_unique<platform::SingleInstance>("LexorbTestMutex");
    ASSERT_TRUE(first->is_first());
    std::uint32_t w = 0, l = 0;
    first->poll(w, l);
    first->mark_ending();
    const std::string waits = "Waiting for a copy of the game to end \\(process id " + std::to_string(::getpid()) + "\\)";
    std::thread ends([&] {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        first.reset();
    });
    EXPECT_EXIT(
        {
            PrintCaptionedBoxes();
            auto app = MakeApp();
            app->expectSecondInstance = true;
            app->Init();
            std::fprintf(stderr, "ran first=%d\n", app->mMutex->is_first() ? 1 : 0);
            std::fflush(stderr);
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(3), "BOX\\[LexorbTest\\|" + waits + ".*ran first=1");
    ends.join();
}

// Short limits: a first that has not gone 1.5 s into its end is stuck, and the player is
// told of the wait after 0.3 s.
constexpr platform::HandOverLimits kShortHandOver{std::chrono::milliseconds(1500), std::chrono::milliseconds(1500),
                                                std::chrono::milliseconds(1500), std::chrono::milliseconds(300)};

// The same, but the copy's end may take long: for tests whose copy lets go of a name after
// something the start did (its box shown, say), so that a sleep that a loaded machine draws
// out never makes the copy look stuck.
constexpr platform::HandOverLimits kLongEndHandOver{kShortHandOver.answer, kShortHandOver.start,
                                                    std::chrono::seconds(30), kShortHandOver.notice};

// Waits, at most 20 s, until the flag is set.
void wait_until_set(const std::atomic<bool>& flag)
{
    for (int waited = 0; waited < 2000 && !flag.load(); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// The first asks its player a question at its end (its process's box waits for an answer),
// for longer than the end may take: the later start waits on and says that the copy waits
// for its player, then runs once the copy has gone.
TEST_F(AppTest, ALaterStartWaitsForAFirstThatWaitsForItsPlayer)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        platform::SingleInstance held("LexorbTestMutex");
        std::uint32_t w = 0, l = 0;
        held.poll(w, l);
        held.mark_ending();
        platform::set_message_box_handler([](const platform::MessageBoxRequest&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(3500));
            return platform::message_yes;
        });
        const char byte = held.is_first() ? 1 : 0;
        if (::write(ready[1], &byte, 1) != 1)
            ::_exit(1);
        platform::show_message_box({"Keep it?", "LexorbTest", platform::MessageButtons::YesNo,
                                    platform::MessageIcon::Question});
        ::_exit(0);
    }
    ::close(ready[1]);
    char held = 0;
    const ssize_t got = ::read(ready[0], &held, 1);
    ::close(ready[0]);
    ASSERT_EQ(got, 1);
    ASSERT_EQ(held, 1);

    auto app = MakeApp();
    platform::SingleInstance later("LexorbTestMutex");
    ASSERT_FALSE(later.is_first());
    const platform::HandOver verdict = app->HandOverTo(later, kShortHandOver);
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    app.reset();
    EXPECT_EQ(verdict, platform::HandOver::first);
    EXPECT_THAT(boxes, ::testing::ElementsAre("LexorbTest|Waiting for a copy of the game to end (process id " +
                                              std::to_string(first) +
                                              ").\nIt waits for its player to answer.\nThe game starts as soon as "
                                              "it has ended."));
}

// A start waits for a copy's two names, the second a while after the first: the player is
// told once, in one box that stays from the first wait until the start holds the last.
TEST_F(AppTest, ALaterStartThatWaitsForTwoNamesTellsOnce)
{
    auto player_files = std::make_unique<platform::SingleInstance>("LexorbTestFiles", dir.path());
    auto run_time = std::make_unique<platform::SingleInstance>("LexorbTestMutex");
    ASSERT_TRUE(player_files->is_first() && run_time->is_first());
    std::uint32_t w = 0, l = 0;
    for (platform::SingleInstance* held : {player_files.get(), run_time.get()}) {
        held->poll(w, l);
        held->mark_ending();
    }
    // Each name is let go of after what it follows: the first once the box is up, the
    // second a while after the start waits for it (longer than a wait passes unsaid, so a
    // wait that told anew would have).
    std::atomic<bool> told{false};
    std::atomic<bool> files_taken{false};
    platform::set_message_box_handler([this, &told](const platform::MessageBoxRequest& request) {
        boxes.push_back(request.caption + "|" + request.text);
        told = true;
        return answer;
    });
    std::thread ends([&] {
        wait_until_set(told);
        player_files.reset();
        wait_until_set(files_taken);
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        run_time.reset();
    });
    auto app = MakeApp();
    platform::SingleInstance files("LexorbTestFiles", dir.path());
    platform::SingleInstance mutex("LexorbTestMutex");
    const platform::HandOver files_verdict = app->HandOverTo(files, kLongEndHandOver);
    files_taken = true;
    const platform::HandOver mutex_verdict = app->HandOverTo(mutex, kLongEndHandOver);
    ends.join();
    app.reset();
    EXPECT_EQ(files_verdict, platform::HandOver::first);
    EXPECT_EQ(mutex_verdict, platform::HandOver::first);
    EXPECT_THAT(boxes, ::testing::ElementsAre("LexorbTest|Waiting for a copy of the game to end (process id " +
                                              std::to_string(::getpid()) + ").\nThe game starts as soon as it has."));
}

// A start that held the player files after a wait it told of, and then cannot start: its
// box that says so comes alone, the wait's box gone before it (not left beside it, saying
// the game starts).
TEST_F(AppTest, AStartThatFailsAfterItsWaitSaysSoAlone)
{
    auto player_files = std::make_unique<platform::SingleInstance>("LexorbTestFiles", dir.path());
    ASSERT_TRUE(player_files->is_first());
    std::uint32_t w = 0, l = 0;
    player_files->poll(w, l);
    player_files->mark_ending();
    // Let go of once the wait's box is up.
    std::atomic<bool> shown{false};
    std::thread ends([&] {
        wait_until_set(shown);
        player_files.reset();
    });
    // The wait's box as the system shows it, in a child process of its own that is there
    // until the box is ended; the other boxes written down.
    std::mutex mutex;
    std::vector<std::string> seen;
    platform::set_message_box_handler([&](const platform::MessageBoxRequest& request) {
        if (request.text.rfind("Waiting", 0) != 0) {
            const std::lock_guard<std::mutex> guard(mutex);
            seen.push_back(request.text);
            return platform::message_ok;
        }
        const pid_t box = ::fork();
        if (box == 0) {
            for (;;)
                ::pause();
        }
        {
            const std::lock_guard<std::mutex> guard(mutex);
            seen.push_back("wait shown");
        }
        shown = true;
        while (box > 0 && ::waitpid(box, nullptr, 0) < 0 && errno == EINTR) {
        }
        const std::lock_guard<std::mutex> guard(mutex);
        seen.push_back("wait gone");
        return platform::message_ok;
    });
    auto app = MakeApp();
    platform::SingleInstance files("LexorbTestFiles", dir.path());
    const platform::HandOver verdict = app->HandOverTo(files, kLongEndHandOver);
    ends.join();
    ASSERT_EQ(verdict, platform::HandOver::first);
    app->ShowMessage("The game cannot start: no language", "LexorbTest",
                     Zesty::ZestyAppBase::kBoxOk | Zesty::ZestyAppBase::kBoxIconError);
    app.reset();
    const std::lock_guard<std::mutex> guard(mutex);
    EXPECT_THAT(seen, ::testing::ElementsAre("wait shown", "wait gone", "The game cannot start: no language"));
}

TEST_F(AppTest, SecondInstanceRunsWhenMoreThanOneIsAllowed)
{
    platform::SingleInstance first("LexorbTestMutex");
    auto app = MakeApp();
    app->mOnlyAllowOneCopyToRun = false;
    app->Init();
    EXPECT_TRUE(app->mInitialized);
}

TEST_F(AppTest, FirstInstanceIsRestoredByTheNotification)
{
    auto app = StartApp();
    platform::InputEvent e;
    e.kind = platform::InputEvent::Kind::Minimized;
    app->Inject(e);
    app->DrainInput();
    ASSERT_TRUE(app->mWindow->is_minimized());
    platform::SingleInstance second("LexorbTestMutex");
    ASSERT_FALSE(second.is_first());
    ASSERT_TRUE(second.notify_first(0, 0));
    app->DrainInput();
    EXPECT_FALSE(app->mWindow->is_minimized());
}

} // namespace
} // namespace apptest

namespace apptest {
namespace {

TEST_F(AppTest, DemoThatCannotBePlayedEndsWithAFailureCode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PrintMessageBoxes();
            auto app = MakeApp();
            app->ParseCommandLineText("-play");
            app->mCmdLineParsed = true;
            app->Init();
        },
        ::testing::ExitedWithCode(1), "BOX\\[.*Demo file not found: .*zestyapp.dmo\\]");
}

} // namespace
} // namespace apptest
