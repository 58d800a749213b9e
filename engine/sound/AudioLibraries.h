#pragma once
#include "platform/audiolib/music_library.h"
#include "platform/system/shared_library.h"

#include <memory>
#include <string>

namespace platform::sound {
class Device;
}

namespace Zesty {

// Entry points of the primary music library, looked up in this order. REQUIRED ones
// must exist; OPTIONAL ones may be missing (null).
#define ZESTY_BASS_ENTRY_POINTS(REQUIRED, OPTIONAL)                                          \
    REQUIRED(BASS_Init) REQUIRED(BASS_Free) REQUIRED(BASS_Stop) REQUIRED(BASS_Start)          \
    OPTIONAL(BASS_SetGlobalVolumes) OPTIONAL(BASS_SetVolume) OPTIONAL(BASS_SetConfig)        \
    OPTIONAL(BASS_GetConfig) REQUIRED(BASS_GetVolume) REQUIRED(BASS_GetInfo)                 \
    REQUIRED(BASS_GetVersion) REQUIRED(BASS_ChannelStop) REQUIRED(BASS_ChannelPlay)          \
    REQUIRED(BASS_ChannelPause) REQUIRED(BASS_ChannelSetAttributes)                          \
    REQUIRED(BASS_ChannelGetAttributes) REQUIRED(BASS_ChannelSetPosition)                    \
    REQUIRED(BASS_ChannelGetPosition) REQUIRED(BASS_ChannelIsActive)                         \
    REQUIRED(BASS_ChannelSetFlags) REQUIRED(BASS_ChannelSlideAttributes)                     \
    REQUIRED(BASS_ChannelIsSliding) REQUIRED(BASS_ChannelGetLevel)                           \
    REQUIRED(BASS_ChannelSetSync) REQUIRED(BASS_ChannelRemoveSync)                           \
    REQUIRED(BASS_ChannelGetData) REQUIRED(BASS_FXSetParameters)                             \
    REQUIRED(BASS_FXGetParameters) REQUIRED(BASS_ChannelSetFX) REQUIRED(BASS_ChannelRemoveFX) \
    REQUIRED(BASS_MusicLoad) REQUIRED(BASS_MusicFree) REQUIRED(BASS_MusicGetAttribute)       \
    REQUIRED(BASS_MusicSetAttribute) REQUIRED(BASS_StreamCreateFile)                         \
    REQUIRED(BASS_StreamFree) REQUIRED(BASS_MusicGetOrders)                                  \
    REQUIRED(BASS_MusicGetOrderPosition) REQUIRED(BASS_SampleLoad) REQUIRED(BASS_SampleFree) \
    REQUIRED(BASS_SampleSetInfo) REQUIRED(BASS_SampleGetInfo)                                \
    REQUIRED(BASS_SampleGetChannel) REQUIRED(BASS_SampleStop) REQUIRED(BASS_ErrorGetCode)

// Only looked up in the newer generation of the library.
#define ZESTY_BASS_NEWER_ENTRY_POINTS(OPTIONAL) \
    OPTIONAL(BASS_PluginLoad) OPTIONAL(BASS_ChannelGetLength) OPTIONAL(BASS_ChannelPreBuf)

#define ZESTY_FMOD_ENTRY_POINTS(REQUIRED)                                                   \
    REQUIRED(FSOUND_SetBufferSize) REQUIRED(FSOUND_SetHWND) REQUIRED(FSOUND_Init)             \
    REQUIRED(FSOUND_Close) REQUIRED(FSOUND_Sample_Load) REQUIRED(FSOUND_Sample_Alloc)         \
    REQUIRED(FSOUND_Sample_Free) REQUIRED(FSOUND_Sample_Lock) REQUIRED(FSOUND_Sample_Unlock)  \
    REQUIRED(FSOUND_Sample_SetLoopPoints) REQUIRED(FSOUND_Sample_GetLength)                   \
    REQUIRED(FSOUND_Sample_GetDefaults) REQUIRED(FSOUND_Sample_GetMode)                       \
    REQUIRED(FSOUND_PlaySound) REQUIRED(FSOUND_StopSound) REQUIRED(FSOUND_SetVolume)          \
    REQUIRED(FSOUND_SetPaused) REQUIRED(FSOUND_SetLoopMode) REQUIRED(FSOUND_IsPlaying)        \
    REQUIRED(FSOUND_Stream_OpenFile) REQUIRED(FSOUND_Stream_Close) REQUIRED(FSOUND_Stream_Play) \
    REQUIRED(FMUSIC_LoadSong) REQUIRED(FMUSIC_PlaySong) REQUIRED(FMUSIC_StopSong)             \
    REQUIRED(FMUSIC_SetLooping) REQUIRED(FMUSIC_SetOrder) REQUIRED(FMUSIC_SetPaused)          \
    REQUIRED(FMUSIC_SetMasterVolume) REQUIRED(FMUSIC_IsPlaying)

#define ZESTY_DECLARE_ENTRY_POINT(name) name##_t name = nullptr;

// A loaded music library and the mixer source that feeds its output to the sound mixer.
class AudioLibrary {
public:
    AudioLibrary();
    virtual ~AudioLibrary();

protected:
    // Loads the file from the library folder and attaches its mix entry point;
    // false with a message in error.
    bool Open(const std::string& file, const std::string& mixEntry, std::string& error);
    void* Lookup(const char* name) const { return mModule.symbol(name); }

    platform::SharedLibrary mModule;
    int mMixSource = 0;
    // Keeps the audio output open while music may play, even with silent effects.
    std::unique_ptr<platform::sound::Device> mOutput;
};

struct BASS_INSTANCE : AudioLibrary {
    // Loads the library; false with the text to show in error.
    bool Load(std::string& error);

    bool mVersion2 = false; // the newer generation: "BASS_SetConfig" exists
    ZESTY_BASS_ENTRY_POINTS(ZESTY_DECLARE_ENTRY_POINT, ZESTY_DECLARE_ENTRY_POINT)
    ZESTY_BASS_NEWER_ENTRY_POINTS(ZESTY_DECLARE_ENTRY_POINT)
};

struct FMOD_INSTANCE : AudioLibrary {
    bool Load(std::string& error);

    ZESTY_FMOD_ENTRY_POINTS(ZESTY_DECLARE_ENTRY_POINT)
};

// The folder the music libraries are loaded from (see music_library.h).
std::string GetAudioLibraryFolder();

// The shared process-wide instances, counted: every user obtains it once and lets it go
// once. A library that cannot be loaded, or lacks an entry point, is reported once
// (caption "Error") and gives null; the caller then runs without it.
BASS_INSTANCE* ObtainBassInstance();
void ReleaseBassInstance();
FMOD_INSTANCE* ObtainFModInstance();
void ReleaseFModInstance();

} // namespace Zesty
