#pragma once
#include "engine/sound/SoundFile.h"
#include "engine/sound/SoundManager.h"
#include "platform/sound/sound.h"

#include <cstdint>
#include <memory>
#include <string>


namespace Zesty {

struct FMOD_INSTANCE;
class DSoundManager;

class DSoundInstance : public SoundInstance {
public:
    // Over a loaded buffer (null for a silent manager: the instance plays nothing).
    // CreateDuplicate fails when the buffer cannot be shared.
    DSoundInstance(DSoundManager* manager, platform::sound::Buffer* sourceSound);
    ~DSoundInstance() override;

    bool CreateDuplicate();

    void Release() override;
    void SetBaseVolume(double volume) override;
    void SetBasePan(int pan) override;
    void AdjustPitch(double semitones) override;
    void SetVolume(double volume) override;
    void SetPan(int pan) override;
    bool Play(bool looping, bool autoRelease) override;
    void Stop() override;
    bool IsPlaying() override;
    bool IsReleased() override;
    double GetVolume() override;

    // The buffer this instance plays (null when none); for the mixer and tests.
    platform::sound::Buffer* GetSoundBuffer() const { return mSoundBuffer.get(); }

private:
    friend class DSoundManager;
    void RehupVolume();

    DSoundManager* mSoundManagerP;
    platform::sound::Buffer* mSourceSoundBuffer;
    std::unique_ptr<platform::sound::Buffer> mSoundBuffer;
    bool mAutoRelease = false;
    bool mHasPlayed = false;
    bool mReleased = false;
    int mBasePan = 0;
    double mBaseVolume = 1.0;
    int mPan = 0;
    double mVolume = 1.0;
    std::uint32_t mDefaultFrequency = 44100;
};

// The sound manager over the program's sound buffers and mixer.
class DSoundManager : public SoundManager {
public:
    static constexpr int MAX_SOURCE_SOUNDS = 256;
    static constexpr int MAX_CHANNELS = 32;

    DSoundManager(SoundWindow window, bool useSecondLibrary);
    ~DSoundManager() override;
    DSoundManager(const DSoundManager&) = delete;
    DSoundManager& operator=(const DSoundManager&) = delete;

    bool Initialized() override;
    int FindOrLoadSound(const std::string& fileName) override;
    bool LoadSound(unsigned int id, const std::string& fileName) override;
    void ReleaseSound(unsigned int id) override;
    void SetVolume(double volume) override;
    bool SetBaseVolume(unsigned int id, double volume) override;
    bool SetBasePan(unsigned int id, int pan) override;
    SoundInstance* GetSoundInstance(unsigned int id) override;
    void ReleaseSounds() override;
    void ReleaseChannels() override;
    double GetMasterVolume() override;
    void SetMasterVolume(double volume) override;
    void Reserved() override {}
    void SetCooperativeWindow(SoundWindow window, bool windowed) override;
    void StopAllSounds() override;
    int GetFreeSoundId() override;
    int GetNumSounds() override;

    double GetVolumeForInstances() const { return mMasterVolume; }

    // The decoded copy of a relative sound name in the cache folder, empty when the
    // name gets none (absolute, too short, or reaching outside the folder) or there is
    // no cache folder.
    static std::string GetCachePath(const std::string& name);
    // The cache folder with a trailing separator; empty without a data folder for the
    // user (no home folder): nothing is cached then, rather than in the game folder.
    static std::string GetCacheFolder();
    // The scrambling key the cache writer stores in every copy.
    static constexpr std::uint8_t CACHE_XOR_KEY = 0x5A;

    // Attenuation in hundredths of a decibel for a product of volume factors.
    static int VolumeToAttenuation(double volume);

    // Loaded buffer of an id (null when free); for tests.
    platform::sound::Buffer* GetSourceSound(unsigned int id) const;
    std::uint32_t GetSampleLength(unsigned int id) const;
    // Test hook: the time base of the lazy channel sweep.
    void SetLastSweepTime(std::uint32_t ticks) { mLastReleaseTick = ticks; }

private:
    int FindFreeChannel();
    bool CreateSoundBuffer(unsigned int id, const platform::sound::PcmFormat& format, std::uint32_t bytes);

    bool LoadWAVSound(unsigned int id, const std::string& path);
    bool LoadOGGSound(unsigned int id, const std::string& path);
    bool LoadAUSound(unsigned int id, const std::string& path);
    bool LoadMP3Sound(unsigned int id, const std::string& path);
    bool WriteWAV(unsigned int id, const std::string& cachePath, const std::string& sourcePath);

    std::unique_ptr<platform::sound::Buffer> mSourceSounds[MAX_SOURCE_SOUNDS];
    std::string mSourceFileNames[MAX_SOURCE_SOUNDS];
    std::uint32_t mSourceDataSizes[MAX_SOURCE_SOUNDS] = {};
    double mBaseVolumes[MAX_SOURCE_SOUNDS];
    int mBasePans[MAX_SOURCE_SOUNDS] = {};
    std::unique_ptr<DSoundInstance> mPlayingSounds[MAX_CHANNELS];
    double mMasterVolume = 1.0;
    std::uint32_t mLastReleaseTick = 0;
    std::unique_ptr<platform::sound::Device> mDirectSound;
    bool mUseSecondLibrary;
    FMOD_INSTANCE* mSecondLibrary = nullptr;
};

} // namespace Zesty
