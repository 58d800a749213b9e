/*
 * Tests the sound-effect manager, which loads wave files into numbered slots 0–255. It hands out
 * playable instances up to MAX_CHANNELS and turns linear volume, pan and pitch into buffer
 * settings. It also sweeps away released instances. The fixture builds a manager without the
 * second library, pauses live mixer output so Render pulls samples, and writes two short mono
 * waves. Name gives a file's absolute path without its extension. Separate tests cover a manager
 * with no window, which accepts loads but plays nothing, and a missing second library that is
 * reported only once.
 */
#include "engine/sound/DSoundManager.h"
#include "engine/sound/SoundErrors.h"

#include "SoundTestSupport.h"
#include "support/TestSupport.h"

#include "platform/sound/sound.h"
#include "platform/system/clock.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Zesty;
using soundtest::MakeWav;
using soundtest::Render;
using soundtest::AnyWindow;

namespace {

class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // false leaves the second library unstarted; the SecondLibrary test passes true.
        manager = std::make_unique<DSoundManager>(AnyWindow(), false);
        ASSERT_TRUE(manager->Initialized());
        platform::sound::Mixer::instance().pause_output(true);
        platform::sound::Mixer::instance().set_master_volume(0xFFFF);
        // Absolute names: no cached copies are involved.
        testsupport::write_file(dir.file("beep.wav"), MakeWav({10000, 10000, 10000, 10000}));
        testsupport::write_file(dir.file("ramp.wav"), MakeWav({0, 100, 200, 300, 400, 500, 600, 700}));
    }
    void TearDown() override {
        manager.reset();
        platform::sound::Mixer::instance().pause_output(false);
    }
    // Returns the path without ".wav"; LoadSound and FindOrLoadSound still find the written file
    // under that name.
    std::string Name(const std::string& file) const { return dir.file(file); }

    testsupport::TempDir dir;
    std::unique_ptr<DSoundManager> manager;
};

} // namespace

// The expected values are the attenuation for each volume: 0 at full volume and falling as volume
// drops. Between 0.044 and 0.043 the value jumps to -10000, and zero, negative and NaN volumes
// also give -10000.
TEST(SoundAttenuation, FollowsTheLogCurveAndCutsToSilence) {
    struct Case { double volume; int expected; } cases[] = {
        {1.0, 0}, {0.75, -258}, {0.5, -605}, {0.25, -1138}, {0.1, -1682}, {0.05, -1956},
        {0.044, -1994}, {0.043, -10000}, {0.0, -10000}, {-1.0, -10000}, {NAN, -10000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DSoundManager::VolumeToAttenuation(c.volume), c.expected) << c.volume;
}

TEST_F(SoundManagerTest, LoadedSoundPlaysThroughTheMixer) {
    ASSERT_TRUE(manager->LoadSound(0, Name("beep")));
    EXPECT_EQ(manager->GetNumSounds(), 1);
    // The length is in bytes: 4 mono 16-bit samples make 8.
    EXPECT_EQ(manager->GetSampleLength(0), 8u);
    SoundInstance* instance = manager->GetSoundInstance(0);
    ASSERT_NE(instance, nullptr);
    EXPECT_FALSE(instance->IsPlaying()) << "instances start stopped";
    EXPECT_TRUE(Render(1)[0] == 0);
    ASSERT_TRUE(instance->Play(false, false));
    EXPECT_TRUE(instance->IsPlaying());
    auto out = Render(5);
    EXPECT_EQ(out[0], 10000);
    EXPECT_EQ(out[1], 10000);
    // out[8] is frame 4, just past the 4-frame sound, so it is silent and the instance has
    // stopped.
    EXPECT_EQ(out[8], 0);
    EXPECT_FALSE(instance->IsPlaying());
}

TEST_F(SoundManagerTest, VolumesMultiplyIntoTheAttenuation) {
    ASSERT_TRUE(manager->LoadSound(0, Name("beep")));
    manager->SetBaseVolume(0, 0.5);
    SoundInstance* instance = manager->GetSoundInstance(0);
    ASSERT_NE(instance, nullptr);
    // Instances from this manager are DSoundInstance objects, which makes the downcast valid.
    auto* buffer = static_cast<DSoundInstance*>(instance)->GetSoundBuffer();
    // The base volume 0.5 becomes -605; the instance volume 0.5 multiplies it to 0.25, giving
    // -1138; and the manager volume 0.1 brings it to 0.025, which falls below the cut.
    EXPECT_EQ(buffer->volume(), -605);
    instance->SetVolume(0.5); // 0.25 in all
    EXPECT_EQ(buffer->volume(), -1138);
    EXPECT_DOUBLE_EQ(instance->GetVolume(), 0.5);
    manager->SetVolume(0.1); // 0.025: below the cut
    EXPECT_EQ(buffer->volume(), -10000);
    manager->SetVolume(1.0);
    instance->Play(false, false);
    // The mixer applies 10^(attenuation/2000), so -1138 turns 10000 into about 2700.
    EXPECT_NEAR(Render(1)[0], 10000 * std::pow(10.0, -1138 / 2000.0), 1.0);
}

TEST_F(SoundManagerTest, BasePanAndPanAdd) {
    ASSERT_TRUE(manager->LoadSound(3, Name("beep")));
    manager->SetBasePan(3, -1000);
    SoundInstance* instance = manager->GetSoundInstance(3);
    auto* buffer = static_cast<DSoundInstance*>(instance)->GetSoundBuffer();
    // The instance pan is added to the base pan: -1000 + 3000 = 2000. At that pan the left channel
    // is 10000 × 10^(-2000/2000) = 1000, while the right channel stays at 10000.
    EXPECT_EQ(buffer->pan(), -1000);
    instance->SetPan(3000);
    EXPECT_EQ(buffer->pan(), 2000);
    instance->Play(false, false);
    auto out = Render(1);
    EXPECT_NEAR(out[0], 1000, 1);
    EXPECT_EQ(out[1], 10000);
}

TEST_F(SoundManagerTest, PitchInSemitonesIsClamped) {
    ASSERT_TRUE(manager->LoadSound(0, Name("ramp")));
    SoundInstance* instance = manager->GetSoundInstance(0);
    auto* buffer = static_cast<DSoundInstance*>(instance)->GetSoundBuffer();
    // Twelve semitones double or halve 44100. Twenty-four semitones would give 176400 but are
    // clamped to 100000, and -200 are clamped to 100.
    struct Case { double semitones; std::uint32_t hz; } cases[] = {
        {0, 44100}, {12, 88200}, {-12, 22050}, {24, 100000}, {-200, 100},
    };
    for (const auto& c : cases) {
        instance->AdjustPitch(c.semitones);
        EXPECT_NEAR(buffer->frequency(), c.hz, 1) << c.semitones; // truncated: -12 may give 22049
    }
    // At 88200 each output frame moves two source frames, so the left samples at out[0], out[2]
    // and out[4] read ramp values 0, 200 and 400.
    instance->AdjustPitch(12);
    instance->Play(false, false);
    auto out = Render(3);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 200);
    EXPECT_EQ(out[4], 400);
}

TEST_F(SoundManagerTest, LoopingPlaysUntilStopped) {
    ASSERT_TRUE(manager->LoadSound(0, Name("ramp")));
    SoundInstance* instance = manager->GetSoundInstance(0);
    instance->Play(true, false);
    // The 8-frame ramp wraps around: out[16] is output frame 8, back at the start, and out[18] is
    // frame 9.
    auto out = Render(10);
    EXPECT_EQ(out[16], 0);
    EXPECT_EQ(out[18], 100);
    EXPECT_TRUE(instance->IsPlaying());
    instance->Stop();
    EXPECT_FALSE(instance->IsPlaying());
    instance->Play(false, false);
    EXPECT_EQ(Render(1)[0], 0) << "stop rewinds to the start";
}

// Every channel holds a looping instance, so one more request returns nullptr until one is
// released.
TEST_F(SoundManagerTest, ThirtyTwoChannelsThenNone) {
    ASSERT_TRUE(manager->LoadSound(0, Name("beep")));
    std::vector<SoundInstance*> instances;
    for (int i = 0; i < DSoundManager::MAX_CHANNELS; ++i) {
        instances.push_back(manager->GetSoundInstance(0));
        ASSERT_NE(instances.back(), nullptr);
        instances.back()->Play(true, false);
    }
    EXPECT_EQ(manager->GetSoundInstance(0), nullptr);
    instances[7]->Release();
    SoundInstance* reused = manager->GetSoundInstance(0);
    EXPECT_NE(reused, nullptr) << "a released channel is reused";
    EXPECT_EQ(manager->GetSoundInstance(0), nullptr);
}

TEST_F(SoundManagerTest, FinishedAutoReleaseInstancesFreeTheirChannels) {
    ASSERT_TRUE(manager->LoadSound(0, Name("beep")));
    for (int i = 0; i < DSoundManager::MAX_CHANNELS; ++i) {
        SoundInstance* instance = manager->GetSoundInstance(0);
        ASSERT_NE(instance, nullptr);
        // Only instance 5 plays once with auto release, and it is the only one that can free a
        // channel.
        instance->Play(i != 5, i == 5); // one plays once with auto release
    }
    EXPECT_EQ(manager->GetSoundInstance(0), nullptr) << "still playing";
    // Eight frames run past the 4-frame sound, so the one-shot ends and its channel is freed.
    Render(8); // the one-shot ends
    EXPECT_NE(manager->GetSoundInstance(0), nullptr);
}

TEST_F(SoundManagerTest, StopKeepsOrClearsAutoRelease) {
    ASSERT_TRUE(manager->LoadSound(0, Name("beep")));
    SoundInstance* stopped = manager->GetSoundInstance(0);
    stopped->Play(true, true);
    stopped->Stop();
    EXPECT_FALSE(stopped->IsReleased()) << "Stop clears auto release";

    SoundInstance* all = manager->GetSoundInstance(0);
    all->Play(true, true);
    manager->StopAllSounds();
    EXPECT_TRUE(all->IsReleased()) << "StopAllSounds keeps it, so the sweep collects it";
    EXPECT_FALSE(stopped->IsReleased());
}

TEST_F(SoundManagerTest, SweepCollectsReleasedInstancesOncePerSecond) {
    ASSERT_TRUE(manager->LoadSound(0, Name("beep")));
    SoundInstance* first = manager->GetSoundInstance(0);
    first->Release();
    // Setting the last sweep 5000 ticks in the past makes the next GetSoundInstance sweep first.
    manager->SetLastSweepTime(platform::tick_count() - 5000);
    // The sweep deletes it and the search then takes the first slot.
    SoundInstance* second = manager->GetSoundInstance(0);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->IsReleased());
}

TEST_F(SoundManagerTest, FindOrLoadSoundFillsIdsFromTheTop) {
    // New ids are taken from 255 downward, while GetFreeSoundId reports the lowest free id.
    EXPECT_EQ(manager->FindOrLoadSound(Name("beep")), 255);
    EXPECT_EQ(manager->FindOrLoadSound(Name("ramp")), 254);
    EXPECT_EQ(manager->FindOrLoadSound(Name("beep")), 255) << "found, not loaded again";
    EXPECT_EQ(manager->GetFreeSoundId(), 0);
    EXPECT_EQ(manager->GetNumSounds(), 2);
}

TEST_F(SoundManagerTest, NamesDifferingInCaseAreDifferentSounds) {
    // Names are matched case-sensitively, so "Beep" gets a second id.
    testsupport::write_file(dir.file("Beep.wav"), MakeWav({1}));
    EXPECT_EQ(manager->FindOrLoadSound(Name("beep")), 255);
    EXPECT_EQ(manager->FindOrLoadSound(Name("Beep")), 254);
}

TEST_F(SoundManagerTest, FailedLoadKeepsNoIdAndIsTriedAgain) {
    // A failed load returns -1 and reserves no id, so a later call loads the file once it exists.
    EXPECT_EQ(manager->FindOrLoadSound(Name("later")), -1);
    EXPECT_EQ(manager->GetNumSounds(), 0);
    EXPECT_EQ(manager->FindOrLoadSound(Name("later")), -1);
    testsupport::write_file(dir.file("later.wav"), MakeWav({5}));
    EXPECT_EQ(manager->FindOrLoadSound(Name("later")), 255);
}

TEST_F(SoundManagerTest, ReleaseSoundFreesTheId) {
    // GetFreeSoundId returns the lowest unused id: 0 while only 4 is taken, then 1.
    ASSERT_TRUE(manager->LoadSound(4, Name("beep")));
    EXPECT_EQ(manager->GetFreeSoundId(), 0);
    ASSERT_TRUE(manager->LoadSound(0, Name("beep")));
    EXPECT_EQ(manager->GetFreeSoundId(), 1);
    manager->ReleaseSound(0);
    EXPECT_EQ(manager->GetFreeSoundId(), 0);
    EXPECT_EQ(manager->GetSoundInstance(0), nullptr) << "no buffer, no instance";
    manager->ReleaseSounds();
    EXPECT_EQ(manager->GetNumSounds(), 0);
}

TEST_F(SoundManagerTest, OutOfRangeIdsAreRefused) {
    // Id 256 is one past the last slot and is refused, while 255 is accepted.
    EXPECT_FALSE(manager->LoadSound(256, Name("beep")));
    EXPECT_FALSE(manager->SetBaseVolume(256, 0.5));
    EXPECT_FALSE(manager->SetBasePan(256, 10));
    EXPECT_EQ(manager->GetSoundInstance(256), nullptr);
    manager->ReleaseSound(1000);
    EXPECT_TRUE(manager->SetBaseVolume(255, 0.5));
}

TEST_F(SoundManagerTest, MasterVolumeIsTheMixersWaveOutVolume) {
    // 0.5 maps to 32767 on the mixer's 0–0xFFFF scale; 2.0 reads back as 1.0, and so does NaN set
    // after it.
    manager->SetMasterVolume(0.5);
    EXPECT_EQ(platform::sound::Mixer::instance().master_volume(), 32767);
    EXPECT_NEAR(manager->GetMasterVolume(), 0.5, 1e-4);
    manager->SetMasterVolume(2.0);
    EXPECT_DOUBLE_EQ(manager->GetMasterVolume(), 1.0);
    manager->SetMasterVolume(NAN);
    EXPECT_DOUBLE_EQ(manager->GetMasterVolume(), 1.0);
}

TEST(SilentSoundManager, LoadsNothingAndPlaysNothing) {
    // With no window the manager is not initialized, yet loads succeed without reading any file
    // and Play returns false.
    DSoundManager manager(nullptr, false);
    EXPECT_FALSE(manager.Initialized());
    EXPECT_TRUE(manager.LoadSound(0, "/nowhere/at/all"));
    EXPECT_EQ(manager.GetFreeSoundId(), 0);
    EXPECT_EQ(manager.FindOrLoadSound("anything"), 255);
    EXPECT_EQ(manager.FindOrLoadSound("anything"), 255);
    SoundInstance* instance = manager.GetSoundInstance(0);
    ASSERT_NE(instance, nullptr);
    EXPECT_FALSE(instance->Play(false, false));
    EXPECT_FALSE(instance->IsPlaying());
}

TEST(SecondLibrary, MissingLibraryIsReportedOnceAndMp3Fails) {
    testsupport::TempDir dir;
    setenv("LEXORB_AUDIOLIB_DIR", dir.path().c_str(), 1);
    std::vector<std::string> shown;
    ResetSoundErrors();
    SetSoundErrorHandler([&](const std::string& text, const std::string&) { shown.push_back(text); });
    {
        // Both managers ask for the second library from an empty directory, which produces a
        // single error. The mp3 load then fails with -1.
        DSoundManager first(AnyWindow(), true);
        DSoundManager second(AnyWindow(), true);
        EXPECT_TRUE(first.Initialized());
        testsupport::write_file(dir.file("only.mp3"), testsupport::read_file(testsupport::data_dir() + "/sound/tone.mp3"));
        EXPECT_EQ(first.FindOrLoadSound(dir.file("only")), -1);
    }
    SetSoundErrorHandler(nullptr);
    unsetenv("LEXORB_AUDIOLIB_DIR");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Can't find fmod.so.");
}
