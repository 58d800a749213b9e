/*
 * Plays music through the second audio library, using a map from song id to an entry that holds
 * either a module handle or a sample handle. Samples use the song id as their channel number in
 * every channel call. Loudness is a scale times the interface volume times the entry's volume,
 * applied by ApplyVolume. Fades only set a per-entry step: each Update call moves the volume
 * through StepMusicFade and stops songs it reports done. Samples load from a cached WAV copy when
 * one exists, else from the .ogg file, which is then written to the cache. Without the library,
 * loads fail and the other calls return early.
 */
#include "engine/sound/FModMusicInterface.h"

#include "engine/sound/AudioLibraries.h"
#include "engine/sound/DSoundManager.h"
#include "engine/sound/SoundUtil.h"
#include "platform/system/files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Zesty {

namespace {

// Strips folders and the last extension: "music/intro.ogg" and "music\intro" both give "intro".
std::string FileNamePart(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

} // namespace

// The handle may stay null; then loads fail and the other calls return before touching the
// library.
FModMusicInterface::FModMusicInterface(SoundWindow) { mFMod = ObtainFModInstance(); }

FModMusicInterface::~FModMusicInterface() {
    if (mFMod)
        ReleaseFModInstance();
    mMusicMap.clear();
}

// Returns null without the library, so every caller that goes through Find skips library calls.
FModMusicInfo* FModMusicInterface::Find(int songId) {
    if (!mFMod)
        return nullptr;
    auto it = mMusicMap.find(songId);
    return it == mMusicMap.end() ? nullptr : &it->second;
}

const FModMusicInfo* FModMusicInterface::GetMusicInfo(int songId) const {
    auto it = mMusicMap.find(songId);
    return it == mMusicMap.end() ? nullptr : &it->second;
}

// Callers check for the library first. Example: scale 100, interface volume 0.5 and song volume
// 0.8 give 40. Samples are set on channel songId.
void FModMusicInterface::ApplyVolume(int songId, const FModMusicInfo& info) {
    if (info.mHMusic)
        mFMod->FMUSIC_SetMasterVolume(info.mHMusic, TruncToInt(mModuleVolumeScale * mMasterVolume * info.mVolume));
    else
        mFMod->FSOUND_SetVolume(songId, TruncToInt(mSampleVolumeScale * mMasterVolume * info.mVolume));
}

std::string FModMusicInterface::GetSampleCachePath(const std::string& fileName) {
    const std::string folder = DSoundManager::GetCacheFolder();
    // The name is the folder plus the base name plus .wav, so the folder part of fileName plays no
    // part in the cache name.
    return folder.empty() ? std::string() : folder + FileNamePart(fileName) + ".wav";
}

void* FModMusicInterface::LoadCachedSample(const std::string& fileName) {
    const std::string cachePath = GetSampleCachePath(fileName);
    // With an empty path, no folder is made, the cache is not read, and the decoded sample is not
    // written back.
    const std::size_t slash = cachePath.find_last_of('/');
    if (slash != std::string::npos)
        platform::make_folders(cachePath.substr(0, slash));
    if (void* cached = cachePath.empty() ? nullptr : mFMod->FSOUND_Sample_Load(-1, cachePath.c_str(), 0, 0))
        return cached;
    const std::string source = platform::native_path(fileName + ".ogg");
    void* sample = mFMod->FSOUND_Sample_Load(-1, source.c_str(), 0, 0);
    if (!sample)
        return nullptr;

    const std::uint32_t mode = mFMod->FSOUND_Sample_GetMode(sample);
    const std::uint32_t channels = (mode & platform::audiolib::sample_mono) ? 1 : 2;
    const std::uint32_t bits = (mode & platform::audiolib::sample_8bits) ? 8 : 16;
    int rate = 0, volume = 0, pan = 0, priority = 0;
    mFMod->FSOUND_Sample_GetDefaults(sample, &rate, &volume, &pan, &priority);
    // Length in samples times channels times bits over 8: 1000 stereo 16-bit samples take 4000
    // bytes.
    const std::uint64_t bytes = static_cast<std::uint64_t>(mFMod->FSOUND_Sample_GetLength(sample)) * channels * bits / 8;
    void* part1 = nullptr;
    void* part2 = nullptr;
    std::uint32_t length1 = 0, length2 = 0;
    // The size must fit the int that Sample_Lock takes. Only the first locked region is copied,
    // capped at the computed size.
    if (!cachePath.empty() && bytes > 0 && bytes < 0x7FFFFFFF &&
        mFMod->FSOUND_Sample_Lock(sample, 0, static_cast<int>(bytes), &part1, &part2, &length1, &length2)) {
        const std::uint32_t block = channels * bits / 8;
        const std::uint32_t size = std::min<std::uint32_t>(length1, static_cast<std::uint32_t>(bytes));
        std::vector<std::uint8_t> out;
        // A 44-byte WAV header. The RIFF size counts the 36 header bytes after it plus the data,
        // and the byte rate is the rate times the frame size, 44100 * 4 = 176400 for stereo
        // 16-bit.
        PutTag(out, "RIFF");
        PutU32(out, size + 36);
        PutTag(out, "WAVE");
        PutTag(out, "fmt ");
        PutU32(out, 16);
        PutU16(out, 1);
        PutU16(out, channels);
        PutU32(out, static_cast<std::uint32_t>(rate));
        PutU32(out, static_cast<std::uint32_t>(rate) * block);
        PutU16(out, block);
        PutU16(out, bits);
        PutTag(out, "data");
        PutU32(out, size);
        const auto* pcm = static_cast<const std::uint8_t*>(part1);
        out.insert(out.end(), pcm, pcm + size);
        mFMod->FSOUND_Sample_Unlock(sample, part1, part2, length1, length2);
        // A failed copy only costs decoding again next time.
        WriteFileReplacing(cachePath, out);
    }
    // The decoded sample is returned whether or not the copy was written.
    return sample;
}

bool FModMusicInterface::LoadMusic(int songId, const std::string& fileName) {
    // An id already in the map is refused, and UnloadMusic removes nothing, so each id can be
    // loaded only once per interface.
    if (!mFMod || mMusicMap.count(songId))
        return false;
    void* module = mFMod->FMUSIC_LoadSong(platform::native_path(fileName).c_str());
    if (!module)
        return false;
    // The entry starts at volume 0 until PlayMusic raises it to the cap.
    FModMusicInfo info;
    info.mHMusic = module;
    mMusicMap.emplace(songId, info);
    return true;
}

bool FModMusicInterface::LoadSampleMusic(int songId, const std::string& fileName, bool repeat) {
    if (!mFMod || mMusicMap.count(songId))
        return false;
    void* sample = LoadCachedSample(fileName);
    if (!sample)
        return false;
    FModMusicInfo info;
    info.mHSample = sample;
    info.mRepeats = repeat;
    mMusicMap.emplace(songId, info);
    return true;
}

bool FModMusicInterface::LoadIntroAndLoop(int songId, const std::string& introFile, const std::string& loopFile, bool repeat) {
    if (!mFMod || mMusicMap.count(songId))
        return false;
    void* intro = LoadCachedSample(introFile);
    // The loop part is loaded only after the intro part loads, and freeParts frees whichever parts
    // exist.
    void* loop = intro ? LoadCachedSample(loopFile) : nullptr;
    auto freeParts = [&] {
        if (intro)
            mFMod->FSOUND_Sample_Free(intro);
        if (loop)
            mFMod->FSOUND_Sample_Free(loop);
    };
    if (!intro || !loop) {
        freeParts();
        return false;
    }
    int introRate = 0, loopRate = 0, v = 0, p = 0, q = 0;
    mFMod->FSOUND_Sample_GetDefaults(intro, &introRate, &v, &p, &q);
    mFMod->FSOUND_Sample_GetDefaults(loop, &loopRate, &v, &p, &q);
    const std::uint32_t mode = mFMod->FSOUND_Sample_GetMode(intro);
    // Both parts must share rate and mode, because they are copied byte for byte into one sample
    // of that format.
    if (introRate != loopRate || mode != mFMod->FSOUND_Sample_GetMode(loop)) {
        freeParts();
        return false;
    }
    const std::uint32_t introLength = mFMod->FSOUND_Sample_GetLength(intro);
    const std::uint32_t loopLength = mFMod->FSOUND_Sample_GetLength(loop);
    // Bytes per frame: 4 for stereo 16-bit, 1 for mono 8-bit. An intro of 1000 frames and a loop
    // of 3000 make a 4000-frame sample of 16000 bytes in stereo 16-bit.
    const std::uint32_t block = ((mode & platform::audiolib::sample_mono) ? 1 : 2) *
                                ((mode & platform::audiolib::sample_8bits) ? 1 : 2);
    const std::uint64_t total = static_cast<std::uint64_t>(introLength) + loopLength;
    void* whole = total * block < 0x7FFFFFFF
                      ? mFMod->FSOUND_Sample_Alloc(-1, static_cast<int>(total), mode | platform::audiolib::sample_loop_normal,
                                                   introRate, 255, 128, 0)
                      : nullptr;
    if (!whole) {
        freeParts();
        return false;
    }
    void* dst1 = nullptr;
    void* dst2 = nullptr;
    std::uint32_t dstLength1 = 0, dstLength2 = 0;
    if (mFMod->FSOUND_Sample_Lock(whole, 0, static_cast<int>(total * block), &dst1, &dst2, &dstLength1, &dstLength2)) {
        std::uint32_t at = 0;
        for (void* part : {intro, loop}) {
            const std::uint32_t bytes = mFMod->FSOUND_Sample_GetLength(part) * block;
            void* src1 = nullptr;
            void* src2 = nullptr;
            std::uint32_t srcLength1 = 0, srcLength2 = 0;
            if (mFMod->FSOUND_Sample_Lock(part, 0, static_cast<int>(bytes), &src1, &src2, &srcLength1, &srcLength2)) {
                // Each part is appended at offset at and cut so it never runs past the first
                // destination region.
                const std::uint32_t n = std::min(srcLength1, dstLength1 - std::min(at, dstLength1));
                std::memcpy(static_cast<std::uint8_t*>(dst1) + at, src1, n);
                at += n;
                mFMod->FSOUND_Sample_Unlock(part, src1, src2, srcLength1, srcLength2);
            }
        }
        mFMod->FSOUND_Sample_Unlock(whole, dst1, dst2, dstLength1, dstLength2);
    }
    // The parts are freed once copied; the entry holds only the combined sample.
    freeParts();
    mFMod->FSOUND_Sample_SetLoopPoints(whole, static_cast<int>(introLength), static_cast<int>(loopLength));
    FModMusicInfo info;
    info.mHSample = whole;
    info.mRepeats = repeat;
    mMusicMap.emplace(songId, info);
    return true;
}

void FModMusicInterface::PlayMusic(int songId, int offset, bool noLoop) {
    FModMusicInfo* info = Find(songId);
    if (!info)
        return;
    // Playing starts at the cap and cancels any running fade.
    info->mVolume = info->mVolumeCap;
    info->mVolumeAdd = 0.0;
    if (info->mHMusic) {
        ApplyVolume(songId, *info);
        mFMod->FMUSIC_SetLooping(info->mHMusic, noLoop ? platform::audiolib::sample_loop_off : platform::audiolib::sample_loop_normal);
        mFMod->FMUSIC_PlaySong(info->mHMusic);
        mFMod->FMUSIC_SetOrder(info->mHMusic, offset);
    } else {
        // The sample starts on channel songId, and then loop mode and volume are set on that
        // channel.
        mFMod->FSOUND_PlaySound(songId, info->mHSample);
        mFMod->FSOUND_SetLoopMode(songId, info->mRepeats ? platform::audiolib::sample_loop_normal : platform::audiolib::sample_loop_off);
        ApplyVolume(songId, *info);
    }
}

void FModMusicInterface::StopMusic(int songId) {
    FModMusicInfo* info = Find(songId);
    if (!info)
        return;
    // Zeroing the volume makes a later FadeIn rise from silence, since FadeIn keeps the current
    // volume.
    info->mVolume = 0.0;
    if (info->mHMusic)
        mFMod->FMUSIC_StopSong(info->mHMusic);
    else
        mFMod->FSOUND_StopSound(songId);
}

void FModMusicInterface::PauseMusic(int songId) {
    FModMusicInfo* info = Find(songId);
    if (!info)
        return;
    if (info->mHMusic)
        mFMod->FMUSIC_SetPaused(info->mHMusic, 1);
    else
        mFMod->FSOUND_SetPaused(songId, 1);
}

void FModMusicInterface::ResumeMusic(int songId) {
    FModMusicInfo* info = Find(songId);
    if (!info)
        return;
    if (info->mHMusic)
        mFMod->FMUSIC_SetPaused(info->mHMusic, 0);
    else
        mFMod->FSOUND_SetPaused(songId, 0);
}

void FModMusicInterface::StopAllMusic() {
    if (!mFMod)
        return;
    for (auto& [id, info] : mMusicMap) {
        info.mVolume = 0.0;
        if (info.mHMusic)
            mFMod->FMUSIC_StopSong(info.mHMusic);
        else
            mFMod->FSOUND_StopSound(id);
    }
}

// Songs of this library stay loaded until the library goes.
void FModMusicInterface::UnloadMusic(int) {}
// Like UnloadMusic, these calls are accepted and ignored. Because SetSongMaxVolume is empty, every
// entry's cap stays 1.0.
void FModMusicInterface::UnloadAllMusic() {}
void FModMusicInterface::PauseAllMusic() {}
void FModMusicInterface::ResumeAllMusic() {}
void FModMusicInterface::SetSongMaxVolume(int, double) {}
void FModMusicInterface::SetMusicAmplify(int, double) {}

void FModMusicInterface::FadeIn(int songId, int offset, double speed, bool noLoop) {
    FModMusicInfo* info = Find(songId);
    if (!info)
        return;
    // The volume is not reset: the fade starts from the current level, and Update steps it.
    info->mVolumeAdd = speed;
    if (info->mHMusic) {
        ApplyVolume(songId, *info);
        mFMod->FMUSIC_SetLooping(info->mHMusic, noLoop ? platform::audiolib::sample_loop_off : platform::audiolib::sample_loop_normal);
        // A song already playing is not restarted, and an offset of -1 leaves its position alone.
        // A sample already on its channel also keeps its loop mode.
        if (!mFMod->FMUSIC_IsPlaying(info->mHMusic))
            mFMod->FMUSIC_PlaySong(info->mHMusic);
        if (offset != -1)
            mFMod->FMUSIC_SetOrder(info->mHMusic, offset);
    } else {
        if (!mFMod->FSOUND_IsPlaying(songId)) {
            mFMod->FSOUND_PlaySound(songId, info->mHSample);
            mFMod->FSOUND_SetLoopMode(songId, info->mRepeats ? platform::audiolib::sample_loop_normal : platform::audiolib::sample_loop_off);
        }
        ApplyVolume(songId, *info);
    }
}

void FModMusicInterface::FadeOut(int songId, bool stopWhenDone, double speed) {
    FModMusicInfo* info = Find(songId);
    if (!info)
        return;
    // Only the step and the stop flag are recorded; Update applies them.
    info->mVolumeAdd = -speed;
    info->mStopOnFade = stopWhenDone;
}

void FModMusicInterface::FadeOutAllMusic(bool stopWhenDone, double speed) {
    if (!mFMod)
        return;
    for (auto& [id, info] : mMusicMap) {
        // Every entry gets the fade, whether it is playing or not.
        info.mVolumeAdd = -speed;
        info.mStopOnFade = stopWhenDone;
    }
}

void FModMusicInterface::SetSongVolume(int songId, double volume) {
    FModMusicInfo* info = Find(songId);
    if (!info)
        return;
    // The new volume takes effect at once, and a running fade continues from this level.
    info->mVolume = volume;
    ApplyVolume(songId, *info);
}

bool FModMusicInterface::IsPlaying(int songId) {
    FModMusicInfo* info = Find(songId);
    if (!info)
        return false;
    if (info->mHMusic)
        return mFMod->FMUSIC_IsPlaying(info->mHMusic) != 0;
    return mFMod->FSOUND_IsPlaying(songId) != 0;
}

void FModMusicInterface::SetVolume(double volume) {
    mMasterVolume = volume;
    if (!mFMod)
        return;
    for (auto& [id, info] : mMusicMap)
        ApplyVolume(id, info);
}

bool FModMusicInterface::IsFading() const {
    if (!mFMod)
        return false;
    return std::any_of(mMusicMap.begin(), mMusicMap.end(), [](const auto& entry) { return entry.second.mVolumeAdd != 0.0; });
}

void FModMusicInterface::Update() {
    if (!mFMod)
        return;
    for (auto& [id, info] : mMusicMap) {
        // Entries with no step are left alone.
        if (info.mVolumeAdd == 0.0)
            continue;
        // When StepMusicFade returns true the song is stopped. The stepped volume is applied
        // either way.
        if (StepMusicFade(info.mVolume, info.mVolumeAdd, info.mVolumeCap, info.mStopOnFade)) {
            if (info.mHMusic)
                mFMod->FMUSIC_StopSong(info.mHMusic);
            else
                mFMod->FSOUND_StopSound(id);
        }
        ApplyVolume(id, info);
    }
}

} // namespace Zesty
