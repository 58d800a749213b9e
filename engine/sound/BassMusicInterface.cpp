/*
 * Plays songs through the shared primary music library. The constructor obtains and starts the
 * library. LoadMusic files each song id in mMusicMap, holding either a stream handle or a module
 * handle. The play, stop, pause, fade and volume calls look the record up and drive its channel.
 * Fades are stepped: FadeIn and FadeOut only set mVolumeAdd and mStopOnFade, so Update must be
 * called regularly to move mVolume and push it to the channel. The operations check mBass, either
 * directly or through Find, so that without the library they do nothing.
 */
#include "engine/sound/BassMusicInterface.h"

#include "engine/sound/AudioLibraries.h"
#include "engine/sound/SoundFile.h"
#include "engine/sound/SoundUtil.h"
#include "platform/sound/sound.h"
#include "platform/system/files.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

namespace Zesty {

namespace {

// Module files larger than this are refused rather than read into memory.
constexpr long MAX_MODULE_BYTES = 64L * 1024 * 1024;

constexpr std::uint32_t LOOP_FLAG = platform::audiolib::flag_loop;

} // namespace

BassMusicInterface::BassMusicInterface(SoundWindow window) {
    mBass = ObtainBassInstance();
    if (!mBass)
        return;
    // Starting the library must leave the system's wave-out volume as it was.
    auto& mixer = platform::sound::Mixer::instance();
    // The system volume is read before the library is initialised and restored right after.
    const std::uint16_t waveOut = mixer.master_volume();
    if (mBass->mVersion2) {
        mBass->BASS_Init(1, 44100, 0, window, nullptr);
        mBass->BASS_SetConfig(platform::audiolib::config_buffer, 2000);
    } else {
        mBass->BASS_Init(-1, 44100, 0, window, nullptr);
    }
    mixer.set_master_volume(waveOut);
    mBass->BASS_Start();
}

// The library is stopped and freed before this user's reference is released, because the shared
// instance may be destroyed by the release.
BassMusicInterface::~BassMusicInterface() {
    if (mBass) {
        mBass->BASS_Stop();
        mBass->BASS_Free();
        ReleaseBassInstance();
    }
    mMusicMap.clear();
}

BassMusicInfo* BassMusicInterface::Find(int songId) {
    if (!mBass)
        return nullptr;
    auto it = mMusicMap.find(songId);
    return it == mMusicMap.end() ? nullptr : &it->second;
}

const BassMusicInfo* BassMusicInterface::GetMusicInfo(int songId) const {
    auto it = mMusicMap.find(songId);
    return it == mMusicMap.end() ? nullptr : &it->second;
}

void BassMusicInterface::ApplyVolume(const BassMusicInfo& info) {
    // The volume is sent as a truncated percentage, e.g. mVolume 0.75 gives 75. The other two
    // arguments are passed as they stand.
    mBass->BASS_ChannelSetAttributes(info.GetHandle(), -1, TruncToInt(info.mVolume * 100), -101);
}

// A module position: the order, row 0, with the position flag, widened with its sign.
std::uint64_t BassMusicInterface::ModulePosition(int offset) const {
    // Only the low 16 bits of offset are kept, the top bit is set, and the 32-bit result is
    // sign-extended. For example, offset 3 gives 0x80000003, which widens to 0xFFFFFFFF80000003.
    const auto low = static_cast<std::int32_t>(0x80000000u | (static_cast<std::uint32_t>(offset) & 0xFFFF));
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(low));
}

bool BassMusicInterface::LoadMusic(int songId, const std::string& fileName) {
    if (!mBass)
        return false;
    // A taken id is refused before anything is loaded, so nothing is left unowned.
    if (mMusicMap.count(songId))
        return false;
    BassMusicInfo info;
    const std::string ext = LowerExtension(fileName);
    // The extension is compared against lower-case names: these three become file streams, and
    // anything else is read as a module.
    if (ext == "wav" || ext == "ogg" || ext == "mp3") {
        const std::string path = platform::native_path(fileName);
        info.mHStream = mBass->BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
        if (info.mHStream == 0)
            return false;
    } else {
        // Read through the file layer, so that modules packed in the archive play too.
        SoundFile file;
        if (!file.Open(fileName))
            return false;
        const long size = file.Length();
        // An empty file, an unreadable length, or a file over the 64 MiB cap (for example 70 MiB)
        // is refused.
        if (size <= 0 || size > MAX_MODULE_BYTES)
            return false;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        // A short read is refused, so the library is never handed a partly filled buffer.
        if (file.Read(bytes.data(), bytes.size()) != bytes.size())
            return false;
        file.Close();
        // The newer generation gets an extra load flag bit. Both values are passed as they stand.
        const std::uint32_t flags = mBass->mVersion2 ? 0x204 : 4;
        info.mHMusic = mBass->BASS_MusicLoad(1, bytes.data(), 0, static_cast<std::uint32_t>(bytes.size()), flags, 0);
        if (info.mHMusic == 0)
            return false;
    }
    // The map stores the record only after a handle was created, so every entry holds exactly one
    // non-zero handle.
    mMusicMap.emplace(songId, info);
    return true;
}

// A stream plays on from where it stopped with offset -1, else from the start, then
// from the offset's byte position when it is above 0.
void BassMusicInterface::PlayStream(std::uint32_t h, int offset, bool noLoop) {
    mBass->BASS_ChannelSetFlags(h, noLoop ? 0 : LOOP_FLAG);
    mBass->BASS_ChannelPlay(h, offset != -1);
    if (offset > 0)
        mBass->BASS_ChannelSetPosition(h, static_cast<std::uint64_t>(offset));
}

void BassMusicInterface::PlayMusic(int songId, int offset, bool noLoop) {
    BassMusicInfo* info = Find(songId);
    if (!info)
        return;
    // Playing restarts at the song's cap and clears any pending fade step, so a fade that is in
    // progress is cancelled.
    info->mVolume = info->mVolumeCap;
    info->mVolumeAdd = 0.0;
    info->mStopOnFade = noLoop;
    ApplyVolume(*info);
    const std::uint32_t h = info->GetHandle();
    mBass->BASS_ChannelStop(h);
    if (info->mHMusic) {
        mBass->BASS_ChannelStop(h);
        // Modules are repositioned to the order given by offset before they play. Looping is set,
        // together with extra flag bits on the newer generation only.
        mBass->BASS_ChannelSetPosition(h, ModulePosition(offset));
        mBass->BASS_ChannelSetFlags(h, (noLoop ? 0 : LOOP_FLAG) | (mBass->mVersion2 ? 0x8200 : 0));
        mBass->BASS_ChannelPlay(h, 0);
    } else {
        PlayStream(h, offset, noLoop);
    }
}

void BassMusicInterface::StopMusic(int songId) {
    BassMusicInfo* info = Find(songId);
    if (!info)
        return;
    // Zeroing the volume means a later FadeIn rises from silence.
    info->mVolume = 0.0;
    mBass->BASS_ChannelStop(info->GetHandle());
}

void BassMusicInterface::PauseMusic(int songId) {
    if (BassMusicInfo* info = Find(songId))
        mBass->BASS_ChannelPause(info->GetHandle());
}

void BassMusicInterface::ResumeMusic(int songId) {
    if (BassMusicInfo* info = Find(songId))
        mBass->BASS_ChannelPlay(info->GetHandle(), 0);
}

void BassMusicInterface::StopAllMusic() {
    if (!mBass)
        return;
    for (auto& [id, info] : mMusicMap) {
        info.mVolume = 0.0;
        mBass->BASS_ChannelStop(info.GetHandle());
    }
}

void BassMusicInterface::UnloadMusic(int songId) {
    if (!Find(songId))
        return;
    StopMusic(songId);
    BassMusicInfo* info = Find(songId); // StopMusic may be overridden
    if (!info)
        return;
    if (info->mHStream)
        mBass->BASS_StreamFree(info->mHStream);
    else if (info->mHMusic)
        mBass->BASS_MusicFree(info->mHMusic);
    mMusicMap.erase(songId);
}

void BassMusicInterface::UnloadAllMusic() {
    if (!mBass)
        return;
    StopAllMusic();
    for (auto& [id, info] : mMusicMap) {
        if (info.mHStream)
            mBass->BASS_StreamFree(info.mHStream);
        else if (info.mHMusic)
            mBass->BASS_MusicFree(info.mHMusic);
    }
    mMusicMap.clear();
}

void BassMusicInterface::PauseAllMusic() {
    if (!mBass)
        return;
    // Only channels that are actually playing are paused. ResumeAllMusic wakes only paused
    // channels, so a song that was stopped stays stopped.
    for (auto& [id, info] : mMusicMap)
        if (mBass->BASS_ChannelIsActive(info.GetHandle()) == platform::audiolib::active_playing)
            mBass->BASS_ChannelPause(info.GetHandle());
}

void BassMusicInterface::ResumeAllMusic() {
    if (!mBass)
        return;
    for (auto& [id, info] : mMusicMap)
        if (mBass->BASS_ChannelIsActive(info.GetHandle()) == platform::audiolib::active_paused)
            mBass->BASS_ChannelPlay(info.GetHandle(), 0);
}

void BassMusicInterface::FadeIn(int songId, int offset, double speed, bool noLoop) {
    BassMusicInfo* info = Find(songId);
    if (!info)
        return;
    // FadeIn keeps the current mVolume and only sets the step. Update raises the volume from
    // there.
    info->mVolumeAdd = speed;
    info->mStopOnFade = noLoop;
    const std::uint32_t h = info->GetHandle();
    mBass->BASS_ChannelStop(h);
    ApplyVolume(*info);
    if (info->mHMusic) {
        // A module with offset -1 is played without repositioning. Any other offset repositions it
        // as PlayMusic does, with a different newer-generation flag.
        if (offset == -1) {
            mBass->BASS_ChannelPlay(h, 1);
        } else {
            mBass->BASS_ChannelStop(h);
            mBass->BASS_ChannelSetPosition(h, ModulePosition(offset));
            mBass->BASS_ChannelSetFlags(h, (noLoop ? 0 : LOOP_FLAG) | (mBass->mVersion2 ? 0x200 : 0));
            mBass->BASS_ChannelPlay(h, 0);
        }
    } else {
        PlayStream(h, offset, noLoop);
    }
}

void BassMusicInterface::FadeOut(int songId, bool stopWhenDone, double speed) {
    BassMusicInfo* info = Find(songId);
    if (!info)
        return;
    // A song already at zero volume keeps whatever step it had, so it does not start a new
    // downward fade. FadeOutAllMusic, by contrast, sets the step on every song.
    if (info->mVolume != 0.0)
        info->mVolumeAdd = -speed;
    info->mStopOnFade = stopWhenDone;
}

void BassMusicInterface::FadeOutAllMusic(bool stopWhenDone, double speed) {
    if (!mBass)
        return;
    for (auto& [id, info] : mMusicMap) {
        info.mVolumeAdd = -speed;
        info.mStopOnFade = stopWhenDone;
    }
}

void BassMusicInterface::SetSongVolume(int songId, double volume) {
    BassMusicInfo* info = Find(songId);
    if (!info)
        return;
    info->mVolume = volume;
    ApplyVolume(*info);
}

void BassMusicInterface::SetSongMaxVolume(int songId, double volume) {
    BassMusicInfo* info = Find(songId);
    if (!info)
        return;
    info->mVolumeCap = volume;
    // Lowering the cap pulls the current volume down with it, e.g. volume 0.8 with a new cap of
    // 0.5 becomes 0.5. Raising the cap leaves the volume as it is.
    info->mVolume = std::min(info->mVolume, volume);
    ApplyVolume(*info);
}

bool BassMusicInterface::IsPlaying(int songId) {
    BassMusicInfo* info = Find(songId);
    return info && mBass->BASS_ChannelIsActive(info->GetHandle()) == platform::audiolib::active_playing;
}

void BassMusicInterface::SetVolume(double volume) {
    if (!mBass)
        return;
    // The newer generation takes separate music and stream volumes as percentages clamped at zero.
    // The older one takes mMaxMusicVolume scaled by volume, e.g. 0.5 gives 20. If the older
    // library lacks BASS_SetGlobalVolumes, no volume is set here.
    if (mBass->mVersion2) {
        mBass->BASS_SetConfig(platform::audiolib::config_music_volume, static_cast<std::uint32_t>(std::max(0, TruncToInt(volume * 100))));
        mBass->BASS_SetConfig(platform::audiolib::config_stream_volume, static_cast<std::uint32_t>(std::max(0, TruncToInt(volume * 100))));
    } else if (mBass->BASS_SetGlobalVolumes) {
        const int x = TruncToInt(mMaxMusicVolume * volume);
        mBass->BASS_SetGlobalVolumes(x, x, x);
    }
}

void BassMusicInterface::SetMusicAmplify(int songId, double amplify) {
    // The amplification is sent as a percentage clamped at zero, e.g. 1.5 gives 150.
    if (BassMusicInfo* info = Find(songId))
        mBass->BASS_MusicSetAttribute(info->GetHandle(), platform::audiolib::music_attribute_amplify,
                                      static_cast<std::uint32_t>(std::max(0, TruncToInt(amplify * 100))));
}

bool BassMusicInterface::IsFading() const {
    if (!mBass)
        return false;
    // This stays true while any song has a non-zero step, including one still waiting for Update
    // to finish it.
    return std::any_of(mMusicMap.begin(), mMusicMap.end(), [](const auto& entry) { return entry.second.mVolumeAdd != 0.0; });
}

void BassMusicInterface::Update() {
    if (!mBass)
        return;
    for (auto& [id, info] : mMusicMap) {
        if (info.mVolumeAdd == 0.0)
            continue;
        // StepMusicFade updates the volume and the step in place. When it returns true the channel
        // is stopped. The new volume is sent to the channel either way.
        if (StepMusicFade(info.mVolume, info.mVolumeAdd, info.mVolumeCap, info.mStopOnFade))
            mBass->BASS_ChannelStop(info.GetHandle());
        ApplyVolume(info);
    }
}

} // namespace Zesty
