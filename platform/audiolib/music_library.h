#pragma once
// The entry points of the run-time-loaded music libraries, as the program looks them up
// by name. The primary library ("bass.so") plays streams and tracker modules on
// channels; the optional second library ("fmod.so") has its own sample and module
// calls. Both mix into the program's sound mixer through their "..._Mix" entry point,
// which the loader attaches to the mixer. Handles are 32-bit; 0 means failure.
#include <cstdint>

namespace platform::audiolib {

inline constexpr const char* primary_library_file = "bass.so";
inline constexpr const char* second_library_file = "fmod.so";

// The folder the libraries are loaded from: $LEXORB_AUDIOLIB_DIR when set (tests point
// it at the build folder), else the running program's own folder.
inline constexpr const char* library_folder_variable = "LEXORB_AUDIOLIB_DIR";

// Channel states of BASS_ChannelIsActive.
inline constexpr std::uint32_t active_stopped = 0;
inline constexpr std::uint32_t active_playing = 1;
inline constexpr std::uint32_t active_stalled = 2;
inline constexpr std::uint32_t active_paused = 3;

// Channel flags.
inline constexpr std::uint32_t flag_loop = 4;

// Configuration options of BASS_SetConfig.
inline constexpr std::uint32_t config_buffer = 0;
inline constexpr std::uint32_t config_stream_volume = 5;
inline constexpr std::uint32_t config_music_volume = 6;

// Module attribute of BASS_MusicSetAttribute: amplification, 0 to 100, 50 normal.
inline constexpr std::uint32_t music_attribute_amplify = 0;

// A module position: this bit, the order in the low 16 bits, the row in bits 16 to 30.
inline constexpr std::uint64_t module_position_flag = 0x80000000u;

// Error codes of BASS_ErrorGetCode.
enum : int {
    error_ok = 0,
    error_memory = 1,
    error_file_open = 2,
    error_handle = 5,
    error_format = 6,
    error_position = 7,
    error_init = 8,
    error_start = 9,
    error_already = 14,
    error_not_available = 37,
    error_unknown = -1,
};

// Sample modes of the second library.
inline constexpr std::uint32_t sample_8bits = 0x8;
inline constexpr std::uint32_t sample_mono = 0x20;
inline constexpr std::uint32_t sample_loop_off = 1;
inline constexpr std::uint32_t sample_loop_normal = 2;

} // namespace platform::audiolib

extern "C" {

// Adds frames x 2 interleaved samples (16-bit scale) of the library's output to accum.
using LXA_Mix_t = void (*)(std::int32_t* accum, std::uint32_t frames);

// ---- primary library -----------------------------------------------------------------
using BASS_Init_t = int (*)(int device, std::uint32_t freq, std::uint32_t flags, void* window, void* clsid);
using BASS_Free_t = int (*)();
using BASS_Stop_t = int (*)();
using BASS_Start_t = int (*)();
using BASS_SetGlobalVolumes_t = int (*)(int music, int sample, int stream);
using BASS_SetVolume_t = int (*)(std::uint32_t volume);
using BASS_SetConfig_t = std::uint32_t (*)(std::uint32_t option, std::uint32_t value);
using BASS_GetConfig_t = std::uint32_t (*)(std::uint32_t option);
using BASS_GetVolume_t = int (*)();
using BASS_GetInfo_t = int (*)(void* info);
using BASS_GetVersion_t = std::uint32_t (*)();
using BASS_ChannelStop_t = int (*)(std::uint32_t handle);
using BASS_ChannelPlay_t = int (*)(std::uint32_t handle, int restart);
using BASS_ChannelPause_t = int (*)(std::uint32_t handle);
using BASS_ChannelSetAttributes_t = int (*)(std::uint32_t handle, int freq, int volume, int pan);
using BASS_ChannelGetAttributes_t = int (*)(std::uint32_t handle, std::uint32_t* freq, std::uint32_t* volume, int* pan);
using BASS_ChannelSetPosition_t = int (*)(std::uint32_t handle, std::uint64_t position);
using BASS_ChannelGetPosition_t = std::uint64_t (*)(std::uint32_t handle);
using BASS_ChannelIsActive_t = std::uint32_t (*)(std::uint32_t handle);
using BASS_ChannelSetFlags_t = int (*)(std::uint32_t handle, std::uint32_t flags);
using BASS_ChannelSlideAttributes_t = int (*)(std::uint32_t handle, int freq, int volume, int pan, std::uint32_t time);
using BASS_ChannelIsSliding_t = std::uint32_t (*)(std::uint32_t handle);
using BASS_ChannelGetLevel_t = std::uint32_t (*)(std::uint32_t handle);
using BASS_ChannelSetSync_t = std::uint32_t (*)(std::uint32_t handle, std::uint32_t type, std::uint64_t param, void* proc, void* user);
using BASS_ChannelRemoveSync_t = int (*)(std::uint32_t handle, std::uint32_t sync);
using BASS_ChannelGetData_t = std::uint32_t (*)(std::uint32_t handle, void* buffer, std::uint32_t length);
using BASS_FXSetParameters_t = int (*)(std::uint32_t fx, const void* parameters);
using BASS_FXGetParameters_t = int (*)(std::uint32_t fx, void* parameters);
using BASS_ChannelSetFX_t = std::uint32_t (*)(std::uint32_t handle, std::uint32_t type, int priority);
using BASS_ChannelRemoveFX_t = int (*)(std::uint32_t handle, std::uint32_t fx);
// mem: file points at length bytes of module data; else it is a file name.
using BASS_MusicLoad_t = std::uint32_t (*)(int mem, const void* file, std::uint64_t offset, std::uint32_t length, std::uint32_t flags, std::uint32_t freq);
using BASS_MusicFree_t = int (*)(std::uint32_t handle);
using BASS_MusicGetAttribute_t = std::uint32_t (*)(std::uint32_t handle, std::uint32_t attribute);
using BASS_MusicSetAttribute_t = std::uint32_t (*)(std::uint32_t handle, std::uint32_t attribute, std::uint32_t value);
using BASS_StreamCreateFile_t = std::uint32_t (*)(int mem, const void* file, std::uint64_t offset, std::uint64_t length, std::uint32_t flags);
using BASS_StreamFree_t = int (*)(std::uint32_t handle);
using BASS_MusicGetOrders_t = std::uint32_t (*)(std::uint32_t handle);
using BASS_MusicGetOrderPosition_t = std::uint32_t (*)(std::uint32_t handle);
using BASS_SampleLoad_t = std::uint32_t (*)(int mem, const void* file, std::uint64_t offset, std::uint32_t length, std::uint32_t max, std::uint32_t flags);
using BASS_SampleFree_t = int (*)(std::uint32_t handle);
using BASS_SampleSetInfo_t = int (*)(std::uint32_t handle, void* info);
using BASS_SampleGetInfo_t = int (*)(std::uint32_t handle, void* info);
using BASS_SampleGetChannel_t = std::uint32_t (*)(std::uint32_t handle, int only_new);
using BASS_SampleStop_t = int (*)(std::uint32_t handle);
using BASS_ErrorGetCode_t = int (*)();
using BASS_PluginLoad_t = std::uint32_t (*)(const char* file, std::uint32_t flags);
using BASS_ChannelGetLength_t = std::uint64_t (*)(std::uint32_t handle);
using BASS_ChannelPreBuf_t = int (*)(std::uint32_t handle);

// ---- second library -------------------------------------------------------------------
using FSOUND_SetBufferSize_t = int (*)(int milliseconds);
using FSOUND_SetHWND_t = int (*)(void* window);
using FSOUND_Init_t = int (*)(int rate, int channels, std::uint32_t flags);
using FSOUND_Close_t = void (*)();
using FSOUND_Sample_Load_t = void* (*)(int index, const char* file, std::uint32_t mode, int length);
using FSOUND_Sample_Alloc_t = void* (*)(int index, int length, std::uint32_t mode, int frequency, int volume, int pan, int priority);
using FSOUND_Sample_Free_t = void (*)(void* sample);
using FSOUND_Sample_Lock_t = int (*)(void* sample, int offset, int length, void** part1, void** part2, std::uint32_t* length1, std::uint32_t* length2);
using FSOUND_Sample_Unlock_t = int (*)(void* sample, void* part1, void* part2, std::uint32_t length1, std::uint32_t length2);
using FSOUND_Sample_SetLoopPoints_t = int (*)(void* sample, int start, int end);
using FSOUND_Sample_GetLength_t = std::uint32_t (*)(void* sample);
using FSOUND_Sample_GetDefaults_t = int (*)(void* sample, int* frequency, int* volume, int* pan, int* priority);
using FSOUND_Sample_GetMode_t = std::uint32_t (*)(void* sample);
using FSOUND_PlaySound_t = int (*)(int channel, void* sample);
using FSOUND_StopSound_t = int (*)(int channel);
using FSOUND_SetVolume_t = int (*)(int channel, int volume);
using FSOUND_SetPaused_t = int (*)(int channel, int paused);
using FSOUND_SetLoopMode_t = int (*)(int channel, std::uint32_t mode);
using FSOUND_IsPlaying_t = int (*)(int channel);
using FSOUND_Stream_OpenFile_t = void* (*)(const char* file, std::uint32_t mode, int length);
using FSOUND_Stream_Close_t = int (*)(void* stream);
using FSOUND_Stream_Play_t = int (*)(int channel, void* stream);
using FMUSIC_LoadSong_t = void* (*)(const char* file);
using FMUSIC_PlaySong_t = int (*)(void* module);
using FMUSIC_StopSong_t = int (*)(void* module);
using FMUSIC_SetLooping_t = int (*)(void* module, int looping);
using FMUSIC_SetOrder_t = int (*)(void* module, int order);
using FMUSIC_SetPaused_t = int (*)(void* module, int paused);
using FMUSIC_SetMasterVolume_t = int (*)(void* module, int volume);
using FMUSIC_IsPlaying_t = int (*)(void* module);

} // extern "C"
