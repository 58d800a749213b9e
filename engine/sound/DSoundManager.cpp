/*
 * Plays loaded sound buffers through the platform mixer. The manager keeps up to MAX_SOURCE_SOUNDS
 * source buffers by id, each with a file name, byte size, base volume and base pan, and it owns up
 * to MAX_CHANNELS live instances. GetSoundInstance duplicates a source buffer into a
 * DSoundInstance on a free channel and returns a raw pointer that the manager keeps owning. An
 * instance's loudness is the product of the manager volume, its own volume and its id's base
 * volume, and RehupVolume recomputes it. Finished auto-release instances are collected lazily when
 * a channel is sought, and without a window or device every instance gets no buffer and plays
 * nothing.
 */
#include "engine/sound/DSoundManager.h"

#include "engine/sound/AudioLibraries.h"
#include "engine/sound/SoundErrors.h"
#include "platform/sound/sound.h"
#include "platform/system/clock.h"
#include "platform/system/folders.h"

#include <algorithm>
#include <cmath>

namespace Zesty {

namespace {

// Frequency ratio of one equal-tempered semitone, the twelfth root of two: twelve steps double the
// frequency.
constexpr double SEMITONE = 1.0594630943592953;

// The parameter is unsigned, so a -1 from FindOrLoadSound or GetFreeSoundId arrives as a huge
// value and is rejected.
bool IsValidId(unsigned int id) { return id < DSoundManager::MAX_SOURCE_SOUNDS; }

} // namespace

// ---- DSoundInstance -------------------------------------------------------------

DSoundInstance::DSoundInstance(DSoundManager* manager, platform::sound::Buffer* sourceSound)
    : mSoundManagerP(manager), mSourceSoundBuffer(sourceSound) {}

DSoundInstance::~DSoundInstance() = default;

// A null source means a silent manager: the instance keeps no buffer and still counts as created.
// The default frequency comes from the duplicate, so AdjustPitch works relative to it.
bool DSoundInstance::CreateDuplicate() {
    if (!mSourceSoundBuffer)
        return true;
    mSoundBuffer = platform::sound::Mixer::instance().duplicate(*mSourceSoundBuffer);
    if (!mSoundBuffer)
        return false;
    mDefaultFrequency = mSoundBuffer->frequency();
    RehupVolume();
    return true;
}

// NaN or a non-positive volume is silent. Otherwise 1.0 maps to 0, 0.1 to (log10(1.9) - 1) * 2333,
// about -1682, and 0.01 to about -2245, which is under -2000 and so also silent. Volumes above 1
// give positive values, with the input capped at 1e6.
int DSoundManager::VolumeToAttenuation(double volume) {
    if (!(volume > 0.0))
        return platform::sound::volume_silent;
    const double attenuation = (std::log10(9.0 * std::min(volume, 1e6) + 1.0) - 1.0) * 2333.0;
    const int a = static_cast<int>(attenuation);
    return a < -2000 ? platform::sound::volume_silent : a;
}

void DSoundInstance::RehupVolume() {
    if (!mSoundBuffer)
        return;
    // Manager volume times the instance's own volume times its id's base volume, e.g. 0.5 * 1.0 *
    // 0.2 = 0.1.
    const double p = mSoundManagerP->GetVolumeForInstances() * mVolume * mBaseVolume;
    mSoundBuffer->set_volume(DSoundManager::VolumeToAttenuation(p));
}

void DSoundInstance::Release() {
    Stop();
    mReleased = true;
}

void DSoundInstance::SetBaseVolume(double volume) {
    mBaseVolume = volume;
    RehupVolume();
}

void DSoundInstance::SetBasePan(int pan) {
    mBasePan = pan;
    if (mSoundBuffer)
        mSoundBuffer->set_pan(mBasePan + mPan);
}

void DSoundInstance::AdjustPitch(double semitones) {
    if (!mSoundBuffer || std::isnan(semitones))
        return;
    // The pitch is relative to the duplicate's starting frequency, not to the last call: at 44100,
    // +12 gives 88200 and -12 gives 22050. Results are held between 100 and 100000.
    double frequency = mDefaultFrequency * std::pow(SEMITONE, semitones);
    frequency = std::clamp(frequency, 100.0, 100000.0);
    mSoundBuffer->set_frequency(static_cast<std::uint32_t>(frequency));
}

void DSoundInstance::SetVolume(double volume) {
    mVolume = volume;
    RehupVolume();
}

void DSoundInstance::SetPan(int pan) {
    mPan = pan;
    if (mSoundBuffer)
        mSoundBuffer->set_pan(mBasePan + mPan);
}

bool DSoundInstance::Play(bool looping, bool autoRelease) {
    // Stop rewinds the buffer and clears auto-release, so the flag has to be set after it.
    // mHasPlayed is set even when there is no buffer.
    Stop();
    mHasPlayed = true;
    mAutoRelease = autoRelease;
    if (!mSoundBuffer)
        return false;
    return mSoundBuffer->play(looping);
}

// Rewinding makes the next Play start from the beginning. Clearing auto-release keeps a sound
// stopped by hand from being collected by IsReleased.
void DSoundInstance::Stop() {
    if (mSoundBuffer) {
        mSoundBuffer->stop();
        mSoundBuffer->set_position(0);
    }
    mAutoRelease = false;
}

bool DSoundInstance::IsPlaying() {
    if (!mHasPlayed || !mSoundBuffer)
        return false;
    return (mSoundBuffer->status() & platform::sound::status_playing) != 0;
}

bool DSoundInstance::IsReleased() {
    // An auto-release instance that has played and stopped is released here. A bufferless one is
    // therefore released on its first check after Play.
    if (!mReleased && mAutoRelease && mHasPlayed && !IsPlaying())
        Release();
    return mReleased;
}

double DSoundInstance::GetVolume() { return mVolume; }

// ---- DSoundManager --------------------------------------------------------------

DSoundManager::DSoundManager(SoundWindow window, bool useSecondLibrary) : mUseSecondLibrary(useSecondLibrary) {
    // Base volumes start at 1.0 for every id, so an id whose base volume was never set keeps its
    // loudness unchanged.
    std::fill(std::begin(mBaseVolumes), std::end(mBaseVolumes), 1.0);
    if (!window)
        return;
    // Without a device, Initialized stays false and the manager is silent.
    mDirectSound = platform::sound::Device::open();
    if (!mDirectSound)
        return;
    if (mUseSecondLibrary) {
        // Without the second library the manager still plays; only MP3 sounds fail.
        mSecondLibrary = ObtainFModInstance();
        if (mSecondLibrary) {
            mSecondLibrary->FSOUND_SetHWND(window);
            mSecondLibrary->FSOUND_SetBufferSize(200);
            mSecondLibrary->FSOUND_Init(44100, 64, 2);
        }
    }
}

DSoundManager::~DSoundManager() {
    // Instances go before the source buffers they were duplicated from. The second library is
    // closed only when it was set up, which needs the device.
    ReleaseChannels();
    ReleaseSounds();
    if (mDirectSound && mSecondLibrary) {
        mSecondLibrary->FSOUND_Close();
        ReleaseFModInstance();
        mSecondLibrary = nullptr;
    }
    mDirectSound.reset();
}

bool DSoundManager::Initialized() { return mDirectSound != nullptr; }

int DSoundManager::FindOrLoadSound(const std::string& fileName) {
    // A name that is already loaded returns its id. A name whose load failed has no buffer and is
    // not matched.
    for (int i = 0; i < MAX_SOURCE_SOUNDS; ++i)
        if (mSourceSounds[i] && mSourceFileNames[i] == fileName)
            return i;
    int id = -1;
    // Free ids are taken from the top: on an empty table the first load gets 255, while
    // GetFreeSoundId hands out the lowest free id.
    for (int i = MAX_SOURCE_SOUNDS - 1; i >= 0 && id < 0; --i)
        if (!mSourceSounds[i])
            id = i;
    if (id < 0)
        return -1;
    if (!LoadSound(static_cast<unsigned int>(id), fileName)) {
        // A failed load keeps no id: the next call tries the name again.
        mSourceFileNames[id].clear();
        return -1;
    }
    return id;
}

void DSoundManager::ReleaseSound(unsigned int id) {
    if (!IsValidId(id))
        return;
    if (mSourceSounds[id]) {
        mSourceSounds[id].reset();
        mSourceFileNames[id].clear();
    }
    // The id's base volume and pan are kept for the next sound loaded there.
    mSourceDataSizes[id] = 0;
}

void DSoundManager::SetVolume(double volume) {
    mMasterVolume = volume;
    // Passing each instance its own volume re-runs RehupVolume with the new manager volume.
    // Bufferless instances are skipped.
    for (auto& instance : mPlayingSounds)
        if (instance && instance->GetSoundBuffer())
            instance->SetVolume(instance->GetVolume());
}

bool DSoundManager::SetBaseVolume(unsigned int id, double volume) {
    if (!IsValidId(id))
        return false;
    // This applies only to instances that GetSoundInstance creates later; live instances keep
    // their old base volume.
    mBaseVolumes[id] = volume;
    return true;
}

bool DSoundManager::SetBasePan(unsigned int id, int pan) {
    if (!IsValidId(id))
        return false;
    mBasePans[id] = pan;
    return true;
}

int DSoundManager::FindFreeChannel() {
    const std::uint32_t now = platform::tick_count();
    // At most one full sweep runs per 1000 ticks. The unsigned subtraction still works when the
    // tick count wraps.
    if (now - mLastReleaseTick > 1000) {
        for (auto& instance : mPlayingSounds)
            if (instance && instance->IsReleased())
                instance.reset();
        mLastReleaseTick = now;
    }
    // The first empty slot is used, or the first whose instance reports released. The result is -1
    // when all MAX_CHANNELS are busy.
    for (int i = 0; i < MAX_CHANNELS; ++i) {
        if (!mPlayingSounds[i])
            return i;
        if (mPlayingSounds[i]->IsReleased()) {
            mPlayingSounds[i].reset();
            return i;
        }
    }
    return -1;
}

SoundInstance* DSoundManager::GetSoundInstance(unsigned int id) {
    if (!IsValidId(id))
        return nullptr;
    const int channel = FindFreeChannel();
    if (channel < 0)
        return nullptr;
    platform::sound::Buffer* source = nullptr;
    // Without a device the source stays null and the instance is made without a buffer.
    if (mDirectSound) {
        source = mSourceSounds[id].get();
        if (!source)
            return nullptr;
    }
    auto instance = std::make_unique<DSoundInstance>(this, source);
    if (!instance->CreateDuplicate()) {
        ReportSoundErrorOnce("A sound could not be played: its buffer cannot be shared (" +
                                 mSourceFileNames[id] + ").",
                             "Hey");
        return nullptr;
    }
    DSoundInstance* result = instance.get();
    // The manager owns the instance. The returned pointer stays valid until the channel is
    // reclaimed after release or ReleaseChannels resets it.
    mPlayingSounds[channel] = std::move(instance);
    result->SetBasePan(mBasePans[id]);
    result->SetBaseVolume(mBaseVolumes[id]);
    return result;
}

void DSoundManager::ReleaseSounds() {
    for (int i = 0; i < MAX_SOURCE_SOUNDS; ++i) {
        mSourceSounds[i].reset();
        mSourceFileNames[i].clear();
        mSourceDataSizes[i] = 0;
    }
}

void DSoundManager::ReleaseChannels() {
    for (auto& instance : mPlayingSounds)
        instance.reset();
}

double DSoundManager::GetMasterVolume() {
    // Scaled by the reciprocal of 65535, the factor SetMasterVolume multiplies by, to give a value
    // from 0 to 1.
    return platform::sound::Mixer::instance().master_volume() * 1.5259021896696422e-05;
}

void DSoundManager::SetMasterVolume(double volume) {
    if (std::isnan(volume))
        return;
    // NaN is ignored and other values are clamped, e.g. 0.5 becomes 32767 after truncation.
    volume = std::clamp(volume, 0.0, 1.0);
    platform::sound::Mixer::instance().set_master_volume(static_cast<std::uint16_t>(volume * 65535));
}

void DSoundManager::SetCooperativeWindow(SoundWindow, bool) {
    // The mixer plays whatever window has the focus; nothing to switch.
}

void DSoundManager::StopAllSounds() {
    for (auto& instance : mPlayingSounds) {
        if (!instance)
            continue;
        // A stopped auto-release sound must still be collected by the sweep.
        const bool autoRelease = instance->mAutoRelease;
        instance->Stop();
        instance->mAutoRelease = autoRelease;
    }
}

int DSoundManager::GetFreeSoundId() {
    for (int i = 0; i < MAX_SOURCE_SOUNDS; ++i)
        if (!mSourceSounds[i])
            return i;
    return -1;
}

int DSoundManager::GetNumSounds() {
    return static_cast<int>(std::count_if(std::begin(mSourceSounds), std::end(mSourceSounds),
                                          [](const auto& sound) { return sound != nullptr; }));
}

platform::sound::Buffer* DSoundManager::GetSourceSound(unsigned int id) const {
    return IsValidId(id) ? mSourceSounds[id].get() : nullptr;
}

std::uint32_t DSoundManager::GetSampleLength(unsigned int id) const {
    return IsValidId(id) ? mSourceDataSizes[id] : 0;
}

} // namespace Zesty
