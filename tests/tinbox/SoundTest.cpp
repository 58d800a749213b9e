/*
 * Tests the tinbox sound functions: rewriting paths, and play_sound handing out handles that count
 * up and follow sound instances from the application's sound manager. It also covers volumes given
 * in percent, the random choice among numbered variant files on disk or in a pak archive, and a
 * run through the real mixer. The SoundTest fixture puts a recording FakeSounds into a
 * ZestyAppBase. The handle table lives outside any application, so it is cleared after each test.
 */
#include "tinbox/Sound.h"

#include "AudioFakes.h"
#include "TinboxLogCapture.h"
#include "engine/ZestyAppBase.h"
#include "engine/resources/PakBuilder.h"
#include "engine/sound/DSoundManager.h"
#include "platform/sound/sound.h"
#include "platform/system/crt_random.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using audiotest::FakeSounds;
using testsupport::TempDir;
using testsupport::write_file;
namespace tinbox = quarn::tinbox;

namespace {

TEST(SoundPaths, NormalizeAndDropTheExtension)
{
    std::string path = "data/sound/click.wav";
    // The path is changed in place, and every forward slash becomes a backslash.
    tinbox::normalize_backslashes(path);
    EXPECT_EQ(path, "data\\sound\\click.wav");

    // Only the separator before the file name becomes a backslash, and only a dot after it starts
    // an extension. "data/sound/click.wav" gives "data/sound\click", and "my.dir/click" keeps its
    // dot because it lies in the folder part.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"data/sound/click.wav", "data/sound\\click"},
        {"data\\sound\\click", "data\\sound\\click"},
        {"click.ogg", "click"},
        {"click", "click"},
        {"my.dir/click", "my.dir\\click"},
        {"a/b.c.wav", "a\\b.c"},
        {"/click.wav", "\\click"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(tinbox::path_without_extension(in), out) << in;
}

// An application whose sound manager is a recording fake.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sounds = new FakeSounds;
        // From here on the application owns the fake, so the test must not delete it.
        app.mSoundManager = sounds; // the application deletes it
    }
    // The handle table outlives the application, so handles must not carry over into the next
    // test.
    void TearDown() override { tinbox::forget_sound_handles(); }
    audiotest::FakeInstance& instance(std::size_t i) { return *sounds->instances.at(i); }

    TempDir dir;
    Zesty::ZestyAppBase app;
    FakeSounds* sounds = nullptr;
};

TEST_F(SoundTest, HandlesCountUpAndFollowTheirSounds)
{
    // Both spellings below come down to "sfx\click", the only name the fake can load.
    sounds->known = {"sfx\\click"};
    const int first = tinbox::play_sound("sfx/click.wav", false);
    ASSERT_GT(first, 0);
    const int second = tinbox::play_sound("sfx\\click", true);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(sounds->asked, (std::vector<std::string>{"sfx\\click", "sfx\\click"}));
    EXPECT_EQ(instance(0).plays, 1);
    EXPECT_FALSE(instance(0).looping);
    // The table releases instances itself, so they are not left to release themselves.
    EXPECT_FALSE(instance(0).auto_release) << "the handle table releases it";
    EXPECT_TRUE(instance(1).looping);
    EXPECT_TRUE(tinbox::sound_is_playing(first));
    EXPECT_TRUE(tinbox::sound_is_playing(second));
    EXPECT_FALSE(tinbox::sound_is_playing(0));
    EXPECT_FALSE(tinbox::sound_is_playing(second + 1));

    // A stopped sound stops counting as playing at once, but its instance is released only by the
    // next play_sound call. That call also gets the next handle, first + 2.
    instance(0).Stop(); // it has finished
    EXPECT_FALSE(tinbox::sound_is_playing(first));
    EXPECT_FALSE(instance(0).released);
    EXPECT_EQ(tinbox::play_sound("sfx/click", false), first + 2);
    EXPECT_TRUE(instance(0).released) << "a finished sound gives its channel back";
    EXPECT_FALSE(instance(1).released) << "a looping sound keeps its channel";
    EXPECT_FALSE(tinbox::sound_is_playing(first));
    EXPECT_TRUE(tinbox::sound_is_playing(second));
}

TEST_F(SoundTest, AMissingSoundIsLoggedAndWritesNothing)
{
    const std::string name = dir.file("missing.wav");
    // A failed load is not remembered, so every call asks the manager again. No instance is made,
    // no file is created, and the failure is logged.
    EXPECT_EQ(tinbox::play_sound(name, false), 0);
    EXPECT_EQ(tinbox::play_sound(name, false), 0) << "tried again";
    EXPECT_EQ(sounds->asked.size(), 2u);
    EXPECT_TRUE(sounds->instances.empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "no placeholder file";
    EXPECT_NE(tinboxlog::logged().find("Can't load sound: "), std::string::npos);
}

TEST_F(SoundTest, NoFreeChannelGivesNoHandle)
{
    sounds->known = {"click"};
    sounds->channels_full = true;
    // When the fake has no free channel, no handle is given out, and a later call still succeeds.
    EXPECT_EQ(tinbox::play_sound("click", false), 0);
    sounds->channels_full = false;
    EXPECT_GT(tinbox::play_sound("click", false), 0);
}

TEST_F(SoundTest, VolumesInPercent)
{
    // Percent is divided by 100: 40 gives 0.4 and 70 gives 0.7. The sfx value is also passed on to
    // the sound manager.
    tinbox::set_sound_volume(40);
    tinbox::set_music_volume(70);
    EXPECT_DOUBLE_EQ(app.GetSfxVolume(), 0.4);
    EXPECT_DOUBLE_EQ(app.GetMusicVolume(), 0.7);
    EXPECT_DOUBLE_EQ(sounds->volumes.back(), 0.4);
    app.Mute(false);
    tinbox::set_sound_volume(90);
    // After app.Mute(false) the manager is sent 0.0, while the application keeps the 0.9 it was
    // given.
    EXPECT_DOUBLE_EQ(sounds->volumes.back(), 0.0) << "muted";
    EXPECT_DOUBLE_EQ(app.GetSfxVolume(), 0.9);
}

// Plays the path many times and counts which sound names were asked for.
std::map<std::string, int> draws(FakeSounds& sounds, const std::string& path, int count)
{
    // Clearing the log first means only this batch of requests is counted.
    sounds.asked.clear();
    for (int i = 0; i < count; ++i)
        tinbox::play_random_sound(path, false);
    std::map<std::string, int> seen;
    for (const std::string& name : sounds.asked)
        ++seen[name];
    return seen;
}

TEST_F(SoundTest, RandomVariantsAreTheNumberedFilesThatExistWithoutAGap)
{
    const std::string wav = audiotest::make_wav({0, 0});
    // "hit" has variants 0, 1 and 3, so 3 lies past a gap. "lone" has 0 and 2, and "mix" has
    // variants of several formats ending in a .txt.
    for (const char* file : {"hit_0.wav", "hit_1.wav", "hit_3.wav", "lone_0.wav", "lone_2.wav", "mix_0.ogg",
                             "mix_1.au", "mix_2.mp3", "mix_3.txt"})
        write_file(dir.file(file), wav);
    std::string base = dir.path() + "/";
    // The names the fake knows must use the same backslashes that play_random_sound asks with.
    tinbox::normalize_backslashes(base);
    for (const char* name : {"hit_0", "hit_1", "hit_3", "lone_0", "lone_2", "mix_0", "mix_1", "mix_2", "none"})
        sounds->known.push_back(base + name);
    // A fixed seed makes the draws repeatable, so the tolerances below are met every run.
    platform::crt_srand(7);

    const auto hit = draws(*sounds, dir.file("hit.wav"), 200);
    ASSERT_EQ(hit.size(), 2u) << "hit_3 lies past the gap";
    EXPECT_GT(hit.at(base + "hit_0"), 0);
    EXPECT_GT(hit.at(base + "hit_1"), 0);

    EXPECT_EQ(draws(*sounds, dir.file("lone.wav"), 50), (std::map<std::string, int>{{base + "lone_0", 50}}));
    EXPECT_EQ(draws(*sounds, dir.file("none.wav"), 3), (std::map<std::string, int>{{base + "none", 3}}))
        << "without variants the path itself plays";

    // Without an extension any sound format counts; the first and last of three come
    // half as often as the middle one.
    const auto mix = draws(*sounds, dir.file("mix"), 800);
    ASSERT_EQ(mix.size(), 3u);
    EXPECT_NEAR(mix.at(base + "mix_0"), 200, 50);
    EXPECT_NEAR(mix.at(base + "mix_1"), 400, 50);
    EXPECT_NEAR(mix.at(base + "mix_2"), 200, 50);
}

TEST_F(SoundTest, RandomVariantsAreFoundInTheArchive)
{
    const std::string wav = audiotest::make_wav({0, 0});
    std::string image, error;
    // The archive stores names with backslashes. The variants exist only inside it, so finding
    // them proves that the search looks into the pak.
    ASSERT_TRUE(Zesty::MakePakImage({{"sfx\\pick_0.wav", wav, 0}, {"sfx\\pick_1.wav", wav, 0}}, image, error)) << error;
    write_file(dir.file("main.pak"), image);
    Zesty::PakInterface pak;
    Zesty::PakInterfaceBase* previous = Zesty::GetPakInterface();
    Zesty::SetPakInterface(&pak);
    ASSERT_TRUE(pak.AddPakFile(dir.file("main.pak")));
    sounds->known = {"sfx\\pick_0", "sfx\\pick_1"};
    platform::crt_srand(1);
    const auto seen = draws(*sounds, "sfx/pick.wav", 100);
    // The previous pak interface is put back before the checks, so a failed check does not leave
    // this test's archive installed.
    Zesty::SetPakInterface(previous);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.at("sfx\\pick_0") + seen.at("sfx\\pick_1"), 100);
}

TEST(SoundFunctions, WithoutASoundManagerPlayNothing)
{
    // With no application, every function returns 0 or does nothing, and the same holds for an
    // application with no sound manager.
    ASSERT_EQ(Zesty::gZestyApp, nullptr);
    EXPECT_EQ(tinbox::play_sound("click.wav", false), 0);
    EXPECT_EQ(tinbox::play_random_sound("click.wav", false), 0);
    tinbox::set_sound_volume(50);
    Zesty::ZestyAppBase app;
    EXPECT_EQ(tinbox::play_sound("click.wav", false), 0);
}

std::vector<std::int16_t> render(std::uint32_t frames)
{
    // The buffer holds two int16 samples for each frame rendered.
    std::vector<std::int16_t> out(frames * 2);
    platform::sound::Mixer::instance().render(out.data(), frames);
    return out;
}

TEST(SoundWithMixer, APlayedSoundIsHeardAndItsHandleEndsWithIt)
{
    TempDir dir;
    // The beep is 100 samples long at a constant level, so any rendered frame inside it is
    // non-zero.
    write_file(dir.file("beep.wav"), audiotest::make_wav(std::vector<std::int16_t>(100, 12000)));
    {
        Zesty::ZestyAppBase app;
        static int window;
        // A real DSoundManager is used here. A static int gives it a window pointer that stays
        // valid.
        app.mSoundManager = new Zesty::DSoundManager(&window, false);
        ASSERT_TRUE(app.mSoundManager->Initialized());
        // With output paused, the test drives the mixer itself through render.
        platform::sound::Mixer::instance().pause_output(true);
        platform::sound::Mixer::instance().set_master_volume(0xFFFF);
        app.SetSfxVolume(1.0);

        // Only beep.wav exists, yet asking for beep.ogg finds it.
        const int handle = tinbox::play_sound(dir.file("beep.ogg"), false);
        ASSERT_GT(handle, 0) << "found under its own format";
        EXPECT_TRUE(tinbox::sound_is_playing(handle));
        const auto out = render(50);
        EXPECT_NE(out[0], 0);
        // After 250 frames in all, the 100-sample beep has ended and its handle reports not
        // playing.
        render(200);
        EXPECT_FALSE(tinbox::sound_is_playing(handle));

        const int looped = tinbox::play_sound(dir.file("beep"), true);
        ASSERT_GT(looped, 0);
        // A looped sound still plays after 500 frames, well past its length, and is still heard.
        render(500);
        EXPECT_TRUE(tinbox::sound_is_playing(looped));
        EXPECT_NE(render(10)[0], 0);
        tinbox::forget_sound_handles();
        platform::sound::Mixer::instance().pause_output(false);
    }
    // After the handles are forgotten and the application is gone, even the first handle reports
    // nothing playing.
    EXPECT_FALSE(tinbox::sound_is_playing(1));
}

} // namespace
