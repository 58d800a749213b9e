/*
 * Tests the music interface for the second library, which the sound manager starts as it does in
 * the program. The fixture points the library search at the build directory and collects error
 * texts. It places a DataHome over a temporary directory, then builds the manager with the second
 * library and the music interface, in that order. PutCached writes bytes where the interface looks
 * for a decoded copy of a name, so tests can supply cached audio directly. TearDown frees the
 * objects in reverse order of creation.
 */
#include "engine/sound/DSoundManager.h"
#include "engine/sound/FModMusicInterface.h"
#include "engine/sound/SoundErrors.h"

#include "SoundTestSupport.h"
#include "support/TestSupport.h"

#include "platform/sound/sound.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace Zesty;
using soundtest::MakeWav;
using soundtest::Render;
using soundtest::AnyWindow;
using soundtest::Peak;

#ifndef LEXORB_AUDIOLIB_BUILD_DIR
#define LEXORB_AUDIOLIB_BUILD_DIR ""
#endif

namespace {

// The second library is started by the sound manager, as in the program.
class SecondLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_STRNE(LEXORB_AUDIOLIB_BUILD_DIR, "");
        setenv("LEXORB_AUDIOLIB_DIR", LEXORB_AUDIOLIB_BUILD_DIR, 1);
        ResetSoundErrors();
        SetSoundErrorHandler([this](const std::string& text, const std::string&) { errors.push_back(text); });
        home = std::make_unique<soundtest::DataHome>(dataHome.path());
        manager = std::make_unique<DSoundManager>(AnyWindow(), true);
        music = std::make_unique<FModMusicInterface>(AnyWindow());
        ASSERT_TRUE(music->HasLibrary()) << (errors.empty() ? "" : errors[0]);
        platform::sound::Mixer::instance().pause_output(true);
        platform::sound::Mixer::instance().set_master_volume(0xFFFF);
    }
    void TearDown() override {
        music.reset();
        manager.reset();
        home.reset();
        platform::sound::Mixer::instance().pause_output(false);
        SetSoundErrorHandler(nullptr);
        unsetenv("LEXORB_AUDIOLIB_DIR");
    }
    // Creates the cache folder, then writes the bytes to the cache path for the given name.
    void PutCached(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(DSoundManager::GetCacheFolder());
        testsupport::write_file(FModMusicInterface::GetSampleCachePath(name), bytes);
    }

    testsupport::TempDir dir;
    testsupport::TempDir dataHome;
    std::unique_ptr<soundtest::DataHome> home;
    std::vector<std::string> errors;
    std::unique_ptr<DSoundManager> manager;
    std::unique_ptr<FModMusicInterface> music;
};

} // namespace

TEST_F(SecondLibraryTest, Mp3SoundsLoadThroughTheSecondLibrary) {
    testsupport::write_file(dir.file("blip.mp3"), testsupport::read_file(testsupport::data_dir() + "/sound/tone.mp3"));
    // The mp3 loads through the second library and takes the first id handed out, 255.
    const int id = manager->FindOrLoadSound(dir.file("blip"));
    ASSERT_EQ(id, 255);
    const auto& format = manager->GetSourceSound(id)->format();
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.sample_rate, 16000u) << "the fixture's own rate";
    EXPECT_EQ(format.bits, 16);
    // 1600 stereo 16-bit frames of 4 bytes each make a tenth of a second at 16000 Hz.
    EXPECT_GE(manager->GetSampleLength(id), 1600u * 4) << "a tenth of a second at least";
}

TEST_F(SecondLibraryTest, SampleMusicIsDecodedOnceAndCached) {
    testsupport::write_file(dir.file("theme.ogg"), testsupport::read_file(testsupport::data_dir() + "/sound/tone.ogg"));
    // The third argument is true, and the song loops, as the check after 44100 frames shows.
    ASSERT_TRUE(music->LoadSampleMusic(1, dir.file("theme"), true));
    const std::string cache = FModMusicInterface::GetSampleCachePath(dir.file("theme"));
    EXPECT_EQ(cache, DSoundManager::GetCacheFolder() + "theme.wav");
    ASSERT_TRUE(std::filesystem::exists(cache));
    // The cached file is a 44-byte header plus 2205 mono 16-bit samples.
    EXPECT_EQ(std::filesystem::file_size(cache), 44u + 2205 * 2);

    music->PlayMusic(1, 0, false);
    EXPECT_TRUE(music->IsPlaying(1));
    EXPECT_GT(Peak(Render(4410)), 6000);
    Render(44100);
    EXPECT_TRUE(music->IsPlaying(1)) << "played looping";

    // The cached copy is what a second load reads.
    PutCached(dir.file("theme"), MakeWav({1234}, 1, 44100));
    ASSERT_TRUE(music->LoadSampleMusic(2, dir.file("theme"), false));
    music->StopMusic(1);
    music->PlayMusic(2, 0, false);
    EXPECT_EQ(Render(1)[0], 1234);
    Render(2);
    EXPECT_FALSE(music->IsPlaying(2)) << "one frame, played once";
}

TEST_F(SecondLibraryTest, IntroThenLoop) {
    PutCached("intro", MakeWav({100, 100, 100}, 1, 44100));
    PutCached("loop", MakeWav({200, 300}, 1, 44100));
    // The 3 intro frames play once, then the 2 loop frames repeat; out[2 * i] is the left channel
    // of frame i.
    ASSERT_TRUE(music->LoadIntroAndLoop(1, "intro", "loop", true));
    music->PlayMusic(1, 0, false);
    auto out = Render(9);
    const std::int16_t expected[] = {100, 100, 100, 200, 300, 200, 300, 200, 300};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(out[2 * i], expected[i]) << i;

    PutCached("other", MakeWav({1, 2}, 1, 22050));
    // The loop file's 22050 Hz does not match the intro's 44100 Hz, so the load is refused.
    EXPECT_FALSE(music->LoadIntroAndLoop(2, "intro", "other", true)) << "rates differ";
    EXPECT_FALSE(music->LoadIntroAndLoop(3, "intro", "missing", true));
}

TEST_F(SecondLibraryTest, VolumesAndFades) {
    PutCached("flat", MakeWav(std::vector<std::int16_t>(100, 10000), 1, 44100));
    ASSERT_TRUE(music->LoadSampleMusic(1, "flat", true));
    music->PlayMusic(1, 0, false);
    EXPECT_EQ(Render(1)[0], 10000);
    music->SetVolume(0.5);
    EXPECT_EQ(Render(1)[0], 5000);
    music->SetVolume(1.0);
    // A step of 0.5 halves the output after one Update and stops the song by the third.
    music->FadeOut(1, true, 0.5);
    music->Update();
    EXPECT_EQ(Render(1)[0], 5000);
    music->Update();
    music->Update();
    EXPECT_FALSE(music->IsPlaying(1));

    // The fade-in starts from 0 and reaches 0.25 after one step, which gives 2500; pausing
    // silences it and resuming restores it.
    music->FadeIn(1, -1, 0.25, false);
    EXPECT_TRUE(music->IsPlaying(1));
    EXPECT_EQ(Render(1)[0], 0);
    music->Update();
    EXPECT_EQ(Render(1)[0], 2500);
    music->PauseMusic(1);
    EXPECT_EQ(Render(1)[0], 0);
    music->ResumeMusic(1);
    EXPECT_EQ(Render(1)[0], 2500);
}

TEST_F(SecondLibraryTest, TakenIdsAndMissingFilesAreRefused) {
    PutCached("flat", MakeWav({1}, 1, 44100));
    ASSERT_TRUE(music->LoadSampleMusic(1, "flat", true));
    // Id 1 is already taken, and the missing files that follow are refused without adding any
    // info.
    EXPECT_FALSE(music->LoadSampleMusic(1, "flat", true));
    EXPECT_FALSE(music->LoadSampleMusic(2, dir.file("nothing"), true));
    EXPECT_FALSE(music->LoadMusic(3, dir.file("nothing.mod")));
    EXPECT_EQ(music->GetMusicInfo(2), nullptr);
}
