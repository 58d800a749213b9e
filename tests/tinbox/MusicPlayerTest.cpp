/*
 * Tests MusicPlayer, which reads a play list of track names and, once started, loads and plays
 * each track in turn through the application's music interface with fade-ins and fade-outs. It
 * also tests the free music_* functions that pass calls on to that interface. Most tests install
 * FakeMusic as the interface; it records each call as text and plays a file for the number of
 * updates set in its lengths, and files without a length fail to load. step() runs one fake update
 * and then one player update. Further tests cover a missing application or interface, and one test
 * plays real WAV files through bass.so when that library is found beside the tests.
 */
#include "tinbox/MusicPlayer.h"
#include "tinbox/Music.h"

#include "AudioFakes.h"
#include "TinboxLogCapture.h"
#include "engine/ZestyAppBase.h"
#include "engine/sound/BassMusicInterface.h"
#include "platform/sound/sound.h"
#include "platform/system/folders.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using audiotest::FakeMusic;
using quarn::tinbox::MusicPlayer;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

// One play list text, the tracks load should produce from it, and a label printed with any
// failure.
struct ListCase {
    const char* what;
    std::string text;
    std::vector<std::string> tracks;
};

TEST(MusicPlayerLoad, ReadsOneTrackPerLineAsWritten)
{
    // 1023 characters is the longest line kept; a 1024-character line ends reading, and nothing
    // after it is taken.
    const std::string longest(1023, 'x');
    const std::string too_long(1024, 'y');
    // Only a carriage return directly before a line feed is dropped, lines are not trimmed, empty
    // lines count as tracks, and byte 26 stops reading.
    const std::vector<ListCase> cases = {
        {"line feeds", "a.ogg\nb.mod\n", {"a.ogg", "b.mod"}},
        {"carriage returns before line feeds go", "a.ogg\r\nb.mod", {"a.ogg", "b.mod"}},
        {"a lone carriage return stays", "a\rb\n", {"a\rb"}},
        {"no trimming", " a.ogg \n", {" a.ogg "}},
        {"empty lines are entries", "a\n\nb\n", {"a", "", "b"}},
        {"a final line end adds nothing", "\n", {""}},
        {"empty file", "", {}},
        {"byte 26 ends the text", std::string("a\nb") + '\x1a' + "c\n", {"a", "b"}},
        {"1023 characters fit", longest + "\nb", {longest, "b"}},
        {"a longer line ends the list", "a\n" + too_long + "\nb\n", {"a"}},
        {"a longer first line leaves nothing", too_long, {}},
    };
    TempDir dir;
    for (const ListCase& c : cases) {
        write_file(dir.file("list.txt"), c.text);
        // A new player for each case, so no tracks carry over between cases.
        MusicPlayer player;
        // load returns true even for an empty file or a line that is too long; only a file that
        // cannot be opened gives false.
        ASSERT_TRUE(player.load(dir.file("list.txt"))) << c.what;
        EXPECT_EQ(player.tracks(), c.tracks) << c.what;
    }
}

TEST(MusicPlayerLoad, ReadsThePlayListFixture)
{
    MusicPlayer player;
    ASSERT_TRUE(player.load(testsupport::data_dir() + "/tinbox/audio/music_list.txt"));
    EXPECT_EQ(player.tracks(),
              (std::vector<std::string>{"data/music/theme.ogg", "data/music/calm.mod", "", "data/music/last.mp3"}));
}

TEST(MusicPlayerLoad, AFileThatCannotBeOpenedKeepsTheOldList)
{
    TempDir dir;
    write_file(dir.file("list.txt"), "one.ogg\ntwo.ogg\n");
    MusicPlayer player;
    ASSERT_TRUE(player.load(dir.file("list.txt")));
    // The failed open leaves the tracks from the earlier load in place.
    EXPECT_FALSE(player.load(dir.file("missing.txt")));
    EXPECT_EQ(player.tracks(), (std::vector<std::string>{"one.ogg", "two.ogg"}));
}

// An application whose music interface is a recording fake; each step is one engine
// update followed by the player's update, as the main loop runs them.
class MusicPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        music = new FakeMusic;
        app.mMusicInterface = music; // the application deletes it
        write_file(dir.file("list.txt"), "a.ogg\nb.mod\nc.mp3\n");
        ASSERT_TRUE(player.load(dir.file("list.txt")));
    }
    void step(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            // The interface updates before the player, so a song that ends in this update is seen
            // by the player in the same step.
            music->Update();
            player.update();
        }
    }

    TempDir dir;
    Zesty::ZestyAppBase app;
    FakeMusic* music = nullptr;
    MusicPlayer player;
};

TEST_F(MusicPlayerTest, TracksFollowInListOrderEachFadingInOverFiveSecondsAsTheLastFadesOut)
{
    // Lengths are in updates: a.ogg plays for 600, b.mod for 700 and c.mp3 for 800.
    music->lengths = {{"a.ogg", 600}, {"b.mod", 700}, {"c.mp3", 800}};
    EXPECT_FALSE(player.is_started());
    player.start();
    EXPECT_TRUE(player.is_started());
    const int first = player.current_song();
    ASSERT_GE(first, 0);
    EXPECT_EQ(player.current_track(), 0);
    // A rate of 0.002 per update takes the volume from 0 to 1.0 in 500 updates, which is five
    // seconds of 10 ms steps; "once" marks a track that does not loop.
    EXPECT_TRUE(music->has_call("fade in " + std::to_string(first) + " 0.002000 once"));
    EXPECT_EQ(music->find(first)->file, "a.ogg");

    step(250);
    // 250 updates at 0.002 give 0.5.
    EXPECT_NEAR(music->find(first)->volume, 0.5, 1e-9);
    step(249);
    EXPECT_LT(music->find(first)->volume, 1.0);
    step(1);
    EXPECT_NEAR(music->find(first)->volume, 1.0, 1e-9) << "500 steps of 10 ms from silence to full";

    // The first track ends after 600 steps: the next starts from silence and the first
    // is faded out, then unloaded at the following update.
    step(99);
    // 599 updates have run, so the first song is still current; the 600th update ends it.
    EXPECT_EQ(player.current_song(), first);
    step(1);
    const int second = player.current_song();
    // Song ids rise by one with each load.
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(player.current_track(), 1);
    EXPECT_EQ(music->find(second)->file, "b.mod");
    // The new song starts silent and gains its first 0.002 only at the next update.
    EXPECT_DOUBLE_EQ(music->find(second)->volume, 0.0);
    EXPECT_TRUE(music->has_call("fade out " + std::to_string(first) + " 0.002000 stop"));
    ASSERT_NE(music->find(first), nullptr) << "kept until the next update";
    // The fade-out is recorded as a per-update change of -0.002, the mirror of the fade-in rate.
    EXPECT_DOUBLE_EQ(music->find(first)->step, -0.002);
    step(1);
    EXPECT_EQ(music->find(first), nullptr);
    EXPECT_TRUE(music->has_call("unload " + std::to_string(first)));
    EXPECT_NEAR(music->find(second)->volume, 0.002, 1e-12);
    // 1 + 249 = 250 updates at 0.002 bring the second song to 0.5.
    step(249);
    EXPECT_NEAR(music->find(second)->volume, 0.5, 1e-9);

    // Then 3, 1, 2 again, each under a new song id.
    std::vector<std::pair<int, std::string>> order;
    int last = second;
    // The loop runs until three more track changes are seen, with at most 3000 steps. Each change
    // records the track index and the file the new song plays.
    for (int i = 0; i < 3000 && order.size() < 3; ++i) {
        step();
        if (player.current_song() != last) {
            last = player.current_song();
            order.emplace_back(player.current_track(), music->find(last)->file);
        }
    }
    EXPECT_EQ(order, (std::vector<std::pair<int, std::string>>{{2, "c.mp3"}, {0, "a.ogg"}, {1, "b.mod"}}));
    // c, a and b each took a fresh id, so the last is three past the second.
    EXPECT_EQ(last, second + 3);
    step();
    // One update after the last change, only the current song is still loaded.
    EXPECT_EQ(music->songs.size(), 1u) << "finished tracks are unloaded";
}

TEST_F(MusicPlayerTest, TracksThatFailToLoadAreSkippedOnEveryUpdateAndTheirIdsUnloaded)
{
    player.start();
    // No lengths are set here, so every load fails in the fake, yet the player still takes a song
    // id.
    const int first = player.current_song();
    ASSERT_GE(first, 0);
    EXPECT_TRUE(music->has_call("load " + std::to_string(first) + " a.ogg"));
    // Each update skips the failed track for the next index, wrapping from 2 to 0, and takes a new
    // id each time.
    for (int i = 1; i <= 4; ++i) {
        step();
        EXPECT_EQ(player.current_song(), first + i);
        EXPECT_EQ(player.current_track(), i % 3);
    }
    for (int id = first; id < first + 3; ++id)
        EXPECT_TRUE(music->has_call("unload " + std::to_string(id)));
    // The id that failed in the latest update is unloaded only at the following update.
    EXPECT_FALSE(music->has_call("unload " + std::to_string(first + 3))) << "unloaded the update after it";
}

TEST_F(MusicPlayerTest, PausingHoldsEverySongAndThePlayList)
{
    // a.ogg lasts 100 updates; other.ogg is started directly through music_play, not by the
    // player.
    music->lengths = {{"a.ogg", 100}, {"other.ogg", 1000}};
    player.start();
    const int song = player.current_song();
    const int other = quarn::tinbox::music_load("other.ogg");
    quarn::tinbox::music_play(other, 0, false);
    // 10 of a.ogg's 100 updates are used before the pause.
    step(10);

    player.pause();
    EXPECT_TRUE(player.is_paused());
    EXPECT_TRUE(music->find(song)->paused);
    EXPECT_TRUE(music->find(other)->paused) << "also a song the player did not start";
    // 200 paused updates would pass the track's end if paused time were counted.
    step(200);
    ASSERT_EQ(player.current_song(), song) << "a paused song does not end the track";

    player.resume();
    EXPECT_FALSE(player.is_paused());
    EXPECT_FALSE(music->find(song)->paused);
    EXPECT_FALSE(music->find(other)->paused);
    // The remaining 90 updates end the track. The next id is song + 2 because other.ogg took song
    // + 1.
    step(90);
    EXPECT_EQ(player.current_song(), song + 2) << "the track ends after its remaining steps";
}

TEST_F(MusicPlayerTest, WithoutTracksOrMusicNothingPlays)
{
    // A player with no loaded list picks no song, and its update makes no call on the interface.
    MusicPlayer empty;
    empty.start();
    EXPECT_EQ(empty.current_song(), -1);
    empty.update();
    EXPECT_TRUE(music->calls.empty());

    // The test deletes the interface itself before clearing the pointer, because the application
    // would otherwise delete it.
    delete app.mMusicInterface;
    app.mMusicInterface = nullptr;
    player.start();
    EXPECT_EQ(player.current_song(), -1);
    player.update();
    // With no interface, loading gives -1 and nothing counts as playing.
    EXPECT_EQ(quarn::tinbox::music_load("a.ogg"), -1);
    EXPECT_FALSE(quarn::tinbox::music_is_playing(0));
}

TEST_F(MusicPlayerTest, MusicFunctionsPassTheirCallsOnUnderRunningIds)
{
    // Only a.ogg has a length, so missing.ogg fails to load.
    music->lengths = {{"a.ogg", 10}};
    const int a = quarn::tinbox::music_load("a.ogg");
    const int failed = quarn::tinbox::music_load("missing.ogg");
    const int b = quarn::tinbox::music_load("a.ogg");
    EXPECT_EQ(failed, a + 1) << "a failed load still takes its id";
    EXPECT_EQ(b, a + 2);
    quarn::tinbox::music_fade_in(a, 0, 0.25, false);
    EXPECT_TRUE(quarn::tinbox::music_is_playing(a));
    quarn::tinbox::music_fade_out(a, false, 0.5);
    quarn::tinbox::music_unload(a);
    EXPECT_FALSE(quarn::tinbox::music_is_playing(a));
    const std::string id = std::to_string(a);
    // The first three recorded calls are the loads. The later calls carry their id and rate with
    // six decimals, and the false flags are recorded as "loop" for the fade-in and as no trailing
    // word for the fade-out.
    EXPECT_EQ(std::vector<std::string>(music->calls.begin() + 3, music->calls.end()),
              (std::vector<std::string>{"fade in " + id + " 0.250000 loop", "fade out " + id + " 0.500000",
                                        "unload " + id}));
}

TEST(MusicFunctions, WithoutAnApplicationDoNothing)
{
    // The test needs no application to be current, so every call below takes its no-application
    // path.
    ASSERT_EQ(Zesty::gZestyApp, nullptr);
    EXPECT_EQ(quarn::tinbox::music_load("a.ogg"), -1);
    EXPECT_FALSE(quarn::tinbox::music_is_playing(0));
    quarn::tinbox::music_play(0, 0, true);
    quarn::tinbox::music_pause_all();
    MusicPlayer player;
    // The load result is not checked; only the missing application matters here.
    player.load(testsupport::data_dir() + "/tinbox/audio/music_list.txt");
    player.start();
    player.update();
    EXPECT_EQ(player.current_song(), -1);
}

// The music library the program loads by name, built beside the test programs.
std::string built_music_library_folder()
{
    // Looks for bass.so in the test program's folder and then in its parent, and gives an empty
    // string when neither has it.
    const std::filesystem::path tests = platform::program_folder();
    for (const auto& folder : {tests, tests.parent_path()})
        if (std::filesystem::exists(folder / "bass.so"))
            return folder.string();
    return {};
}

std::vector<std::int16_t> render(std::uint32_t frames)
{
    // Two 16-bit samples per frame, so the buffer holds stereo output.
    std::vector<std::int16_t> out(frames * 2);
    platform::sound::Mixer::instance().render(out.data(), frames);
    return out;
}

TEST(MusicPlayerWithLibrary, PlaysThePlayListThroughTheMusicLibraryWithItsFades)
{
    const std::string library = built_music_library_folder();
    if (library.empty())
        GTEST_SKIP() << "bass.so is not built (build the lexorb_audiolib target)";
    // The variable points the library lookup at the found folder. It overwrites any earlier value
    // and is removed after the application block.
    setenv("LEXORB_AUDIOLIB_DIR", library.c_str(), 1);
    TempDir dir;
    // Half a second and a third of a second of a steady level.
    write_file(dir.file("one.wav"), audiotest::make_wav(std::vector<std::int16_t>(22050, 8000)));
    write_file(dir.file("two.wav"), audiotest::make_wav(std::vector<std::int16_t>(14700, 8000)));
    write_file(dir.file("list.txt"), dir.file("one.wav") + "\n" + dir.file("two.wav") + "\n");
    {
        // The block ends the application, and the interface it owns, before the environment
        // variable is removed.
        Zesty::ZestyAppBase app;
        auto* music = new Zesty::BassMusicInterface(&app);
        app.mMusicInterface = music;
        ASSERT_TRUE(music->HasLibrary());
        // Output is paused while the test renders mixer frames itself; it is unpaused before the
        // block ends.
        platform::sound::Mixer::instance().pause_output(true);
        platform::sound::Mixer::instance().set_master_volume(0xFFFF);
        music->SetVolume(1.0);

        MusicPlayer player;
        ASSERT_TRUE(player.load(dir.file("list.txt")));
        player.start();
        const int first = player.current_song();
        ASSERT_NE(music->GetMusicInfo(first), nullptr);
        // Each step renders 441 frames (10 ms at 44100 Hz) and then updates the interface and the
        // player in main-loop order.
        auto step = [&] {
            render(441); // 10 ms of output
            music->Update();
            player.update();
        };
        for (int i = 0; i < 25; ++i)
            step();
        // 25 updates at 0.002 give 0.05.
        EXPECT_NEAR(music->GetMusicInfo(first)->mVolume, 0.05, 1e-9);
        EXPECT_TRUE(music->IsPlaying(first));

        int steps = 25;
        // The 100-step bound stops the loop if the track never ends.
        while (player.current_song() == first && steps < 100) {
            step();
            ++steps;
        }
        // Half a second at 10 ms per step is 50 steps; the margin of 2 allows for the step in
        // which the end is seen.
        EXPECT_NEAR(steps, 50, 2) << "the first track ends after half a second";
        const int second = player.current_song();
        EXPECT_EQ(player.current_track(), 1);
        ASSERT_NE(music->GetMusicInfo(second), nullptr);
        EXPECT_DOUBLE_EQ(music->GetMusicInfo(second)->mVolume, 0.0);
        ASSERT_NE(music->GetMusicInfo(first), nullptr);
        EXPECT_LT(music->GetMusicInfo(first)->mVolumeAdd, 0.0) << "the outgoing track fades out";
        step();
        EXPECT_EQ(music->GetMusicInfo(first), nullptr) << "and is unloaded once stopped";
        EXPECT_NEAR(music->GetMusicInfo(second)->mVolume, 0.002, 1e-9);
        EXPECT_TRUE(music->IsPlaying(second));

        steps = 0;
        while (player.current_song() == second && steps < 100) {
            step();
            ++steps;
        }
        // A third of a second is about 33 steps of 10 ms.
        EXPECT_NEAR(steps, 33, 2);
        // After the last track the list wraps back to index 0.
        EXPECT_EQ(player.current_track(), 0) << "the list starts over";
        EXPECT_TRUE(music->IsPlaying(player.current_song()));
        platform::sound::Mixer::instance().pause_output(false);
    }
    unsetenv("LEXORB_AUDIOLIB_DIR");
}

} // namespace
