/*
 * Tests the music interface that plays songs through a dynamically loaded audio library, checking
 * the samples the mixer renders while its live output is paused. The fixture points the library
 * search at the build directory through an environment variable and collects reported error texts.
 * It then creates the interface, sets master and music volume to full and writes a wave of 4410
 * samples, each 10000. Tests load songs by id, drive playback and fades (each Update call advances
 * a fade by one step) and check the per-song info and the rendered samples. Module tests use a
 * small tracker module built in memory; other tests cover a missing library, swapped entry points
 * and the do-nothing base interface.
 */
#include "engine/sound/AudioLibraries.h"
#include "engine/sound/BassMusicInterface.h"
#include "engine/sound/SoundErrors.h"

#include "SoundTestSupport.h"
#include "support/TestSupport.h"

#include "platform/sound/sound.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace Zesty;
using soundtest::MakeWav;
using soundtest::Render;
using soundtest::AnyWindow;
using soundtest::Peak;

#ifndef LEXORB_AUDIOLIB_BUILD_DIR
// The empty default makes the fixture's assertion fail when the build does not supply the library
// directory.
#define LEXORB_AUDIOLIB_BUILD_DIR ""
#endif

namespace {

// Appends the low 16 bits of v, high byte first: 0x1234 appends 0x12, then 0x34.
void BE16(std::string& s, unsigned v) {
    s += static_cast<char>((v >> 8) & 0xFF);
    s += static_cast<char>(v & 0xFF);
}

// A four-channel tracker module of two orders, each pattern one row long (a pattern
// break ends it), with one looped square-wave sample played on channel 0.
std::string MakeModule() {
    // The title field is 20 bytes, zero-padded after the four characters.
    std::string m(20, '\0');
    m.replace(0, 4, "test");
    // There are 31 sample headers, each a 22-byte zeroed name followed by 8 bytes of fields.
    for (int i = 0; i < 31; ++i) {
        std::string header(22, '\0');
        if (i == 0) {
            // 16 words are 32 bytes, which matches the 32 sample bytes appended at the end.
            BE16(header, 16); // length in words
            header += '\0';   // finetune
            // This is the volume byte; the loop start at word 0 follows it.
            header += static_cast<char>(64);
            BE16(header, 0);
            BE16(header, 16); // loop over the whole sample
        } else {
            // Unused samples have zero length and volume, with a loop length of one word.
            BE16(header, 0);
            header += '\0';
            header += '\0';
            BE16(header, 0);
            BE16(header, 1);
        }
        m += header;
    }
    m += static_cast<char>(2);   // song length
    m += static_cast<char>(127); // restart
    // The order table has 128 entries; order 0 plays pattern 0 and order 1 plays pattern 1, so two
    // patterns are stored below.
    std::string orders(128, '\0');
    orders[1] = 1;
    m += orders;
    m += "M.K.";
    // Each pattern is 64 rows × 4 channels × 4 bytes = 1024 bytes, and only the first cell of row
    // 0 is filled.
    for (int pattern = 0; pattern < 2; ++pattern) {
        std::string rows(64 * 4 * 4, '\0');
        const unsigned period = 214;
        // Period 214 fits in the low byte, so byte 0 holds only the zero high bits of the sample
        // number and the period.
        rows[0] = static_cast<char>(0x00 | (period >> 8));
        rows[1] = static_cast<char>(period & 0xFF);
        rows[2] = static_cast<char>(0x10 | 0x0D); // sample 1, pattern break
        rows[3] = 0;
        m += rows;
    }
    // The 32 sample bytes form one square-wave cycle, 16 at +100 and 16 at -100, which the header
    // loops in full.
    for (int i = 0; i < 32; ++i)
        m += static_cast<char>(i < 16 ? 100 : -100);
    return m;
}

class MusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An assertion failure in SetUp ends the test before the interface is built.
        ASSERT_STRNE(LEXORB_AUDIOLIB_BUILD_DIR, "") << "the suite must know where the music library is built";
        setenv("LEXORB_AUDIOLIB_DIR", LEXORB_AUDIOLIB_BUILD_DIR, 1);
        ResetSoundErrors();
        // Only the error text is kept; the caption is dropped.
        SetSoundErrorHandler([this](const std::string& text, const std::string&) { errors.push_back(text); });
        music = std::make_unique<BassMusicInterface>(AnyWindow());
        // If the library fails to load, the first reported error is shown as the reason.
        ASSERT_TRUE(music->HasLibrary()) << (errors.empty() ? "" : errors[0]);
        // Live output stays paused, so the tests pull samples themselves through Render.
        platform::sound::Mixer::instance().pause_output(true);
        platform::sound::Mixer::instance().set_master_volume(0xFFFF);
        music->SetVolume(1.0);
        testsupport::write_file(dir.file("flat.wav"), MakeWav(std::vector<std::int16_t>(4410, 10000)));
    }
    void TearDown() override {
        // The interface is destroyed while the handler is still set, so errors raised during
        // destruction still land in errors.
        music.reset();
        platform::sound::Mixer::instance().pause_output(false);
        SetSoundErrorHandler(nullptr);
        unsetenv("LEXORB_AUDIOLIB_DIR");
    }

    testsupport::TempDir dir;
    std::vector<std::string> errors;
    std::unique_ptr<BassMusicInterface> music;
};

} // namespace

TEST_F(MusicTest, StreamPlaysAtItsVolume) {
    ASSERT_TRUE(music->LoadMusic(1, dir.file("flat.wav")));
    EXPECT_FALSE(music->IsPlaying(1));
    // A loaded song stays silent until PlayMusic is called.
    EXPECT_EQ(Peak(Render(64)), 0);
    music->PlayMusic(1, 0, false);
    EXPECT_TRUE(music->IsPlaying(1));
    auto out = Render(64);
    // out[10] and out[11] are the two channels of frame 5; both carry the flat value 10000.
    EXPECT_EQ(out[10], 10000);
    EXPECT_EQ(out[11], 10000);

    // Song volume 0.5 gives 5000, and music volume 0.5 scales that down again to 2500.
    music->SetSongVolume(1, 0.5);
    EXPECT_EQ(Render(1)[0], 5000);
    music->SetVolume(0.5); // and the music volume halves it again
    EXPECT_EQ(Render(1)[0], 2500);
    music->SetVolume(1.0);
    // With the music volume back at 1.0, a cap of 0.25 brings the song volume from 0.5 down to
    // 0.25, giving 10000 × 0.25 = 2500.
    music->SetSongMaxVolume(1, 0.25);
    EXPECT_DOUBLE_EQ(music->GetMusicInfo(1)->mVolume, 0.25);
    EXPECT_EQ(Render(1)[0], 2500);
}

TEST_F(MusicTest, OneShotStreamEndsAndLoopingOneGoesOn) {
    ASSERT_TRUE(music->LoadMusic(1, dir.file("flat.wav")));
    // A true third argument plays the song once; false loops it, as the second half of this test
    // shows.
    music->PlayMusic(1, 0, true);
    // 4410 frames plus 10 run past the end of the 4410-sample file.
    Render(4410 + 10);
    EXPECT_FALSE(music->IsPlaying(1));
    EXPECT_EQ(Peak(Render(16)), 0);

    music->PlayMusic(1, 0, false);
    Render(3 * 4410);
    EXPECT_TRUE(music->IsPlaying(1));
    EXPECT_EQ(Render(1)[0], 10000);
}

TEST_F(MusicTest, PauseAndResume) {
    ASSERT_TRUE(music->LoadMusic(1, dir.file("flat.wav")));
    ASSERT_TRUE(music->LoadMusic(2, dir.file("flat.wav")));
    music->PlayMusic(1, 0, false);
    music->PlayMusic(2, 0, false);
    music->PauseMusic(1);
    EXPECT_FALSE(music->IsPlaying(1));
    // Song 1 is paused, so only song 2 contributes its 10000.
    EXPECT_EQ(Render(1)[0], 10000) << "only the second plays";
    music->PauseAllMusic();
    EXPECT_EQ(Render(1)[0], 0);
    music->ResumeAllMusic();
    // Both songs play again and their outputs add up to 20000.
    EXPECT_EQ(Render(1)[0], 20000);
    music->StopAllMusic();
    EXPECT_EQ(Render(1)[0], 0);
    // StopAllMusic also sets each song's volume to 0.
    EXPECT_DOUBLE_EQ(music->GetMusicInfo(1)->mVolume, 0.0);
}

TEST_F(MusicTest, FadeOutStopsWhenDone) {
    ASSERT_TRUE(music->LoadMusic(1, dir.file("flat.wav")));
    music->PlayMusic(1, 0, false);
    // From volume 1.0, each Update subtracts 0.25: two steps give 0.5, which renders as 5000, and
    // by the fifth the song has stopped because stop-on-fade is true.
    music->FadeOut(1, true, 0.25);
    music->Update();
    music->Update();
    EXPECT_EQ(Render(1)[0], 5000);
    EXPECT_TRUE(music->IsPlaying(1));
    music->Update();
    music->Update();
    music->Update();
    EXPECT_FALSE(music->IsPlaying(1));
    EXPECT_DOUBLE_EQ(music->GetMusicInfo(1)->mVolume, 0.0);
    EXPECT_DOUBLE_EQ(music->GetMusicInfo(1)->mVolumeAdd, 0.0);
}

TEST_F(MusicTest, FadeInRisesToTheCapAndContinuesAfterAFadeOut) {
    ASSERT_TRUE(music->LoadMusic(1, dir.file("flat.wav")));
    // A song that has never played fades in from volume 0, and four steps of 0.25 reach the cap of
    // 1.0.
    music->FadeIn(1, -1, 0.25, false);
    EXPECT_TRUE(music->IsPlaying(1));
    EXPECT_EQ(Render(1)[0], 0) << "a song never played starts from 0";
    for (int i = 0; i < 4; ++i)
        music->Update();
    EXPECT_DOUBLE_EQ(music->GetMusicInfo(1)->mVolume, 1.0);
    EXPECT_EQ(Render(1)[0], 10000);
    music->Update();
    EXPECT_DOUBLE_EQ(music->GetMusicInfo(1)->mVolumeAdd, 0.0) << "the fade ends at the cap";

    // One fade-out step takes the volume from 1.0 to 0.75; the new fade-in then adds 0.125 per
    // step, reaching 0.875.
    music->FadeOut(1, false, 0.25);
    music->Update();
    music->FadeIn(1, -1, 0.125, false);
    EXPECT_DOUBLE_EQ(music->GetMusicInfo(1)->mVolume, 0.75) << "continues from the volume reached";
    music->Update();
    EXPECT_DOUBLE_EQ(music->GetMusicInfo(1)->mVolume, 0.875);
}

TEST_F(MusicTest, FadeOutOfASilentSongKeepsItsStep) {
    ASSERT_TRUE(music->LoadMusic(1, dir.file("flat.wav")));
    music->FadeIn(1, -1, 0.1, false);
    // After StopMusic, FadeOut keeps the fade-in step of 0.1 but still sets the stop flag.
    music->StopMusic(1);
    music->FadeOut(1, true, 0.5);
    EXPECT_DOUBLE_EQ(music->GetMusicInfo(1)->mVolumeAdd, 0.1);
    EXPECT_TRUE(music->GetMusicInfo(1)->mStopOnFade);
}

TEST_F(MusicTest, FadeOutAllMusicFadesEverySong) {
    ASSERT_TRUE(music->LoadMusic(1, dir.file("flat.wav")));
    ASSERT_TRUE(music->LoadMusic(2, dir.file("flat.wav")));
    music->PlayMusic(1, 0, false);
    music->PlayMusic(2, 0, false);
    // One step of 0.5 leaves each song at half volume, and the two halves add up to 10000; two
    // more steps stop both songs.
    music->FadeOutAllMusic(true, 0.5);
    music->Update();
    EXPECT_EQ(Render(1)[0], 10000);
    music->Update();
    music->Update();
    EXPECT_FALSE(music->IsPlaying(1));
    EXPECT_FALSE(music->IsPlaying(2));
}

TEST_F(MusicTest, StreamOffsetsAndPositions) {
    std::vector<std::int16_t> ramp(4410);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::int16_t>(i);
    testsupport::write_file(dir.file("ramp.wav"), MakeWav(ramp));
    ASSERT_TRUE(music->LoadMusic(1, dir.file("ramp.wav")));
    // The ramp's value equals its frame index, and the mono 16-bit frames are 2 bytes each, so
    // byte 200 starts at the sample valued 100.
    music->PlayMusic(1, 200, false); // a byte position: frame 100
    EXPECT_EQ(Render(1)[0], 100);
    // The 1 + 9 frames rendered so far leave the position at frame 110 for the unrestarted play.
    Render(9);
    music->StopMusic(1);
    music->PlayMusic(1, -1, false); // no restart: goes on where it stopped
    EXPECT_EQ(Render(1)[0], 110);
    music->PlayMusic(1, 0, false); // restart
    EXPECT_EQ(Render(1)[0], 0);
}

TEST_F(MusicTest, OggAndMp3Streams) {
    // The upper-case extension checks that file types are detected regardless of case.
    testsupport::write_file(dir.file("tone.OGG"), testsupport::read_file(testsupport::data_dir() + "/sound/tone.ogg"));
    testsupport::write_file(dir.file("tone.mp3"), testsupport::read_file(testsupport::data_dir() + "/sound/tone.mp3"));
    ASSERT_TRUE(music->LoadMusic(1, dir.file("tone.OGG"))) << "the extension is compared in lower case";
    ASSERT_TRUE(music->LoadMusic(2, dir.file("tone.mp3")));
    // Streams get an mHStream handle, while modules get an mHMusic handle.
    EXPECT_NE(music->GetMusicInfo(1)->mHStream, 0u);
    music->PlayMusic(1, 0, true);
    EXPECT_GT(Peak(Render(4096)), 6000);
    music->StopMusic(1);
    music->PlayMusic(2, 0, true);
    EXPECT_GT(Peak(Render(4096)), 6000);
}

TEST_F(MusicTest, ModulePlaysFromAnOrderAndEnds) {
    testsupport::write_file(dir.file("song.mod"), MakeModule());
    ASSERT_TRUE(music->LoadMusic(3, dir.file("song.mod")));
    EXPECT_NE(music->GetMusicInfo(3)->mHMusic, 0u);
    // Played once, the two one-row orders end within the 44100 frames rendered next.
    music->PlayMusic(3, 0, true);
    EXPECT_TRUE(music->IsPlaying(3));
    EXPECT_GT(Peak(Render(4410)), 1000);
    Render(44100); // two one-row orders last about a quarter of a second
    EXPECT_FALSE(music->IsPlaying(3)) << "a module played without looping ends";

    // This time the module starts at order 1 and loops.
    music->PlayMusic(3, 1, false);
    Render(44100);
    EXPECT_TRUE(music->IsPlaying(3)) << "looping goes on";
    // An amplify of 0 silences the module.
    music->SetMusicAmplify(3, 0.0);
    EXPECT_EQ(Peak(Render(1024)), 0);
}

// A name without an extension and a .it name both load as modules; a wave renamed .xm and missing
// files fail, and a failed load leaves no info behind.
TEST_F(MusicTest, NamesWithoutAStreamExtensionAreModules) {
    testsupport::write_file(dir.file("song"), MakeModule());
    testsupport::write_file(dir.file("song.it"), MakeModule());
    EXPECT_TRUE(music->LoadMusic(1, dir.file("song")));
    EXPECT_NE(music->GetMusicInfo(1)->mHMusic, 0u);
    EXPECT_TRUE(music->LoadMusic(2, dir.file("song.it")));
    testsupport::write_file(dir.file("wave.xm"), MakeWav({1, 2, 3}));
    EXPECT_FALSE(music->LoadMusic(3, dir.file("wave.xm")));
    EXPECT_FALSE(music->LoadMusic(4, dir.file("missing.mod")));
    EXPECT_FALSE(music->LoadMusic(5, dir.file("missing.ogg")));
    EXPECT_EQ(music->GetMusicInfo(3), nullptr);
}

TEST_F(MusicTest, TakenIdIsRefusedAndTheFirstSongKept) {
    testsupport::write_file(dir.file("song.mod"), MakeModule());
    ASSERT_TRUE(music->LoadMusic(1, dir.file("flat.wav")));
    const std::uint32_t first = music->GetMusicInfo(1)->mHStream;
    // Loading onto a taken id fails and keeps the first song's stream handle, without adding a
    // module handle.
    EXPECT_FALSE(music->LoadMusic(1, dir.file("song.mod")));
    EXPECT_EQ(music->GetMusicInfo(1)->mHStream, first);
    EXPECT_EQ(music->GetMusicInfo(1)->mHMusic, 0u);
}

TEST_F(MusicTest, UnloadFreesTheSong) {
    ASSERT_TRUE(music->LoadMusic(1, dir.file("flat.wav")));
    ASSERT_TRUE(music->LoadMusic(2, dir.file("flat.wav")));
    music->PlayMusic(1, 0, false);
    // Unloading a playing song removes its info, silences it and frees its id for another load.
    music->UnloadMusic(1);
    EXPECT_EQ(music->GetMusicInfo(1), nullptr);
    EXPECT_EQ(Render(1)[0], 0);
    EXPECT_TRUE(music->LoadMusic(1, dir.file("flat.wav"))) << "the id is free again";
    music->UnloadAllMusic();
    EXPECT_EQ(music->GetMusicInfo(1), nullptr);
    EXPECT_EQ(music->GetMusicInfo(2), nullptr);
}

TEST_F(MusicTest, UnknownSongsAreIgnored) {
    // Id 9 was never loaded, so each call is expected to do nothing and report that nothing is
    // playing.
    music->PlayMusic(9, 0, false);
    music->FadeIn(9, 0, 0.1, false);
    music->FadeOut(9, true, 0.1);
    music->SetSongVolume(9, 1.0);
    music->UnloadMusic(9);
    EXPECT_FALSE(music->IsPlaying(9));
}

TEST(MusicLibrary, MissingLibraryIsReportedOnceAndPlaysNothing) {
    testsupport::TempDir empty;
    // The empty directory holds no library, so the library cannot load.
    setenv("LEXORB_AUDIOLIB_DIR", empty.path().c_str(), 1);
    std::vector<std::string> errors;
    ResetSoundErrors();
    SetSoundErrorHandler([&](const std::string& text, const std::string& caption) {
        errors.push_back(caption + ": " + text);
    });
    {
        BassMusicInterface first(AnyWindow());
        // The second interface reports nothing new, so the error is counted once in total.
        BassMusicInterface second(AnyWindow());
        EXPECT_FALSE(first.HasLibrary());
        testsupport::write_file(empty.file("a.wav"), MakeWav({1}));
        // Without the library, loads fail and playback calls do nothing.
        EXPECT_FALSE(first.LoadMusic(1, empty.file("a.wav")));
        first.PlayMusic(1, 0, false);
        first.Update();
        EXPECT_FALSE(first.IsPlaying(1));
    }
    SetSoundErrorHandler(nullptr);
    unsetenv("LEXORB_AUDIOLIB_DIR");
    ASSERT_EQ(errors.size(), 1u);
    // This handler keeps the caption, so the expected text starts with "Error: ".
    EXPECT_EQ(errors[0], "Error: Can't find bass.so.");
}

TEST(MusicLibrary, DoNothingBase) {
    // The base interface refuses every load and plays nothing.
    MusicInterface none;
    EXPECT_FALSE(none.LoadMusic(1, "anything.ogg"));
    none.PlayMusic(1, 0, false);
    EXPECT_FALSE(none.IsPlaying(1));
}

TEST(MusicLibrary, MissingEntryPointsAreNamed) {
    // Each library lacks the other's entry points: installed under the other's name, the
    // first missing one is reported.
    testsupport::TempDir swapped;
    ASSERT_STRNE(LEXORB_AUDIOLIB_BUILD_DIR, "");
    const std::string build = LEXORB_AUDIOLIB_BUILD_DIR;
    // The two libraries are swapped under each other's file names in a fresh directory.
    std::filesystem::copy_file(build + "/fmod.so", swapped.file("bass.so"));
    std::filesystem::copy_file(build + "/bass.so", swapped.file("fmod.so"));
    setenv("LEXORB_AUDIOLIB_DIR", swapped.path().c_str(), 1);
    std::vector<std::string> errors;
    ResetSoundErrors();
    SetSoundErrorHandler([&](const std::string& text, const std::string&) { errors.push_back(text); });
    // Both lookups fail and each reports its first missing entry point; only the second message
    // quotes the function name.
    EXPECT_EQ(ObtainBassInstance(), nullptr);
    EXPECT_EQ(ObtainFModInstance(), nullptr);
    SetSoundErrorHandler(nullptr);
    unsetenv("LEXORB_AUDIOLIB_DIR");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "BASS_Init function not found in bass.so");
    EXPECT_EQ(errors[1], "\"FSOUND_SetBufferSize\" function not found in fmod.so");
}

TEST_F(MusicTest, ModuleFadesInAndOut) {
    testsupport::write_file(dir.file("song.mod"), MakeModule());
    ASSERT_TRUE(music->LoadMusic(3, dir.file("song.mod")));
    // The module fades in from 0 by 0.5 per Update, so one step raises the peak above 500 and a
    // second raises it by more than half again.
    music->FadeIn(3, 0, 0.5, false);
    EXPECT_TRUE(music->IsPlaying(3));
    EXPECT_EQ(Peak(Render(2048)), 0) << "starts from volume 0";
    music->Update();
    const int half = Peak(Render(2048));
    EXPECT_GT(half, 500);
    music->Update();
    EXPECT_GT(Peak(Render(2048)), half * 3 / 2);
    // Fading out by 0.5 with stop-on-fade stops the module within three Update calls and silences
    // it.
    music->FadeOut(3, true, 0.5);
    music->Update();
    music->Update();
    music->Update();
    EXPECT_FALSE(music->IsPlaying(3));
    EXPECT_EQ(Peak(Render(1024)), 0);
}
