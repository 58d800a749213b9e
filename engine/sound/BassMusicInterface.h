#pragma once
#include "engine/sound/MusicInterface.h"

#include <cstdint>
#include <map>

namespace Zesty {

struct BASS_INSTANCE;

struct BassMusicInfo {
    std::uint32_t mHMusic = 0;  // 0 for a stream
    std::uint32_t mHStream = 0; // 0 for a module
    double mVolume = 0.0;
    double mVolumeAdd = 0.0; // the fade step per update
    double mVolumeCap = 1.0;
    bool mStopOnFade = false;

    std::uint32_t GetHandle() const { return mHMusic ? mHMusic : mHStream; }
};

// Music through the run-time-loaded primary library: WAV, Ogg and MP3 files as streams,
// anything else as a tracker module. Without the library it plays nothing.
class BassMusicInterface : public MusicInterface {
public:
    explicit BassMusicInterface(SoundWindow window);
    ~BassMusicInterface() override;
    BassMusicInterface(const BassMusicInterface&) = delete;
    BassMusicInterface& operator=(const BassMusicInterface&) = delete;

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

    // Whether the library was loaded; without it every operation does nothing.
    bool HasLibrary() const { return mBass != nullptr; }
    // The song's record, or null; for tests.
    const BassMusicInfo* GetMusicInfo(int songId) const;

private:
    BassMusicInfo* Find(int songId);
    void ApplyVolume(const BassMusicInfo& info);
    std::uint64_t ModulePosition(int offset) const;
    void PlayStream(std::uint32_t handle, int offset, bool noLoop);

    BASS_INSTANCE* mBass = nullptr;
    std::map<int, BassMusicInfo> mMusicMap;
    int mMaxMusicVolume = 40;
};

} // namespace Zesty
