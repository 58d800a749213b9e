// The built program in a real X window writes the settings that one step sets (the start,
// the end) as one write of each file: each file it saves is renamed into place once as it
// starts and once as it ends, however many values change, with a sync of the file and of
// its folder for each. The run is marked as in progress on the disk before the first frame,
// and as ended after an end in order, by a signal or by the player. No rename fails, and
// a link left at the temporary name the options were once written under is left alone,
// with the file it names unchanged.
#include "support/FirstScreens.h"
#include "support/PresentLog.h"
#include "support/RealDisplay.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace settings_writes {

using realdisplay::Clock;
using realdisplay::GameProcess;
using realdisplay::PresentLog;
using realdisplay::Shows;
using realdisplay::XServer;
using realdisplay::registry_number_record;

struct EndCase {
    const char* name;
    bool acceleration; // "Hardware Acceleration" on in the options
    bool by_signal;    // SIGTERM, as a session's end sends it; else the player closes the window and says yes
};

// The renames and syncs of a span of the run, by file: a sync of a file counts for the file
// its save replaces, a folder's sync for the folder.
struct Writes {
    std::map<std::string, int> renames;
    std::map<std::string, int> syncs;
    int total_syncs = 0;

    std::string figures() const
    {
        int total_renames = 0;
        std::string per_file;
        for (const auto& [file, count] : renames) {
            total_renames += count;
            per_file += "\n    " + file.substr(file.rfind('/') + 1) + ": " + std::to_string(count) + " renames, " +
                        std::to_string(syncs.count(file) ? syncs.at(file) : 0) + " syncs";
        }
        return std::to_string(total_renames) + " renames, " + std::to_string(total_syncs) + " syncs" + per_file;
    }
};

Writes writes_between(const std::vector<PresentLog::FileCall>& calls, Clock::time_point from, Clock::time_point to)
{
    Writes writes;
    std::vector<const PresentLog::FileCall*> syncs;
    for (const PresentLog::FileCall& call : calls) {
        if (call.at < from || call.at >= to)
            continue;
        if (call.what == "rename")
            ++writes.renames[call.target];
        else if (call.what == "fsync" || call.what == "fdatasync")
            syncs.push_back(&call);
    }
    for (const PresentLog::FileCall* sync : syncs) {
        ++writes.total_syncs;
        // A temporary file is the saved file's name with more after it.
        std::string counted = sync->target;
        for (const auto& [file, count] : writes.renames)
            if (sync->target.rfind(file, 0) == 0)
                counted = file;
        ++writes.syncs[counted];
    }
    return writes;
}

// Every file renamed at most once, with at most one sync of its own, and no more syncs of
// a folder than files renamed into it.
::testing::AssertionResult each_file_once(const Writes& writes)
{
    std::map<std::string, int> into_folder;
    for (const auto& [file, count] : writes.renames) {
        if (count > 1)
            return ::testing::AssertionFailure() << file << " renamed " << count << " times: " << writes.figures();
        into_folder[file.substr(0, file.rfind('/'))] += count;
    }
    for (const auto& [target, count] : writes.syncs) {
        const int most = writes.renames.count(target) ? 1 : into_folder[target];
        if (count > most)
            return ::testing::AssertionFailure() << target << " synced " << count << " times: " << writes.figures();
    }
    return ::testing::AssertionSuccess();
}

class SettingsWrites : public realdisplay::ProgramOnItsOwnServer<::testing::TestWithParam<EndCase>> {};

TEST_P(SettingsWrites, EachFileIsWrittenOnceAtTheStartAndOnceAtTheEnd)
{
    const EndCase& param = GetParam();
    XServer& server = *server_;
    gametest::GameSandbox& sandbox = *sandbox_;
    testsupport::write_file(sandbox.file("config/config_user.cfg.xml"),
                            std::string("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<root>\n  <options\n"
                                        "    acceleration=\"") +
                                (param.acceleration ? "true" : "false") + "\"/>\n</root>\n");
    const std::string registry = sandbox.config_home() + "/Quarnworks/Lexorb/registry/software/quarnworks/lexorb.key";
    // A link at "config_user.cfg.xml.tmp", to a file outside the account's folders.
    const testsupport::TempDir elsewhere;
    const std::string outside = elsewhere.file("outside.txt");
    testsupport::write_file(outside, "not the game's");
    std::filesystem::create_directories(sandbox.config_home() + "/Quarnworks/Lexorb");
    std::filesystem::create_symlink(outside, sandbox.user_config_file() + ".tmp");

    const PresentLog log;
    const auto started = Clock::now();
    GameProcess game(server, sandbox, {}, log.variables());
    std::string window;
    ASSERT_TRUE(realdisplay::game_window_shown(server, game, window));
    ASSERT_TRUE(realdisplay::comes_to(server, window, game, Shows::NewPlayerDialog, 120)) << game.own_output();
    realdisplay::click_picture(server, window, 400, 296);
    server.tool({XServer::kXdotool, "type", "--delay", "60", "Ann"});
    server.key("Return");
    ASSERT_TRUE(realdisplay::comes_to(server, window, game, Shows::MainMenu, 60)) << game.own_output();
    EXPECT_NE(testsupport::read_file(registry).find(registry_number_record("InProgress", 1)), std::string::npos)
        << "the run is not marked as in progress";

    const auto ending = Clock::now();
    if (param.by_signal)
        ASSERT_EQ(::kill(game.pid(), SIGTERM), 0);
    else
        server.key("alt+F4");
    int status = 0;
    // The player answers the game's question with Enter (at the menu, Enter does nothing).
    ASSERT_TRUE(realdisplay::wait_until(60, [&] {
        if (!param.by_signal && !game.ended())
            server.key("Return");
        return game.ended(&status);
    }, 500)) << game.own_output();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << game.own_output();

    const std::vector<Clock::time_point> presents = log.presents();
    ASSERT_FALSE(presents.empty());
    const std::vector<PresentLog::FileCall> calls = log.file_calls();
    const Writes start = writes_between(calls, started, presents.front());
    const Writes end = writes_between(calls, ending, Clock::now());
    std::printf("[ figures  ] %s: the start (to the first frame): %s\n", param.name, start.figures().c_str());
    std::printf("[ figures  ] %s: the end: %s\n", param.name, end.figures().c_str());
    EXPECT_TRUE(each_file_once(start)) << "the start";
    EXPECT_TRUE(each_file_once(end)) << "the end";
    // The mark of a run in progress is on the disk before the first frame.
    EXPECT_EQ(start.renames.count(registry), 1u) << start.figures();
    EXPECT_EQ(end.renames.count(registry), 1u) << end.figures();
    for (const PresentLog::FileCall& call : calls)
        EXPECT_NE(call.what, "failed-rename") << call.target;
    EXPECT_EQ(start.renames.count(sandbox.user_config_file()), 1u) << start.figures();
    EXPECT_EQ(end.renames.count(sandbox.user_config_file()), 1u) << end.figures();
    EXPECT_TRUE(std::filesystem::is_symlink(sandbox.user_config_file() + ".tmp")) << "the link was taken away";
    EXPECT_EQ(std::filesystem::read_symlink(sandbox.user_config_file() + ".tmp").string(), outside);
    EXPECT_EQ(testsupport::read_file(outside), "not the game's");
    EXPECT_FALSE(std::filesystem::is_symlink(sandbox.user_config_file()));
    EXPECT_NE(testsupport::read_file(sandbox.user_config_file()).find("acceleration=\""), std::string::npos);

    const std::string stored = testsupport::read_file(registry);
    EXPECT_NE(stored.find(registry_number_record("InProgress", 0)), std::string::npos) << "the run is not marked as ended";
    if (param.acceleration) {
        // Nothing asked (the player switched nothing), and nothing stores 3D off for the next start.
        EXPECT_EQ(stored.find(registry_number_record("Is3D", 0)), std::string::npos) << "Is3D = 0 stored";
    }
}

INSTANTIATE_TEST_SUITE_P(RealX, SettingsWrites,
                         ::testing::Values(EndCase{"term_2d", false, true}, EndCase{"term_3d", true, true},
                                           EndCase{"closed_2d", false, false}),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

} // namespace settings_writes
