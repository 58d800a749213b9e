#pragma once
#include "engine/sound/MusicInterface.h"

#include <map>

namespace Zesty {

struct FMOD_INSTANCE;

struct FModMusicInfo {
    void* mHSample = nullptr; // null for a module
    void* mHMusic = nullptr;  // null for a sample
    double mVolume = 0.0;
    double mVolumeAdd = 0.0;
    double mVolumeCap = 1.0;
    bool mStopOnFade = false;
    bool mRepeats = false; // samples: played looping
};

// Music through the optional second library: tracker modules, and samples decoded whole
// (with a plain WAV copy in the cache folder), including one built from an intro part
// and a loop part. Without the library it plays nothing.
class FModMusicInterface : public MusicInterface {
public:
    explicit FModMusicInterface(SoundWindow window);
    ~FModMusicInterface() override;
    FModMusicInterface(const FModMusicInterface&) = delete;
    FModMusicInterface& operator=(const FModMusicInterface&) = delete;

    bool LoadMusic(int songId, const std::string& fileName) override;
    void PlayMusic(int songId, int offset, bool noLoop) override;
    void StopMusic(int songId) override;
    void PauseMusic(int songId) override;
    void ResumeMusic(int songId) override;
    void StopAllMusic() override;
    void UnloadMusic(int songId) override;
    void UnloadAllMusic() override;
    void PauseAllMusic() override;
    void ResumeAllMusic() override;
    void FadeIn(int songId, int offset, double speed, bool noLoop) override;
    void FadeOut(int songId, bool stopWhenDone, double speed) override;
    void FadeOutAllMusic(bool stopWhenDone, double speed) override;
    void SetSongVolume(int songId, double volume) override;
    void SetSongMaxVolume(int songId, double volume) override;
    bool IsPlaying(int songId) override;
    void SetVolume(double volume) override;
    void SetMusicAmplify(int songId, double amplify) override;
    void Update() override;
    bool IsFading() const override;

    virtual bool LoadIntroAndLoop(int songId, const std::string& introFile, const std::string& loopFile, bool repeat);
    // fileName without extension: the cached WAV copy, else fileName + ".ogg".
    virtual bool LoadSampleMusic(int songId, const std::string& fileName, bool repeat);

    bool HasLibrary() const { return mFMod != nullptr; }
    const FModMusicInfo* GetMusicInfo(int songId) const;
    // The plain WAV copy the sample loader keeps for a file name; empty without a cache
    // folder.
    static std::string GetSampleCachePath(const std::string& fileName);

private:
    FModMusicInfo* Find(int songId);
    void ApplyVolume(int songId, const FModMusicInfo& info);
    void* LoadCachedSample(const std::string& fileName);

    FMOD_INSTANCE* mFMod = nullptr;
    std::map<int, FModMusicInfo> mMusicMap;
    double mMasterVolume = 1.0;
    int mModuleVolumeScale = 100;
    int mSampleVolumeScale = 100;
};

} // namespace Zesty
